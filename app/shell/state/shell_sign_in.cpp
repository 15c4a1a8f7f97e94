/*
 * Carries out the single steps of signing in and out on the shell's state, its services and the
 * sync bindings. The order of the steps belongs to signInFromLoginWindow and the free signOut: the
 * first is given this object, the second a set of closures made by signOutShell. Optional hooks
 * and the preference store are tested before use, so a shell without them skips that work. Many
 * steps suspend while holding bare pointers to this object, the shell or the services, so all
 * three must outlive a running task.
 */
#include "shell/state/shell_sign_in.h"

#include "cache/lists/entity_query_memo.h"
#include "cache/lists/settings_categories.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "navigation/workspace/catalog_update.h"
#include "navigation/workspace/layout_publication.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "rentals/operations/pricing/tariff_shadow_pricing.h"
#include "session/access/quick_actions.h"
#include "session/access/section_access.h"
#include "session/scope/client_directory_watch.h"
#include "session/scope/client_shadow_refresh.h"
#include "session/scope/point_scope_refresh.h"
#include "session/scope/session_scope_guards.h"
#include "session/signin/legacy_login.h"
#include "session/signin/session_calls.h"
#include "session/workspace/selected_point_store.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/catalog_category_refresh.h"
#include "shell/state/login_failure_text.h"
#include "shell/state/shell_sync_bindings.h"
#include "shell/state/startup_bootstrap.h"
#include "shell/state/workspace_reload.h"
#include "sync/journal/recent_outbox_journal.h"
#include "sync/pull/workspace_sync_entries.h"
#include "ui/catalog/catalog_category_requests.h"

#include <optional>
#include <utility>

