#include "session/workspace/sign_in_sequence.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/error_category_code.h"
#include "core/platform/freed_memory.h"
#include "session/records/login_record.h"

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

using namespace std::chrono_literals;

constexpr Duration kPullAfterLoginRetryDelay = 5s;
constexpr const char* kSignedCatalogKindsAfterLogin[] = {"menu", "payment_method", "status", "kassa"};

bool isPartnerRoleText(const std::string& role) { return normalizedKey(role) == "partner"; }

bool signedInNonPartner(SignInShell* shell) {
    const std::optional<LoginRecord>& login = shell->session().loginRecord;
    return login && !isPartnerRoleText(login->role);
}

void postStatus(SignInShell* shell, std::string text) {
    SessionShellState& session = shell->session();
    session.showStatusNotice(std::move(text));
    if (session.rebuild) session.rebuild();
}

void log(SignInShell* shell, const std::string& line) {
    if (shell->session().appendDebugLog) shell->session().appendDebugLog(line);
}

std::string employeeTextOf(const SessionUser& user) {
    if (user.employeeText) return trimText(*user.employeeText);
    if (user.employeeNumber) return std::to_string(*user.employeeNumber);
    return std::string();
}

void keepOrForgetLogin(SignInShell* shell, const std::string& login) {
    if (shell->rememberLogin()) {
        shell->saveRememberedLogin(login);
    } else {
        shell->forgetRememberedLogin();
    }
}

QCoro::Task<void> runLegacySignIn(SignInShell* shell) {
    const std::string login = shell->loginText();
    const LegacyLoginResult result = co_await shell->loginLegacyBackend(login, shell->passwordText());
    keepOrForgetLogin(shell, login);
    shell->resetWorkspaceOnSignOut();
    shell->session().loginRecord = result.record;
    shell->switchGuideLearner(result.record.login);
    co_await shell->loadUserWorkspace(std::to_string(result.record.id));
    if (result.online) {
        shell->setApiStatus(ApiConnectionStatus::online, std::string(kLegacyOnlineApiText));
    } else {
        shell->setApiStatus(ApiConnectionStatus::offline, std::string(kLegacyLocalApiText));
    }
    postStatus(shell, result.message);
    co_await shell->reloadWorkspaceData();
    if (!result.online) co_return;
    if (shell->hasLegacyApiKey()) {
        co_await shell->loadInitialWorkspaceLegacy();
    } else {
        postStatus(shell, result.message + kLegacyNoApiKeySuffix);
    }
}

// The after-frame prompts: sales first, then repairs, each while mounted.
QCoro::Task<void> runUnfinishedPrompts(SignInShell* shell) {
    if (!shell->session().mounted || !shell->session().loginRecord) co_return;
    co_await shell->promptUnfinishedShopSales();
    if (!shell->session().mounted) co_return;
    co_await shell->promptUnfinishedRepairIssues();
}

void scheduleUnfinishedPrompts(SignInShell* shell) {
    SignInState& state = shell->signInState();
    if (state.unfinishedPromptsScheduled || shell->unfinishedSalePromptOpen()) return;
    state.unfinishedPromptsScheduled = true;
    shell->scheduleAfterNextFrame([shell] {
        shell->signInState().unfinishedPromptsScheduled = false;
        static_cast<void>(runUnfinishedPrompts(shell));
    });
}

// Starts a task and lets it run on by itself; its failure is only logged.
QCoro::Task<void> detached(SignInShell* shell, QCoro::Task<void> task, std::string tag) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        log(shell, tag + error.what());
    }
}

// The forced refresh of the signed settings after a sign-in, not awaited.
void startForcedSignedSettingsRefresh(SignInShell* shell, std::int64_t generation) {
    if (!signedInNonPartner(shell) || shell->backend() != BackendKind::next) return;
    static_cast<void>(
        detached(shell, shell->refreshSignedCommonSettings(generation, true), "signed_settings after_login skipped: "));
}

