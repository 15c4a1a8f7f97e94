#pragma once
// The shell's side of sign-in and sign-out: the sign-in sequence's steps
// over the shell's state and service set, the sync engine's steps after a
// login over the sync bindings, and the sign-out's steps. Services of
// subsystems not in this build (unfinished sale prompts, the rule runtime,
// payroll, the guided tours) are hooks that do nothing while empty.

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/base/value_notifier.h"
#include "session/authority/sign_out.h"
#include "session/signin/session_calls.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/shell_signed_settings.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace nurv {

class AppShellServices;
class AppShellState;
class ShellSyncBindings;
class UiPreferenceStore;

// Shown on the login form while a login waits for the start-up check of the
// local database (seconds on a large file, longer while an index is repaired).
inline constexpr const char* kDatabaseCheckWaitNotice =
    "Проверяем базу данных на этом компьютере… Вход продолжится сам.";

class ShellSignIn final : public SignInShell, private SignInSyncSteps {
public:
    ShellSignIn(AppShellState& shell, AppShellServices& services, ShellSyncBindings& sync);
    ShellSignIn(const ShellSignIn&) = delete;
    ShellSignIn& operator=(const ShellSignIn&) = delete;

    // --- hooks ---
    // The UI preference store and the theme choice of the process; none: the
    // preferences and the theme stay as they are.
    UiPreferenceStore* preferences = nullptr;
    ValueNotifier<AppThemeChoice>* themeChoice = nullptr;
    // The running interface scale the settings screen changes; none: the
    // scale is not offered there.
    ValueNotifier<double>* uiScale = nullptr;
    // The signed common and windows settings; none: nothing signed applies.
    SignedWorkspaceSettings* signedSettings = nullptr;
    // The sync engine's steps after a login; none: the shell's own.
    SignInSyncSteps* syncOverride = nullptr;
    std::function<void()> dropFocus;
    std::function<void(const std::string&)> setLearner;
    // Runs the step after the view's next frame; none: on the next turn of
    // the event loop.
    std::function<void(std::function<void()>)> afterNextFrame;
    // The legacy backend's first data load (runs inside the guarded action).
    std::function<QCoro::Task<void>()> initialLegacyLoad;
    // After a sign-in's first frame: the check of shop sales saved but not
    // acknowledged, and whether its dialog is open; none: no check.
    std::function<QCoro::Task<void>()> unfinishedShopSales;
    std::function<bool()> shopSaleRecoveryOpen;
    // Then the check of repair issues stored but not acknowledged; none: no
    // check.
    std::function<QCoro::Task<void>()> unfinishedRepairIssues;
    // The payroll section's data load after a login on the payroll section.
    std::function<QCoro::Task<void>()> payrollSectionLoad;
    // The leave confirmation of the registered leave guards; none: leave.
    std::function<QCoro::Task<bool>()> confirmLeave;
    // The sign-out step of remote support; none: nothing to wind down.
    std::function<QCoro::Task<void>()> signOutRemoteCleanup;
    // At sign-out: forgets the register operations remembered as paid on a
    // card terminal outside the register; none: nothing remembered.
    std::function<void()> clearExternalCardOperations;
    // The start-up check of the entity cache, which runs beside the login
    // window: a login's exchange with the server runs during it, its writes
    // (the stored session) and the workspace, which reads the cache, wait
    // for its end; a refused check fails the login with its refusal. Done
    // from the start when nothing is checked.
    Completion<void> entityCacheChecked = checkedCompletion();

    // The login window's button.
    QCoro::Task<void> signIn();
    // Sign-out back to the login window.
    QCoro::Task<void> signOut(bool force = false);
    SignOutShell signOutShell();