namespace nurv {

namespace {

// The shell's categories as the shared category rules see them.
class ShellCategories final : public SettingsCategoriesShell {
public:
    // The preference store may be null: names are then still set in the shell but not stored.
    // Instances are made on the stack for one call and keep nothing between calls.
    ShellCategories(AppShellState& shell, UiPreferenceStore* preferences) : shell_(shell), preferences_(preferences) {}
    bool expenseCategoriesFromSignedCatalog() override { return shell_.workspace.expenseCategoriesFromCatalog; }
    std::vector<std::string> currentExpenseCategories() override { return shell_.workspace.expenseCategories; }
    void storeExpenseCategories(const std::vector<std::string>& names) override {
        if (!preferences_) return;
        // Stored as the text of a JSON array, so the names A and B become ["A","B"], and an empty
        // list becomes [] and not a missing value.
        Json list = Json::array();
        for (const std::string& name : names) list.push_back(name);
        preferences_->setUiPreferenceValue(kExpenseCategoriesPreference, list.dump());
    }
    void setExpenseCategories(const std::vector<std::string>& names) override {
        // The names are captured by reference, which relies on applyChange running the change
        // before it returns.
        shell_.applyChange([this, &names] { shell_.workspace.expenseCategories = names; });
    }
    void cacheCatalogSectionList(const std::string& kind, const std::vector<std::string>& names) override {
        // These lists live in the process-wide catalogGlobals() and not in the shell, so there is
        // no shell field to set. The empty change is made only when keepCatalogSectionList answers
        // true.
        if (keepCatalogSectionList(catalogGlobals(), kind, names)) shell_.applyChange([] {});
    }

private:
    AppShellState& shell_;
    UiPreferenceStore* preferences_;
};

CatalogDeliverySource* catalogSource(AppShellState& shell) {
    // Null both when the hook is not installed and when it has no source to give; callers test for
    // null and apply no signed catalogue then.
    return shell.catalogDeliverySource ? shell.catalogDeliverySource() : nullptr;
}

// A stored setting, read as the theme's awaited reader expects it.
QCoro::Task<std::optional<std::string>> readAppMetaValueLater(MainDatabase* database, std::string key) {
    co_return readAppMetaValue(*database, key);
}

}  // namespace

ShellSignIn::ShellSignIn(AppShellState& shell, AppShellServices& services, ShellSyncBindings& sync)
    : shell_(shell), services_(services), sync_(sync) {}

QCoro::Task<void> ShellSignIn::signIn() { return signInFromLoginWindow(this); }

// The closures are run after this function has returned, so they capture pointers by value and no
// locals by reference. releaseLoginState detaches what runs for the login and outdates its loads;
// resetStateAfterSignOut empties what the user could see.
SignOutShell ShellSignIn::signOutShell() {
    SignOutShell out;
    out.session = &shell_.session;
    out.backend = shell_.backend;
    AppShellState* shell = &shell_;
    AppShellServices* services = &services_;
    ShellSignIn* self = this;
    out.clearStoredSession = [shell, services]() -> QCoro::Task<void> {
        // The backend is read when the closure runs and picks the one place to clear: the legacy
        // backend's current user is in the main database, the other's session in the auth store.
        if (shell->backend == BackendKind::legacy) {
            forgetLegacyCurrentUser(services->syncTransport.get().database());
            co_return;
        }
        co_await services->authSessions.get().clearAuthSession();
    };
    out.confirmLeaveGuards = confirmLeave;
    out.signOutRemoteCleanup = signOutRemoteCleanup;
    out.busy = [shell] { return shell->busy; };
    out.runExclusiveBusyAction = [shell](std::function<QCoro::Task<void>()> action) {
        return shell->runExclusiveBusyAction(std::move(action));
    };
    out.releaseLoginState = [shell] {
        detachClientDirectoryRuntime(shell->session);
        stopClientShadowRefresh(shell->session, false);
        // A raised generation lets a load notice that it is outdated: one that began at 4 finds 5
        // when it compares. Running loads are not stopped by this, they only lose their claim to
        // the shell.
        ++shell->fullRefresh.cashDataGeneration;
        // A full refresh pass of this login finds its pass outdated.
        ++shell->fullRefresh.passCounter;
        ++shell->reportCacheGeneration;
    };
    out.resetStateAfterSignOut = [self, shell] {
        self->resetWorkspaceOnSignOut();
        // No signed settings are in force without a user.
        applySignedSettingsValues(*shell, std::nullopt, sharedTariffShadowPricing());
        // signedRefresh_ is a member and lasts across logins, so its basis has to be dropped by
        // hand or it would carry over to the next user.
        self->signedRefresh_.runtimeBasis.reset();
        if (self->clearExternalCardOperations) self->clearExternalCardOperations();
        if (self->preferences) resetLayoutStateAfterSignOut(shell->workspace, *self->preferences);
        // From here on closures that read the actor anew, such as the one given to the theme's
        // load, find no signed-in user.
        shell->actorUserId.reset();
        shell->sessionEmployeeText.clear();
        shell->passwordInput.clear();
        // Signing out leaves the default set of actions, whereas clearQuickActions leaves none.
        shell->quickActions = defaultQuickActions();
        shell->selectedPoint.reset();
        shell->points.clear();
        shell->employees.clear();
        // The bookings, repairs, selections and the delivery counter go
        // with the lists.
        resetShellListsOnSignOut(shell->lists);
        shell->apiStatus = ApiConnectionStatus::unknown;
        shell->apiStatusText = kInitialApiStatusText;
        self->sync_.syncFields().sessionRefused = false;
    };
    return out;
}

// The qualifier is needed: inside the class the plain name finds this member and not the free
// function. The same holds for the other steps here that share a name with a free function.
QCoro::Task<void> ShellSignIn::signOut(bool force) { return nurv::signOut(signOutShell(), force); }

SessionShellState& ShellSignIn::session() { return shell_.session; }
SignInState& ShellSignIn::signInState() { return shell_.signIn; }
BackendKind ShellSignIn::backend() { return shell_.backend; }
Clock& ShellSignIn::clock() { return shell_.clock(); }
// An override replaces the sync steps as a whole; without one this object serves them itself.
SignInSyncSteps& ShellSignIn::syncSteps() { return syncOverride ? *syncOverride : *this; }
std::string ShellSignIn::loginText() { return shell_.loginInput; }
std::string ShellSignIn::passwordText() { return shell_.passwordInput; }
bool ShellSignIn::rememberLogin() { return shell_.loginRemembered; }

void ShellSignIn::dropKeyboardFocus() {
    if (dropFocus) dropFocus();
}

// Detaches the directory and the client shadow as a sign-out does, and also forgets the device
// state. It raises no generations; invalidateLoadGenerations does that for a sign-in.
void ShellSignIn::releasePreviousLogin() {
    detachClientDirectoryRuntime(shell_.session);
    stopClientShadowRefresh(shell_.session, false);
    forgetSyncDeviceState(shell_.session);
    // The refusal was of the session being replaced: a new sign-in shows no
    // «Нужен повторный вход» until the server refuses this one.
    sync_.syncFields().sessionRefused = false;
}

// Compared with the sign-out's release, this also outdates analytics loads and marks the home data
// stale, but leaves the full refresh's pass counter alone.
void ShellSignIn::invalidateLoadGenerations() {
    ++shell_.fullRefresh.cashDataGeneration;
    ++shell_.reportCacheGeneration;
    ++shell_.analyticsLoadGeneration;
    shell_.homeDataStale = true;
}

QCoro::Task<void> ShellSignIn::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) {
    return shell_.runExclusiveBusyAction(std::move(action));
}