// The background block's steps; false once the login is no longer current.
QCoro::Task<bool> pullAfterLogin(SignInShell* shell, std::int64_t generation, int* imported) {
    SignInSyncSteps& sync = shell->syncSteps();
    *imported = co_await sync.importReferenceBootstrap();
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    co_await loadSignedInAccessAndPoint(shell);
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    postStatus(shell, kAccountOpenedNotice);
    const std::optional<RentalPoint> point = currentScopedPoint(shell->pointScope());
    std::optional<std::string> pointId;
    if (point && point->external_id && !isBlank(*point->external_id)) pointId = trimText(*point->external_id);
    // The signed settings are the device's: their forced refresh starts once
    // the registration has been tried, so that it does not fail for a
    // device not yet registered and leave the next tick to its throttle.
    std::exception_ptr registration;
    try {
        co_await shell->ensureSyncDeviceRegistration(generation, pointId);
    } catch (...) {
        registration = std::current_exception();
    }
    if (loginStillCurrent(shell->session(), generation)) startForcedSignedSettingsRefresh(shell, generation);
    if (registration) std::rethrow_exception(registration);
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    {
        const SignInPointScope scope = shell->pointScope();
        if (!isPointInUserScope(scope, scope.selectedPoint)) co_await loadSignedInAccessAndPoint(shell);
    }
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    co_await sync.pushOutboxEvents();
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    co_await sync.runPointScopeSnapshotIfRequired();
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    if (sync.isAuthoritativeSnapshotDue()) co_await sync.runAuthoritativeSnapshotSync();
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    co_await sync.syncThenRefreshCashDrawer();
    if (!loginStillCurrent(shell->session(), generation)) co_return false;
    try {
        co_await sync.syncCatalogSearchLearning();
    } catch (const std::exception& error) {
        log(shell, std::string("catalog_learning after_login skipped: ") + error.what());
    }
    co_return loginStillCurrent(shell->session(), generation);
}

void retryRefreshLater(SignInShell* shell, std::int64_t generation) {
    shell->signInState().refreshRetry = ScheduledCall(shell->clock(), kPullAfterLoginRetryDelay, [shell, generation] {
        if (loginStillCurrent(shell->session(), generation)) static_cast<void>(refreshAfterLogin(shell, generation));
    });
}

}  // namespace

std::string backgroundRefreshDoneNotice(int) { return "Данные с сервера загружены, можно работать."; }

bool loginStillCurrent(const SessionShellState& session, std::int64_t loginGeneration) {
    return session.mounted && session.loginRecord.has_value() && session.loginGeneration == loginGeneration;
}

namespace {

// The sign-in action as the busy guard runs it: its result lands in `online`.
QCoro::Task<void> runSignInActionInto(SignInShell* shell, bool* online) { *online = co_await runSignInAction(shell); }

}  // namespace

QCoro::Task<void> signInFromLoginWindow(SignInShell* shell) {
    SessionShellState& session = shell->session();
    if (session.mounted) shell->dropKeyboardFocus();
    shell->releasePreviousLogin();
    const std::int64_t generation = ++session.loginGeneration;
    shell->invalidateLoadGenerations();
    bool online = false;
    std::function<QCoro::Task<void>()> action = [shell, &online] { return runSignInActionInto(shell, &online); };
    co_await shell->runExclusiveBusyAction(std::move(action));

    // The theme and the background refresh need the login of this sign-in;
    // the later steps any signed-in user.
    const bool current = loginStillCurrent(session, generation);
    if (current)
        static_cast<void>(detached(shell, shell->applyStoredDarkModePreference(), "theme after_login skipped: "));
    // Online, the background refresh starts the forced signed settings
    // refresh after the device registration; offline it starts here.
    const bool background = current && online && shell->backend() == BackendKind::next;
    if (background) static_cast<void>(refreshAfterLogin(shell, generation));
    if (signedInNonPartner(shell)) {
        if (shell->backend() == BackendKind::next) scheduleUnfinishedPrompts(shell);
        if (shell->ruleShadowEvaluationEnabled()) shell->restartRuleSidecarRefresh();
        if (!background) startForcedSignedSettingsRefresh(shell, generation);
    }
    if (shell->payrollSectionSelected()) co_await shell->loadPayrollSectionData();
}

