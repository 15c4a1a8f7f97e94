#pragma once
// The sign-in of the workspace: what the login button starts. The previous
// login is let go, the login runs as the shell's guarded action, the signed-in
// user is installed with preferences, point and quick actions, the status
// texts are written, and an online login of the next backend brings the local
// data up to date in the background. Everything only the shell holds comes
// in through SignInShell; the sync engine's steps through SignInSyncSteps.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"
#include "core/net/api_client.h"
#include "session/scope/point_scope.h"
#include "session/scope/session_shell_state.h"
#include "session/signin/legacy_login.h"
#include "session/signin/sync_device_registrar.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kNextOnlineApiText = "Сервер на связи, вход выполнен";
inline constexpr const char* kNextOnlineNotice =
    "Вход выполнен. Локальные разделы доступны, синхронизация продолжается в фоне";
inline constexpr const char* kNextOfflineApiText = "Вход выполнен без связи с сервером, по данным на компьютере";
inline constexpr const char* kNextOfflineNotice = "Вход выполнен локально, изменения будут сохранены в очередь";
inline constexpr const char* kPartnerApiText = "Кабинет партнёра доступен онлайн";
inline constexpr const char* kPartnerNotice = "Вход в кабинет партнёра выполнен";
inline constexpr const char* kLegacyOnlineApiText = "API доступен, вход выполнен онлайн";
inline constexpr const char* kLegacyLocalApiText = "Вход выполнен по локальному кэшу";
inline constexpr const char* kLegacyNoApiKeySuffix = ". API-ключ не найден: загрузка БД невозможна";
inline constexpr const char* kAccountOpenedNotice = "Аккаунт открыт, синхронизация данных продолжается в фоне";
inline constexpr const char* kBackgroundRetryNotice =
    "Локальные разделы доступны. Фоновая синхронизация будет повторена автоматически";
inline constexpr const char* kBrokenExpenseCategoriesText = "Сервер вернул повреждённый список категорий расходов";

// "Данные с сервера загружены, можно работать." (the number of rows goes
// to the log where the refresh ends).
std::string backgroundRefreshDoneNotice(int importedRows);

using SignInPointScope = PointScopeState<RentalPoint, EmployeeRecord>;

// The shell's fields of the sign-in that live as long as the shell.
struct SignInState {
    bool pullAfterLoginRunning = false;
    // The whole refresh after a login runs, up to its closing notice (the
    // catalogues after the pull included).
    bool refreshAfterLoginRunning = false;
    std::optional<Instant> lastSuccessfulSyncAt;
    std::string lastSyncErrorText;
    // The unfinished sale and repair prompts wait for the next frame.
    bool unfinishedPromptsScheduled = false;
    // The retry of a refresh asked for while one ran; cancelled with the shell.
    ScheduledCall refreshRetry;
};

// The sync engine's steps after a login; each may fail.
class SignInSyncSteps {
public:
    virtual ~SignInSyncSteps() = default;
    // Rows imported from the reference bootstrap.
    virtual QCoro::Task<int> importReferenceBootstrap() = 0;
    virtual QCoro::Task<void> pushOutboxEvents() = 0;
    virtual QCoro::Task<void> runPointScopeSnapshotIfRequired() = 0;
    virtual bool isAuthoritativeSnapshotDue() = 0;
    virtual QCoro::Task<void> runAuthoritativeSnapshotSync() = 0;
    virtual QCoro::Task<void> syncThenRefreshCashDrawer() = 0;
    virtual QCoro::Task<void> syncCatalogSearchLearning() = 0;
};

class SignInShell {
public:
    virtual ~SignInShell() = default;

    // --- state ---
    virtual SessionShellState& session() = 0;
    virtual SignInState& signInState() = 0;
    virtual BackendKind backend() = 0;
    virtual Clock& clock() = 0;
    virtual SignInSyncSteps& syncSteps() = 0;
    // The login window's fields.
    virtual std::string loginText() = 0;
    virtual std::string passwordText() = 0;
    virtual bool rememberLogin() = 0;