// May be called only from inside a catch handler, because the bare throw below needs a current
// exception and ends the program without one. It never returns normally, and both logins rely on
// that when they read their optional result after the try block.
void ShellSignIn::rethrowLoginFailureForPerson(const StateError& error) {
    // what-for-code: the sign-in's own mapper reads the text
    const std::string shown = loginFailureTextForPerson(error.what());
    // An unchanged text means the mapper had nothing to replace, so the original exception goes on
    // with its own type and nothing is logged.
    if (shown == error.what()) throw;
    // The cause (with the server's raw answer) stays in the debug log; the
    // status line reads the sentence.
    const bool offline = shown == kNoServerNoLocalLoginText;
    // The log function may be unset; the new error is thrown all the same. A refusal is logged as
    // "login:refused cause=" followed by the original text, and the offline case differs only in
    // its prefix.
    if (shell_.session.appendDebugLog)
        shell_.session.appendDebugLog(std::string(offline ? "login:offline_unavailable" : "login:refused") +
                                      " cause=" + error.what());
    throw StateError(shown);
}

QCoro::Task<ServerLoginResult> ShellSignIn::loginWithServer(std::string login, std::string password) {
    SyncDeviceRegistrar& registrar = services_.deviceRegistrar.get();
    ShellSignIn* self = this;
    // An optional, so that the result can be declared before the try block and filled inside it.
    // It always holds a value past the handler, which can only throw.
    std::optional<ServerLoginResult> result;
    try {
        // The exchange with the server runs beside the start-up check; the
        // login's writes wait for its end.
        SyncDeviceRegistrar::BeforeLoginWrites beforeWrites = [self] { return self->awaitEntityCacheCheck(); };
        result = co_await registrar.loginWithServer(std::move(login), std::move(password), std::move(beforeWrites));
    } catch (const StateError& error) {
        rethrowLoginFailureForPerson(error);
    }
    // Everything after the login reads the entity cache.
    co_await awaitEntityCacheCheck();
    co_return std::move(*result);
}

// Unlike the server login, this one takes no callback to run before its writes, so the cache check
// is awaited only once the login has been found.
QCoro::Task<LegacyLoginResult> ShellSignIn::loginLegacyBackend(std::string login, std::string password) {
    std::optional<LegacyLoginResult> found;
    try {
        found = co_await services_.rememberedLogins.get().loginLegacyBackend(std::move(login), std::move(password));
    } catch (const StateError& error) {
        rethrowLoginFailureForPerson(error);
    }
    LegacyLoginResult result = std::move(*found);
    co_await awaitEntityCacheCheck();
    co_return result;
}