QCoro::Task<bool> runSignInAction(SignInShell* shell) {
    if (shell->backend() == BackendKind::legacy) {
        co_await runLegacySignIn(shell);
        co_return false;
    }
    const bool online = co_await applyLoginResult(shell);
    if (!online && signedInNonPartner(shell)) co_await shell->reloadWorkspaceData();
    co_return online;
}

QCoro::Task<bool> applyLoginResult(SignInShell* shell) {
    const std::string login = shell->loginText();
    const ServerLoginResult result = co_await shell->loginWithServer(login, shell->passwordText());
    keepOrForgetLogin(shell, login);
    shell->resetWorkspaceOnSignOut();
    shell->setSessionUser(trimText(result.user.id), employeeTextOf(result.user));
    const LoginRecord record = loginRecordFromSessionUser(result.user);
    shell->session().loginRecord = record;
    shell->switchGuideLearner(result.user.login);

    if (isPartnerRoleText(record.role)) {
        shell->clearQuickActions();
        shell->setApiStatus(ApiConnectionStatus::online, std::string(kPartnerApiText));
        postStatus(shell, kPartnerNotice);
        co_return false;
    }
    co_await shell->loadUserWorkspace(std::to_string(record.id));
    shell->setApiStatus(result.online ? ApiConnectionStatus::online : ApiConnectionStatus::offline,
                        std::string(result.online ? kNextOnlineApiText : kNextOfflineApiText));
    shell->resetHealthFailures();
    postStatus(shell, result.online ? kNextOnlineNotice : kNextOfflineNotice);
    co_await loadSignedInWorkspaceLists(shell);
    co_return result.online;
}

QCoro::Task<void> loadSignedInWorkspaceLists(SignInShell* shell) {
    co_await loadSignedInAccessAndPoint(shell);
    shell->loadJournalAndPendingCount();
}

std::optional<RentalPoint> chooseSignedInPoint(const SignInPointScope& scope, const std::string& storedKey) {
    const bool allPoints = userHasAllPointsAccess(scope) && trimText(storedKey) == "*";
    std::optional<RentalPoint> chosen;
    if (!allPoints) {
        const std::vector<RentalPoint> inScope = pointsInUserScope(scope);
        const auto scopeExternalId = [&inScope](const std::string& candidate) -> std::optional<std::string> {
            const std::string key = normalizedKey(candidate);
            if (key.empty()) return std::nullopt;
            for (const RentalPoint& point : inScope)
                if (point.external_id && normalizedKey(*point.external_id) == key) return trimText(*point.external_id);
            return std::nullopt;
        };
        std::string employeePoint;
        if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope)) {
            const std::optional<RentalPoint> own = pointOfEmployeeRecord(scope, *employee);
            if (own && own->external_id) employeePoint = *own->external_id;
        }
        std::string key;
        for (const std::string& candidate : {storedKey, employeePoint, scope.device.devicePointId}) {
            if (std::optional<std::string> found = scopeExternalId(candidate)) {
                key = *found;
                break;
            }
        }
        if (key.empty() && inScope.size() == 1 && inScope.front().external_id)
            key = trimText(*inScope.front().external_id);
        const std::string wanted = normalizedKey(key);
        if (!wanted.empty()) {
            for (const RentalPoint& point : scope.points)
                if (point.external_id && normalizedKey(*point.external_id) == wanted) {
                    chosen = point;
                    break;
                }
        }
        if (!isPointInUserScope(scope, chosen)) chosen = firstPointInUserScope(scope);
    }
    return chosen;
}

QCoro::Task<void> loadSignedInAccessAndPoint(SignInShell* shell) {
    shell->loadCachedPointsAndEmployees();
    co_await shell->refreshScopedUserAccess();
    shell->selectSignedInPoint(chooseSignedInPoint(shell->pointScope(), shell->storedWorkspacePointKey()));
}