    // --- the previous login let go ---
    virtual void dropKeyboardFocus() = 0;
    // The client directory runtime detached, the client shadow refresh
    // stopped, the device state forgotten.
    virtual void releasePreviousLogin() = 0;
    // The cash data, report cache and analytics generations moved on, the
    // report cache marked stale.
    virtual void invalidateLoadGenerations() = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) = 0;

    // --- the login ---
    virtual QCoro::Task<ServerLoginResult> loginWithServer(std::string login, std::string password) = 0;
    virtual QCoro::Task<LegacyLoginResult> loginLegacyBackend(std::string login, std::string password) = 0;
    virtual void saveRememberedLogin(const std::string& login) = 0;
    virtual void forgetRememberedLogin() = 0;

    // --- the signed-in user installed ---
    virtual void resetWorkspaceOnSignOut() = 0;
    // The session user's id (trimmed) and employee text (trimmed, empty for none).
    virtual void setSessionUser(std::string userId, std::string employeeText) = 0;
    virtual void switchGuideLearner(const std::string& username) = 0;
    // The preference user bound, the user's workspace preferences loaded,
    // the per-user view state reset, the section made accessible and the
    // user's quick actions loaded.
    virtual QCoro::Task<void> loadUserWorkspace(std::string preferenceUserId) = 0;
    virtual void clearQuickActions() = 0;
    // The API status with its text; none keeps the text.
    virtual void setApiStatus(ApiConnectionStatus status, std::optional<std::string> text) = 0;
    virtual void resetHealthFailures() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual bool hasLegacyApiKey() = 0;
    virtual QCoro::Task<void> loadInitialWorkspaceLegacy() = 0;

    // --- the access and point ---
    // The cached points and employees of the query scope into the shell.
    virtual void loadCachedPointsAndEmployees() = 0;
    virtual QCoro::Task<void> refreshScopedUserAccess() = 0;
    virtual SignInPointScope pointScope() = 0;
    // The user preference "workspace.point.external_id"; "*" for all points.
    virtual std::string storedWorkspacePointKey() = 0;
    // Stores the point (or deletes the stored one for none) and makes it
    // the shell's current point, the old one its previous.
    virtual void selectSignedInPoint(std::optional<RentalPoint> point) = 0;
    // The operations journal's recent events and the pending count.
    virtual void loadJournalAndPendingCount() = 0;

    // --- the background refresh ---
    virtual QCoro::Task<void> ensureSyncDeviceRegistration(std::int64_t loginGeneration,
                                                           std::optional<std::string> pointExternalId) = 0;
    // The signed "expense_category" catalog applied; false without items.
    virtual QCoro::Task<bool> applySignedExpenseCategories() = 0;
    // The mark that the expense categories come from the signed catalog.
    virtual void markExpenseCategoriesSigned(bool fromSignedCatalog) = 0;
    virtual QCoro::Task<std::string> sharedAccessToken() = 0;
    virtual ApiClient& api() = 0;
    virtual void applyExpenseCategories(const std::vector<std::string>& names) = 0;
    virtual QCoro::Task<void> refreshCatalogCategories() = 0;
    // One signed catalog kind applied when the catalog engine has it.
    virtual QCoro::Task<void> applySignedCatalogAfterLogin(std::string kind) = 0;

    // --- start-up hooks of other subsystems ---
    virtual QCoro::Task<void> applyStoredDarkModePreference() = 0;
    virtual void scheduleAfterNextFrame(std::function<void()> step) = 0;
    virtual bool unfinishedSalePromptOpen() = 0;
    virtual QCoro::Task<void> promptUnfinishedShopSales() = 0;
    virtual QCoro::Task<void> promptUnfinishedRepairIssues() = 0;
    virtual bool ruleShadowEvaluationEnabled() = 0;
    virtual void restartRuleSidecarRefresh() = 0;
    virtual QCoro::Task<void> refreshSignedCommonSettings(std::int64_t loginGeneration, bool force) = 0;
    virtual bool payrollSectionSelected() = 0;
    virtual QCoro::Task<void> loadPayrollSectionData() = 0;
};

// The login button's sequence.
QCoro::Task<void> signInFromLoginWindow(SignInShell* shell);
// The guarded action; true after an online login of the next backend.
QCoro::Task<bool> runSignInAction(SignInShell* shell);
QCoro::Task<bool> applyLoginResult(SignInShell* shell);
QCoro::Task<void> loadSignedInWorkspaceLists(SignInShell* shell);
QCoro::Task<void> loadSignedInAccessAndPoint(SignInShell* shell);
// Runs in the background; ends quietly once the login is no longer current.
QCoro::Task<void> refreshAfterLogin(SignInShell* shell, std::int64_t loginGeneration);
QCoro::Task<void> refreshExpenseCategories(SignInShell* shell);

// GET "/api/cash/expense-categories": the answer's "categories" in text form.
QCoro::Task<std::vector<std::string>> fetchExpenseCategories(ApiClient* api, std::string accessToken);
std::vector<std::string> readExpenseCategoriesAnswer(const Json& answer);

// The point the signed-in user works at, none for all points or none in
// scope: the stored key, the employee's point or the device's point when in
// scope (letter case ignored), else the only point in scope; a point out of
// scope gives way to the first point in scope.
std::optional<RentalPoint> chooseSignedInPoint(const SignInPointScope& scope, const std::string& storedKey);

// Mounted, signed in and still the login of `loginGeneration`.
bool loginStillCurrent(const SessionShellState& session, std::int64_t loginGeneration);

}  // namespace nurv