// A server login can come here twice, before its writes and again after them. Once the check is
// done, a further call posts no notice.
QCoro::Task<void> ShellSignIn::awaitEntityCacheCheck() {
    // The local copy keeps the wait on the check that was current at the call, even if the member
    // is replaced while this is suspended.
    const Completion<void> checked = entityCacheChecked;
    if (!checked.isDone()) {
        AppShellState* shell = &shell_;
        shell->applyChange([shell] { shell->postStatus(kDatabaseCheckWaitNotice); });
    }
    co_await checked;
}

void ShellSignIn::saveRememberedLogin(const std::string& login) {
    services_.rememberedLogins.get().saveRememberedLogin(login);
}

void ShellSignIn::forgetRememberedLogin() { services_.rememberedLogins.get().forgetRememberedLogin(); }

void ShellSignIn::resetWorkspaceOnSignOut() {
    nurv::resetWorkspaceOnSignOut(shell_.workspace);
    // The company's bank accounts are not kept for the next login.
    shell_.tbankAccounts.reset();
    shell_.sberAccounts.reset();
    // Nor the analytics report's own point: the next login sees its working point.
    shell_.analyticsPointChoice.reset();
}

void ShellSignIn::setSessionUser(std::string userId, std::string employeeText) {
    // An empty id is stored as no user at all, so code that tests actorUserId for a value does not
    // take an empty string for a signed-in user.
    if (userId.empty()) {
        shell_.actorUserId.reset();
    } else {
        shell_.actorUserId = std::move(userId);
    }
    shell_.sessionEmployeeText = std::move(employeeText);
}

void ShellSignIn::switchGuideLearner(const std::string& username) {
    if (setLearner) setLearner(username);
}

// The order matters: the preferences are bound and loaded first, since they can change the
// selected section, then the section is checked against the user's access, and the quick actions
// come last. Without a preference store only the latter two happen.
QCoro::Task<void> ShellSignIn::loadUserWorkspace(std::string preferenceUserId) {
    AppShellState* shell = &shell_;
    if (preferences) {
        // Binds the store to the user before the load, which is handed the store but no user id.
        bindPreferenceUser(*preferences, preferenceUserId);
        UserWorkspacePreferenceHooks hooks;
        hooks.backend = shell_.backend;
        hooks.signedSettings = signedSettings;
        // A function and not a value, because the load suspends and the window may go away in the
        // meantime.
        hooks.isMounted = [shell] { return shell->mounted(); };
        // Weighs the published layout's fingerprint and revision against the base recorded with
        // the personal layout, using the workspace state the load passes in.
        hooks.publishedLayoutSupersedesPersonal = [](const WorkspaceState& state,
                                                     const SignedCommonSettingsDelivery& delivery,
                                                     const std::string& fingerprint) {
            return publishedLayoutSupersedesPersonal(fingerprint, delivery.revision, state.personalLayout.has_value(),
                                                     state.personalBaseFingerprint, state.personalBaseRevision);
        };
        hooks.applySettingsValues = [shell](const std::optional<SignedCommonSettingsDelivery>& delivery) {
            applySignedSettingsValues(*shell, delivery, sharedTariffShadowPricing());
        };
        hooks.ensureCurrentSectionAccessible = [shell] {
            shell->selectedSection = ensureSectionAccessible(shell->loginRecord() ? &*shell->loginRecord() : nullptr,
                                                             shell->selectedSection, shell->backend);
        };
        co_await loadUserWorkspacePreferences(preferences, &shell_.workspace, &shell_.clock(), std::move(hooks));
    }
    // Looked up after the load and not before it, as the login may have changed while the load was
    // suspended.
    const LoginRecord* login = shell_.loginRecord() ? &*shell_.loginRecord() : nullptr;
    // Checked here as well as in the hook, because without a preference store the hook never
    // exists.
    shell_.selectedSection = ensureSectionAccessible(login, shell_.selectedSection, shell_.backend);
    if (!login) co_return;
    QuickActionButtonStore choices(services_.syncTransport.get().database());
    shell_.quickActions = co_await choices.loadQuickActionsForUser(*login, shell_.backend);
}