QCoro::Task<void> refreshAfterLogin(SignInShell* shell, std::int64_t generation) {
    if (!loginStillCurrent(shell->session(), generation)) co_return;
    SignInState& state = shell->signInState();
    if (state.pullAfterLoginRunning) {
        retryRefreshLater(shell, generation);
        co_return;
    }
    state.pullAfterLoginRunning = true;
    state.refreshAfterLoginRunning = true;
    struct RunningMark {
        bool* running;
        ~RunningMark() { *running = false; }
    } const runningMark{&state.refreshAfterLoginRunning};
    int imported = 0;
    std::exception_ptr failure;
    bool current = true;
    try {
        current = co_await pullAfterLogin(shell, generation, &imported);
    } catch (...) {
        failure = std::current_exception();
        log(shell, "next:pull_after_login error=" + exceptionText(failure));
        current = loginStillCurrent(shell->session(), generation);
    }
    if (!current) {
        state.pullAfterLoginRunning = false;
        co_return;
    }
    try {
        co_await shell->reloadWorkspaceData();
    } catch (...) {
        if (!failure) failure = std::current_exception();
        log(shell, "next:refresh_after_login error=" + exceptionText(std::current_exception()));
    }
    // The import and the pulls freed what they parsed (a first sign-in's
    // season: hundreds of megabytes); the C library keeps freed heap for the
    // process unless told, so the workspace now shown would hold it.
    returnFreedHeapMemory();
    state.pullAfterLoginRunning = false;
    if (!loginStillCurrent(shell->session(), generation)) co_return;

    // Each list is refreshed on its own: a failing older endpoint must not
    // keep the signed catalogues after it from loading.
    try {
        co_await refreshExpenseCategories(shell);
    } catch (...) {
        log(shell, "expense_categories refresh skipped: " + exceptionText(std::current_exception()));
    }
    if (!loginStillCurrent(shell->session(), generation)) co_return;
    try {
        co_await shell->refreshCatalogCategories();
    } catch (...) {
        log(shell, "catalog_categories refresh skipped: " + exceptionText(std::current_exception()));
    }
    for (const char* kind : kSignedCatalogKindsAfterLogin) {
        if (!loginStillCurrent(shell->session(), generation)) co_return;
        try {
            co_await shell->applySignedCatalogAfterLogin(kind);
        } catch (...) {
            log(shell, std::string("catalog ") + kind + " refresh skipped: " + exceptionText(std::current_exception()));
        }
    }
    if (!loginStillCurrent(shell->session(), generation)) co_return;

    if (failure) {
        postStatus(shell, kBackgroundRetryNotice);
        state.lastSyncErrorText = errorCategoryCode(failure);
    } else {
        log(shell, "refresh after login imported rows=" + std::to_string(imported));
        postStatus(shell, backgroundRefreshDoneNotice(imported));
        state.lastSuccessfulSyncAt = shell->clock().now();
        state.lastSyncErrorText.clear();
    }
}

QCoro::Task<void> refreshExpenseCategories(SignInShell* shell) {
    shell->markExpenseCategoriesSigned(false);
    if (co_await shell->applySignedExpenseCategories()) {
        shell->markExpenseCategoriesSigned(true);
    } else {
        const std::string token = co_await shell->sharedAccessToken();
        const std::vector<std::string> names = co_await fetchExpenseCategories(&shell->api(), token);
        shell->applyExpenseCategories(names);
    }
}

std::vector<std::string> readExpenseCategoriesAnswer(const Json& answer) {
    const Json* list = answer.is_object() ? findMember(answer, "categories") : nullptr;
    if (list == nullptr || !list->is_array()) throw FormatError(kBrokenExpenseCategoriesText);
    std::vector<std::string> names;
    names.reserve(list->size());
    for (const Json& item : *list) names.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    return names;
}

QCoro::Task<std::vector<std::string>> fetchExpenseCategories(ApiClient* api, std::string accessToken) {
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    const Json answer = co_await api->requestApiJson("GET", "/api/cash/expense-categories", std::move(options));
    co_return readExpenseCategoriesAnswer(answer);
}

}  // namespace nurv