    // --- SignInShell ---
    SessionShellState& session() override;
    SignInState& signInState() override;
    BackendKind backend() override;
    Clock& clock() override;
    SignInSyncSteps& syncSteps() override;
    std::string loginText() override;
    std::string passwordText() override;
    bool rememberLogin() override;
    void dropKeyboardFocus() override;
    void releasePreviousLogin() override;
    void invalidateLoadGenerations() override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override;
    QCoro::Task<ServerLoginResult> loginWithServer(std::string login, std::string password) override;
    QCoro::Task<LegacyLoginResult> loginLegacyBackend(std::string login, std::string password) override;
    void saveRememberedLogin(const std::string& login) override;
    void forgetRememberedLogin() override;
    void resetWorkspaceOnSignOut() override;
    void setSessionUser(std::string userId, std::string employeeText) override;
    void switchGuideLearner(const std::string& username) override;
    QCoro::Task<void> loadUserWorkspace(std::string preferenceUserId) override;
    void clearQuickActions() override;
    void setApiStatus(ApiConnectionStatus status, std::optional<std::string> text) override;
    void resetHealthFailures() override;
    QCoro::Task<void> reloadWorkspaceData() override;
    bool hasLegacyApiKey() override;
    QCoro::Task<void> loadInitialWorkspaceLegacy() override;
    void loadCachedPointsAndEmployees() override;
    QCoro::Task<void> refreshScopedUserAccess() override;
    SignInPointScope pointScope() override;
    std::string storedWorkspacePointKey() override;
    void selectSignedInPoint(std::optional<RentalPoint> point) override;
    void loadJournalAndPendingCount() override;
    QCoro::Task<void> ensureSyncDeviceRegistration(std::int64_t loginGeneration,
                                                   std::optional<std::string> pointExternalId) override;
    QCoro::Task<bool> applySignedExpenseCategories() override;
    void markExpenseCategoriesSigned(bool fromSignedCatalog) override;
    QCoro::Task<std::string> sharedAccessToken() override;
    ApiClient& api() override;
    void applyExpenseCategories(const std::vector<std::string>& names) override;
    QCoro::Task<void> refreshCatalogCategories() override;
    // The category lists from the local cache alone; the list refreshes call
    // it, since they must not leave a request running past the shell.
    void loadLocalCatalogCategories();
    QCoro::Task<void> applySignedCatalogAfterLogin(std::string kind) override;
    QCoro::Task<void> applyStoredDarkModePreference() override;
    void scheduleAfterNextFrame(std::function<void()> step) override;
    bool unfinishedSalePromptOpen() override;
    QCoro::Task<void> promptUnfinishedShopSales() override;
    QCoro::Task<void> promptUnfinishedRepairIssues() override;
    bool ruleShadowEvaluationEnabled() override;
    void restartRuleSidecarRefresh() override;
    QCoro::Task<void> refreshSignedCommonSettings(std::int64_t loginGeneration, bool force) override;
    bool payrollSectionSelected() override;
    QCoro::Task<void> loadPayrollSectionData() override;

private:
    // Awaits the start-up check, saying so on the login form while it runs.
    QCoro::Task<void> awaitEntityCacheCheck();
    // Called inside the handler of a login's refusal: rethrows it as it is,
    // or as the text a person reads (loginFailureTextForPerson) with the
    // original text logged.
    [[noreturn]] void rethrowLoginFailureForPerson(const StateError& error);

    static Completion<void> checkedCompletion() {
        Completion<void> done;
        done.setValue();
        return done;
    }

    // --- SignInSyncSteps: the shell's own, over the sync bindings ---
    QCoro::Task<int> importReferenceBootstrap() override;
    QCoro::Task<void> pushOutboxEvents() override;
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override;
    bool isAuthoritativeSnapshotDue() override;
    QCoro::Task<void> runAuthoritativeSnapshotSync() override;
    QCoro::Task<void> syncThenRefreshCashDrawer() override;
    QCoro::Task<void> syncCatalogSearchLearning() override;

    AppShellState& shell_;
    AppShellServices& services_;
    ShellSyncBindings& sync_;
    std::unique_ptr<SharedAccessTokenRequest> tokens_;
    SignedSettingsRefreshMarks signedRefresh_;
};

}  // namespace nurv