void ShellSignIn::clearQuickActions() { shell_.quickActions.clear(); }

void ShellSignIn::setApiStatus(ApiConnectionStatus status, std::optional<std::string> text) {
    shell_.apiStatus = status;
    // Without a text the new status keeps the text already shown.
    if (text) shell_.apiStatusText = std::move(*text);
}

void ShellSignIn::resetHealthFailures() { shell_.healthFailures.reset(); }

QCoro::Task<void> ShellSignIn::reloadWorkspaceData() { return nurv::reloadWorkspaceData(&shell_); }

bool ShellSignIn::hasLegacyApiKey() { return !trimText(shell_.legacyApiKey).empty(); }

QCoro::Task<void> ShellSignIn::loadInitialWorkspaceLegacy() {
    if (initialLegacyLoad) co_await initialLegacyLoad();
}

void ShellSignIn::loadCachedPointsAndEmployees() {
    const EntityCacheListReader& reader = services_.listReader.get();
    // One memo serves both lists, so the second read can use what the first has already queried.
    EntityQueryMemo memo = reader.newMemo();
    std::vector<RentalPoint> points = reader.listCachedRentalPoints(&memo);
    std::vector<EmployeeRecord> employees = reader.listCachedEmployees(memo);
    // Stored only after both reads have succeeded: if the second one throws, the shell keeps its
    // old points and employees together.
    shell_.points = std::move(points);
    shell_.employees = std::move(employees);
}

// Works on a copy of the point scope, which sits in this coroutine's frame and so stays valid for
// the pointer the hooks hold. Device changes go to the shell at once through the hooks, while the
// accessible point ids are written back only at the end.
QCoro::Task<void> ShellSignIn::refreshScopedUserAccess() {
    ShellPointScope scope = shell_.pointScope();
    EntityCacheStore* cache = &services_.entityCache.get();
    const CachedPayloadReader rows = [cache](std::string_view type) {
        std::vector<Json> payloads;
        // Rows whose last operation is a delete are still in the cache, so they are left out here
        // to keep deleted entities from the access rules.
        for (const CachedEntityRecord& row : cache->queryEntityCacheRows(type))
            if (row.operation != "delete") payloads.push_back(row.payload);
        return payloads;
    };
    SessionShellState* session = &shell_.session;
    SyncDeviceStateHooks hooks;
    hooks.rememberSyncDeviceState = [session](const DeviceSession& device) {
        rememberSyncDeviceState(*session, device);
    };
    hooks.forgetSyncDeviceState = [session] { forgetSyncDeviceState(*session); };
    // The rules read the device state through the scope: the hooks change
    // the shell, the copy follows it before the accessible ids are computed.
    SyncDeviceStateHooks follow;
    ShellPointScope* copy = &scope;
    AppShellState* shell = &shell_;
    // The shell is changed first and the copy then reads the device back from it; the other way
    // round the copy would keep the old device.
    follow.rememberSyncDeviceState = [hooks, copy, shell](const DeviceSession& device) {
        hooks.rememberSyncDeviceState(device);
        copy->device = shell->pointScope().device;
    };
    follow.forgetSyncDeviceState = [hooks, copy, shell] {
        hooks.forgetSyncDeviceState();
        copy->device = shell->pointScope().device;
    };
    co_await nurv::refreshScopedUserAccess(&scope, &services_.authSessions.get(), rows, follow);
    // Only the ids are copied back, as the hooks have already put the device state into the shell.
    // If the refresh throws, the session keeps the ids it had.
    shell_.session.accessiblePointIds = scope.accessiblePointIds;
}

SignInPointScope ShellSignIn::pointScope() { return shell_.pointScope(); }

std::string ShellSignIn::storedWorkspacePointKey() { return trimText(shell_.workspace.rememberedPointText); }

// Saves the choice, or clears the saved one when there is no point, before the shell's own fields
// change. A failing write therefore leaves the shell on its old point.
void ShellSignIn::selectSignedInPoint(std::optional<RentalPoint> point) {
    MainDatabase& database = services_.syncTransport.get().database();
    if (point) {
        saveSelectedPoint(database, *point);
    } else {
        clearSelectedPoint(database);
    }
    // Has to come before selectedPoint is overwritten below, or the previous point would be the
    // new one.
    shell_.previousPoint = shell_.selectedPoint;
    // The session's copy of the point's external id follows the chosen
    // point, as a switch to it sets it; the guards of the session read it.
    if (point) shell_.setSelectedPointKey(trimText(point->external_id.value_or(std::string())));
    // Moved last, because the lines above still read the point.
    shell_.selectedPoint = std::move(point);
}

void ShellSignIn::loadJournalAndPendingCount() {
    shell_.outboxJournal = listRecentOutboxEventsForJournal(services_.syncTransport.get().database());
    OutboxRepository& outbox = services_.outbox.get();
    // Events and client photos are counted together: 3 waiting events and 2 waiting photos show as
    // 5.
    shell_.pendingOperationsCount =
        static_cast<int>(outbox.countPendingOutboxEvents() + outbox.countPendingClientPhotos());
}

QCoro::Task<void> ShellSignIn::ensureSyncDeviceRegistration(std::int64_t loginGeneration,
                                                            std::optional<std::string> pointExternalId) {
    SyncDeviceRegistrationOptions options;
    options.requestedPointId = std::move(pointExternalId);
    // Carries the generation the caller signed in under, so the registration can be tied to that
    // login and not to whichever is current when it resumes.
    options.expectedLoginGeneration = loginGeneration;
    co_await nurv::ensureSyncDeviceRegistration(&shell_.session, &services_.deviceRegistrar.get(), options);
}

// True only when a signed catalogue was applied. No source, a document of another kind and a
// catalogue without a usable title all answer false and leave the workspace as it was.
QCoro::Task<bool> ShellSignIn::applySignedExpenseCategories() {
    CatalogDeliverySource* source = catalogSource(shell_);
    if (!source) co_return false;
    const CatalogDelivery delivery = co_await source->fetchWithCachedFallback("expense_category");
    if (delivery.document.kind != "expense_category") co_return false;
    bool named = false;
    // One title that is not blank is enough: titles "" and "Fuel" pass, while "" alone or no
    // entries at all do not. This keeps an empty catalogue from wiping the list.
    for (const CatalogEntry& entry : delivery.document.entries) named = named || !isBlank(entry.title);
    if (!named) co_return false;
    applyCatalogUpdate(shell_.workspace, shell_.workspaceHooks, delivery.document);
    co_return true;
}

void ShellSignIn::markExpenseCategoriesSigned(bool fromSignedCatalog) {
    // ShellCategories reads this flag back to tell the shared category rules where the current
    // list came from.
    shell_.workspace.expenseCategoriesFromCatalog = fromSignedCatalog;
}

QCoro::Task<std::string> ShellSignIn::sharedAccessToken() {
    // Built at first use and then kept, so later calls go through the same request object and not
    // a new one each.
    if (!tokens_) tokens_ = std::make_unique<SharedAccessTokenRequest>(services_.deviceRegistrar.get());
    return tokens_->sharedAccessTokenRequest();
}

ApiClient& ShellSignIn::api() { return services_.mainApi.get(); }

void ShellSignIn::applyExpenseCategories(const std::vector<std::string>& names) {
    ShellCategories categories(shell_, preferences);
    nurv::applyExpenseCategories(categories, names);
}

void ShellSignIn::loadLocalCatalogCategories() {
    ShellCategories categories(shell_, preferences);
    loadGlobalSettingsCategories(categories, services_.entityCache.get());
}

// The local categories are loaded first, so there is something to show while the requests run.
// With the legacy backend or without a login that is all that happens.
QCoro::Task<void> ShellSignIn::refreshCatalogCategories() {
    loadLocalCatalogCategories();
    if (shell_.backend != BackendKind::next || !shell_.loginRecord()) co_return;
    AppShellState* shell = &shell_;
    ShellSignIn* self = this;
    ApiClient* api = &services_.mainApi.get();
    CatalogCategoryRefreshSteps steps;
    // May be null, when no engine client is installed; the refresh is started all the same.
    steps.client = shell_.catalogEngineClient ? shell_.catalogEngineClient() : nullptr;
    // The marks are process-wide and not the shell's, so clearing them concerns every reader of
    // catalogGlobals().
    steps.clearEngineMarks = [] {
        catalogGlobals().serviceCategoriesFromCatalog = false;
        catalogGlobals().partCategoriesFromCatalog = false;
    };
    steps.applyCatalog = [shell](const CatalogDocument& document) {
        applyCatalogUpdate(shell->workspace, shell->workspaceHooks, document);
    };
    steps.accessToken = [self] { return self->sharedAccessToken(); };
    steps.fetchNames = [api](std::string token, std::string section) {
        return requestCatalogCategories(*api, std::move(token), std::move(section));
    };
    steps.cacheSectionList = [shell, self](const std::string& section, const std::vector<std::string>& names) {
        // The adapter is made when the step runs, because one made outside would have to outlive
        // the suspended refresh. It also picks up the preference store current at that moment.
        ShellCategories(*shell, self->preferences).cacheCatalogSectionList(section, names);
    };
    co_await nurv::refreshCatalogCategories(std::move(steps));
}

QCoro::Task<void> ShellSignIn::applySignedCatalogAfterLogin(std::string kind) {
    CatalogDeliverySource* source = catalogSource(shell_);
    if (!source) co_return;
    const CatalogDelivery delivery = co_await source->fetchWithCachedFallback(kind);
    // The kind is compared after the wait, so a delivery of another kind is dropped and the
    // workspace stays unchanged.
    if (delivery.document.kind == kind) applyCatalogUpdate(shell_.workspace, shell_.workspaceHooks, delivery.document);
}

QCoro::Task<void> ShellSignIn::applyStoredDarkModePreference() {
    if (!preferences || !themeChoice) co_return;
    AppShellState* shell = &shell_;
    MainDatabase* database = &services_.syncTransport.get().database();
    // Fixed before the wait, while signedInUserId below reads the current user at each call. The
    // two together let the theme's load notice that the user has changed or signed out in between.
    const std::string userId = shell_.currentUserIdOrEmpty();
    std::function<QCoro::Task<std::optional<std::string>>(std::string)> readSetting = [database](std::string key) {
        return readAppMetaValueLater(database, std::move(key));
    };
    std::function<std::optional<std::string>()> signedInUserId = [shell]() -> std::optional<std::string> {
        if (!shell->actorUserId) return std::nullopt;
        return trimText(*shell->actorUserId);
    };
    co_await applyUserThemeAfterLogin(preferences, themeChoice, userId, std::move(readSetting),
                                      std::move(signedInUserId));
}

void ShellSignIn::scheduleAfterNextFrame(std::function<void()> step) {
    if (afterNextFrame) {
        afterNextFrame(std::move(step));
        return;
    }
    // Without a frame hook the clock takes the step with a delay of zero.
    shell_.clock().callAfter(Duration::zero(), std::move(step));
}

// The checks of saved shop sales and repair issues come from the hooks
// their sections install; without a hook there is nothing to check.
bool ShellSignIn::unfinishedSalePromptOpen() { return shopSaleRecoveryOpen && shopSaleRecoveryOpen(); }
QCoro::Task<void> ShellSignIn::promptUnfinishedShopSales() {
    if (unfinishedShopSales) co_await unfinishedShopSales();
}
QCoro::Task<void> ShellSignIn::promptUnfinishedRepairIssues() {
    if (unfinishedRepairIssues) co_await unfinishedRepairIssues();
}
bool ShellSignIn::ruleShadowEvaluationEnabled() {
    const ShadowSamplingSettings& sampling = shell_.shadowSampling;
    // The same condition that lets a resume restart the rule refresh: settings present and enabled
    // with a share of 0 still count as off, and a share of 1 counts as on.
    return sampling.shadowSettingsPresent && sampling.shadowEnabled && sampling.shadowSamplePercent >= 1;
}
void ShellSignIn::restartRuleSidecarRefresh() { shell_.ruleRuntime.restartRefresh(); }
// Not a coroutine itself: it fills the hooks and returns the task, so its locals are gone while
// the task runs. That is why the closures capture the shell pointer by value. signedRefresh_
// carries what one refresh has to remember for the next.
QCoro::Task<void> ShellSignIn::refreshSignedCommonSettings(std::int64_t loginGeneration, bool force) {
    AppShellState* shell = &shell_;
    SignedSettingsRefreshHooks hooks;
    hooks.settings = signedSettings;
    hooks.preferences = preferences;
    hooks.comparer = &sharedTariffShadowPricing();
    hooks.ensureCurrentSectionAccessible = [shell] {
        shell->selectedSection = ensureSectionAccessible(shell->loginRecord() ? &*shell->loginRecord() : nullptr,
                                                         shell->selectedSection, shell->backend);
    };
    // These three act on the same rule runtime that the application's lifecycle hook stops and
    // restarts.
    hooks.ruleRuntimeRunning = [shell] { return shell->ruleRuntime.refreshRunning(); };
    hooks.stopRuleRuntime = [shell] { shell->ruleRuntime.stopRefresh(); };
    hooks.restartRuleRuntime = [shell] { shell->ruleRuntime.restartRefresh(); };
    return nurv::refreshSignedCommonSettings(&shell_, &signedRefresh_, std::move(hooks), loginGeneration, force);
}
bool ShellSignIn::payrollSectionSelected() { return shell_.selectedSection == AppSection::payroll; }
QCoro::Task<void> ShellSignIn::loadPayrollSectionData() {
    if (payrollSectionLoad) co_await payrollSectionLoad();
}

QCoro::Task<int> ShellSignIn::importReferenceBootstrap() { return sync_.fetchAndImportBootstrap(); }

// Passes default parameters, so nothing specific is asked of the push.
QCoro::Task<void> ShellSignIn::pushOutboxEvents() { co_await sync_.pushOutboxEvents(OutboxPushParameters{}); }

QCoro::Task<void> ShellSignIn::runPointScopeSnapshotIfRequired() {
    // The sync workspace is asked for at each run and not kept between runs.
    co_await nurv::runPointScopeSnapshotIfRequired(sync_.syncWorkspace());
}

bool ShellSignIn::isAuthoritativeSnapshotDue() { return sync_.isAuthoritativeSnapshotDue(); }

QCoro::Task<void> ShellSignIn::runAuthoritativeSnapshotSync() {
    co_await nurv::runAuthoritativeSnapshotSync(sync_.syncWorkspace());
}

QCoro::Task<void> ShellSignIn::syncThenRefreshCashDrawer() { return sync_.syncThenRefreshCashDrawer(); }

QCoro::Task<void> ShellSignIn::syncCatalogSearchLearning() { return sync_.syncCatalogSearchLearning(); }

}  // namespace nurv
