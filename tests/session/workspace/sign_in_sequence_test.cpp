// The sign-in of the workspace over a recording shell: the order of the
// steps for online, offline, partner and legacy logins, the background
// refresh with its stops (sign-out midway, a failing import, a refresh
// already running), the point choice, and the expense category request
// against the fake server.

#include "session/workspace/sign_in_sequence.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "../session_store_fixture.h"
#include "support/clock_drive.h"

#include <algorithm>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

RentalPoint signInSequencePoint(std::int64_t id, const std::string& name, const std::string& externalId) {
    return RentalPoint{id, name, externalId};
}

// Records every step it is asked for; the sync steps too.
class RecordingSignInShell final : public SignInShell, public SignInSyncSteps {
public:
    RecordingSignInShell(Clock& clock, ApiClient& api) : clock_(clock), api_(api) {}

    // Both interfaces append to this one list, so the order between shell steps and sync steps is
    // checked too. Arguments become part of the step text, which lets a single string comparison
    // cover the call and its values.
    std::vector<std::string> steps;
    SessionShellState state;
    SignInState signIn;
    BackendKind kind = BackendKind::next;
    ServerLoginResult login;
    LegacyLoginResult legacyLogin;
    bool remember = true;
    bool apiKey = true;
    std::optional<std::exception_ptr> loginFailure;
    std::optional<std::exception_ptr> importFailure;
    // While set, the import waits for it.
    std::optional<Completion<int>> importGate;
    bool signedCategories = true;
    // Steps that throw, by step name ("catalog-categories", "catalog menu").
    std::vector<std::string> failingSteps;
    SignInPointScope scope;
    // Handed out by storedWorkspacePointKey() as it stands, so a test can pick any spelling or
    // leave it empty.
    std::string storedKey;
    std::optional<RentalPoint> selected;
    std::vector<std::string> categories;
    std::function<void()> afterFrame;

    void step(std::string name) { steps.push_back(std::move(name)); }
    bool has(const std::string& name) const { return std::find(steps.begin(), steps.end(), name) != steps.end(); }
    std::vector<std::string> notices;

    SessionShellState& session() override { return state; }
    SignInState& signInState() override { return signIn; }
    BackendKind backend() override { return kind; }
    Clock& clock() override { return clock_; }
    // Returning the shell itself puts the sync steps into the same list as the sign-in steps.
    SignInSyncSteps& syncSteps() override { return *this; }
    std::string loginText() override { return "anna"; }
    std::string passwordText() override { return "pw"; }
    bool rememberLogin() override { return remember; }
    void dropKeyboardFocus() override { step("focus"); }
    void releasePreviousLogin() override { step("release"); }
    void invalidateLoadGenerations() override { step("generations"); }
    // An exception from the action ends here as a status notice, which is how the text of a failed
    // login reaches statusNotice. The action is taken by value, so the coroutine frame keeps the
    // callable alive across suspensions.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override {
        step("busy");
        try {
            co_await action();
        } catch (const std::exception& error) {
            state.showStatusNotice(error.what());
        }
    }
    QCoro::Task<ServerLoginResult> loginWithServer(std::string, std::string) override {
        step("login");
        // Thrown after the step is recorded, so "login" is present even when the login fails.
        if (loginFailure) std::rethrow_exception(*loginFailure);
        co_return login;
    }
    QCoro::Task<LegacyLoginResult> loginLegacyBackend(std::string, std::string) override {
        step("legacy-login");
        co_return legacyLogin;
    }
    void saveRememberedLogin(const std::string& name) override { step("remember " + name); }
    void forgetRememberedLogin() override { step("forget"); }
    void resetWorkspaceOnSignOut() override { step("reset"); }
    void setSessionUser(std::string id, std::string employee) override { step("user " + id + "/" + employee); }
    void switchGuideLearner(const std::string& name) override { step("learner " + name); }
    QCoro::Task<void> loadUserWorkspace(std::string id) override {
        step("workspace " + id);
        co_return;
    }
    void clearQuickActions() override { step("no-quick-actions"); }
    // A missing text is written as "-", which keeps it apart from an empty one.
    void setApiStatus(ApiConnectionStatus status, std::optional<std::string> text) override {
        step("api " + std::string(enumValueName(status)) + " " + text.value_or("-"));
    }
    void resetHealthFailures() override { step("health-reset"); }
    QCoro::Task<void> reloadWorkspaceData() override {
        step("reload");
        co_return;
    }
    bool hasLegacyApiKey() override { return apiKey; }
    QCoro::Task<void> loadInitialWorkspaceLegacy() override {
        step("legacy-load");
        co_return;
    }
    void loadCachedPointsAndEmployees() override { step("points"); }
    QCoro::Task<void> refreshScopedUserAccess() override {
        step("access");
        co_return;
    }
    // Built anew on each call from the current login record and the last selected point, so the
    // choice made after the import sees what the sign-in has already set. Points and accessible
    // ids stay as the test gave them.
    SignInPointScope pointScope() override {
        SignInPointScope copy = scope;
        copy.login = state.loginRecord;
        copy.selectedPoint = selected;
        return copy;
    }
    std::string storedWorkspacePointKey() override { return storedKey; }
    // The choice is kept as well as recorded, because pointScope() feeds it back on the next call.
    // An empty choice is written as "select -".
    void selectSignedInPoint(std::optional<RentalPoint> chosen) override {
        step("select " + (chosen ? chosen->name : std::string("-")));
        selected = std::move(chosen);
    }
    void loadJournalAndPendingCount() override { step("journal"); }
    QCoro::Task<void> ensureSyncDeviceRegistration(std::int64_t generation,
                                                   std::optional<std::string> pointId) override {
        step("register " + std::to_string(generation) + " " + pointId.value_or("-"));
        // Runs after the step is recorded, so a test can find the failed attempt in the list and
        // look at what follows it.
        failIfAsked("register");
        co_return;
    }
    // The answer decides the source of the categories: with true the list goes on to
    // "signed-mark", with false to "token" and the request to the fake server.
    QCoro::Task<bool> applySignedExpenseCategories() override {
        step("signed-expense");
        co_return signedCategories;
    }
    void markExpenseCategoriesSigned(bool value) override { step(value ? "signed-mark" : "unsigned-mark"); }
    QCoro::Task<std::string> sharedAccessToken() override {
        step("token");
        co_return std::string("access-1");
    }
    ApiClient& api() override { return api_; }
    void applyExpenseCategories(const std::vector<std::string>& names) override {
        step("categories");
        categories = names;
    }
    QCoro::Task<void> refreshCatalogCategories() override {
        step("catalog-categories");
        failIfAsked("catalog-categories");
        co_return;
    }
    QCoro::Task<void> applySignedCatalogAfterLogin(std::string kind) override {
        step("catalog " + kind);
        // Adds an extra step when a catalogue is applied while the refresh flag is down. The exact
        // step lists would then no longer match, so the flag has to cover the catalogue steps as
        // well.
        if (!signIn.refreshAfterLoginRunning) step("catalog outside the refresh");
        failIfAsked("catalog " + kind);
        co_return;
    }
    // The thrown text starts with the step name, as in "catalog menu offline", so a log line can
    // be traced to the step that failed.
    void failIfAsked(const std::string& name) const {
        if (std::find(failingSteps.begin(), failingSteps.end(), name) != failingSteps.end())
            throw StateError(name + " offline");
    }
    QCoro::Task<void> applyStoredDarkModePreference() override {
        step("theme");
        co_return;
    }
    // The callback is only stored. The prompts stay out of the step list until a test calls
    // afterFrame itself.
    void scheduleAfterNextFrame(std::function<void()> next) override {
        step("after-frame");
        afterFrame = std::move(next);
    }
    bool unfinishedSalePromptOpen() override { return false; }
    QCoro::Task<void> promptUnfinishedShopSales() override {
        step("sales-prompt");
        co_return;
    }
    QCoro::Task<void> promptUnfinishedRepairIssues() override {
        step("repairs-prompt");
        co_return;
    }
    bool ruleShadowEvaluationEnabled() override { return true; }
    void restartRuleSidecarRefresh() override { step("rules"); }
    QCoro::Task<void> refreshSignedCommonSettings(std::int64_t generation, bool force) override {
        step("settings " + std::to_string(generation) + (force ? " force" : ""));
        co_return;
    }
    // With the payroll section not selected its loading is not expected, and
    // loadPayrollSectionData() records nothing.
    bool payrollSectionSelected() override { return false; }
    QCoro::Task<void> loadPayrollSectionData() override { co_return; }

    // --- sync ---
    QCoro::Task<int> importReferenceBootstrap() override {
        step("import");
        // A failure wins over the gate, and the gate over the default of 42 rows, which the online
        // test finds again in the notice and the log.
        if (importFailure) std::rethrow_exception(*importFailure);
        if (importGate) co_return co_await *importGate;
        co_return 42;
    }
    QCoro::Task<void> pushOutboxEvents() override {
        step("push");
        co_return;
    }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override {
        step("scope-snapshot");
        co_return;
    }
    // Due on each call, so "snapshot" belongs to a refresh that runs through.
    bool isAuthoritativeSnapshotDue() override { return true; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override {
        step("snapshot");
        co_return;
    }
    QCoro::Task<void> syncThenRefreshCashDrawer() override {
        step("pull");
        co_return;
    }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        step("learning");
        // Fails in each run, so a refresh that gets as far as "reload" after "learning" shows that
        // this failure is logged and passed over.
        throw StateError("learning offline");
    }

private:
    Clock& clock_;
    ApiClient& api_;
};

// The id carries spaces on both sides on purpose: the expected step "user 17/9" holds only if the
// sign-in trims " 17 " before passing it on.
SessionUser userWithRole(const std::string& role) {
    SessionUser u;
    u.id = " 17 ";
    u.login = "anna";
    u.role = role;
    u.employeeNumber = 9;
    u.active = true;
    return u;
}

// The result includes the named step itself. If the step is missing the search ends at the end of
// the list and the result is empty, so callers check the size or compare the whole list.
std::vector<std::string> after(const std::vector<std::string>& steps, const std::string& first) {
    auto at = std::find(steps.begin(), steps.end(), first);
    return std::vector<std::string>(at, steps.end());
}

class SignInSequenceTest : public ServerSessionTest {
protected:
    void SetUp() override {
        // The base set-up comes first because fresh() dereferences api and passes on the clock.
        ServerSessionTest::SetUp();
        fresh();
    }
    // A new shell with an admin's online login at two points.
    void fresh() {
        log.clear();
        // The old shell is destroyed here, so no task that still uses it may be pending. signIn()
        // turns the loop until it is quiet before it returns.
        shell = std::make_unique<RecordingSignInShell>(clock, *api);
        shell->login.user = userWithRole("admin");
        // The first point is spelled "PT-A" while the scope and the stored key say "pt-a".
        // Selecting it therefore needs a comparison without case, and "register 1 PT-A" shows that
        // the point's own spelling is passed on.
        shell->scope.points = {signInSequencePoint(1, "Вокзал", "PT-A"), signInSequencePoint(2, "Парк", "pt-b")};
        shell->scope.accessiblePointIds = {"pt-a", "pt-b"};
        shell->storedKey = "pt-a";
        shell->state.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
    }
    void signIn() {
        // Settling covers only the sign-in task. The background refresh is not awaited by it, so
        // the loop is turned further to let that work finish too.
        StartedTask<void> task(signInFromLoginWindow(shell.get()));
        settle(task);
        turnUntilQuiet();
    }
    // Derived with the same conversion the sign-in uses, so the tests do not fix how a session
    // user's id becomes a record id.
    std::string loginRecordId() const { return std::to_string(loginRecordFromSessionUser(userWithRole("admin")).id); }

    std::unique_ptr<RecordingSignInShell> shell;
    std::vector<std::string> log;
};

TEST_F(SignInSequenceTest, AnOnlineLoginInstallsTheUserThenBringsTheDataUpToDateInTheBackground) {
    // Without remembering, the list must hold "forget" where a remembered login would give
    // "remember anna".
    shell->remember = false;
    signIn();
    // The whole order is fixed, not just the presence of steps. "points", "access" and the
    // selection come twice: once from the data already stored, then again after the import, since
    // that may have changed points and access. Registration follows the second selection because
    // it takes the chosen point.
    const std::vector<std::string> expected = {
        "focus",
        "release",
        "generations",
        "busy",
        "login",
        "forget",
        "reset",
        "user 17/9",
        "learner anna",
        "workspace " + loginRecordId(),
        std::string("api online ") + kNextOnlineApiText,
        "health-reset",
        "points",
        "access",
        "select Вокзал",
        "journal",
        "theme",
        // the background refresh, not awaited
        "import",
        "points",
        "access",
        "select Вокзал",
        "register 1 PT-A",
        // the forced signed settings refresh once the device is registered
        "settings 1 force",
        "push",
        "scope-snapshot",
        "snapshot",
        "pull",
        "learning",
        "reload",
        "unsigned-mark",
        "signed-expense",
        "signed-mark",
        "catalog-categories",
        "catalog menu",
        "catalog payment_method",
        "catalog status",
        "catalog kassa",
        "after-frame",
        "rules",
    };
    EXPECT_EQ(shell->steps, expected);
    EXPECT_EQ(shell->state.statusNotice, backgroundRefreshDoneNotice(42));
    EXPECT_EQ(shell->state.statusNotice, "Данные с сервера загружены, можно работать.");
    // The test clock does not move during the sign-in, so the sync time can be compared for
    // equality.
    EXPECT_EQ(shell->signIn.lastSuccessfulSyncAt, std::optional<Instant>(clock.now()));
    EXPECT_FALSE(shell->signIn.pullAfterLoginRunning);
    EXPECT_FALSE(shell->signIn.refreshAfterLoginRunning);
    // The order of the lines matters: the learning failure comes first, and the row count is
    // logged although that step failed.
    EXPECT_EQ(log, (std::vector<std::string>{"catalog_learning after_login skipped: learning offline",
                                             "refresh after login imported rows=42"}));

    // The prompts after the next frame: sales, then repairs.
    ASSERT_TRUE(shell->afterFrame);
    // Running the stored callback by hand stands for the next frame. The scheduled flag must be
    // down afterwards.
    shell->afterFrame();
    EXPECT_EQ(after(shell->steps, "sales-prompt"), (std::vector<std::string>{"sales-prompt", "repairs-prompt"}));
    EXPECT_FALSE(shell->signIn.unfinishedPromptsScheduled);
}

TEST_F(SignInSequenceTest, OfflinePartnerAndFailedLoginsStartNoBackgroundRefresh) {
    // Each case names steps that must and must not occur, without fixing the order, since the
    // three paths share few steps.
    struct Case {
        const char* name;
        std::string role;
        bool online;
        bool fails;
        std::string notice;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The offline case expects "settings 1 force" although no device is registered, so here the
    // forced refresh does not wait for a registration. The partner case expects neither points nor
    // prompts, and the failed login must stop before "reset".
    const std::vector<Case> cases = {
        {"offline",
         "admin",
         false,
         false,
         kNextOfflineNotice,
         {std::string("api offline ") + kNextOfflineApiText, "reload", "rules", "settings 1 force"},
         {"import", "register 1 PT-A"}},
        {"partner",
         " Partner ",
         true,
         false,
         kPartnerNotice,
         {"no-quick-actions", std::string("api online ") + kPartnerApiText, "theme"},
         {"import", "reload", "rules", "after-frame", "points"}},
        {"failure", "admin", true, true, "Неверный логин или пароль", {"login"}, {"import", "reset", "theme", "rules"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The partner role is given as " Partner ", so it has to be recognised despite the spaces
        // and the capital letter.
        shell->login.user = userWithRole(c.role);
        shell->login.online = c.online;
        if (c.fails) shell->loginFailure = std::make_exception_ptr(StateError("Неверный логин или пароль"));
        signIn();
        EXPECT_EQ(shell->state.statusNotice, c.notice);
        for (const std::string& s : c.present) EXPECT_TRUE(shell->has(s)) << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(shell->has(s)) << s;
        // Offline and partner logins do install a record; only the failed one leaves the session
        // signed out.
        EXPECT_EQ(shell->state.loginRecord.has_value(), !c.fails);
    }
}

// The forced refresh of the signed settings waits for the device
// registration, which the signed settings need; a failed registration still
// lets it run once, the rest of the background refresh stops.
TEST_F(SignInSequenceTest, TheSignedSettingsRefreshStartsOnceAfterTheDeviceRegistration) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        fresh();
        // Only the registration throws. Its step is recorded beforehand, so the tail below starts
        // at the same place in both runs.
        if (fails) shell->failingSteps = {"register"};
        signIn();
        const std::vector<std::string> tail = after(shell->steps, "register 1 PT-A");
        // Stops the test before tail[1] would read past the end.
        ASSERT_GE(tail.size(), 2u);
        EXPECT_EQ(tail[1], "settings 1 force");
        // Guards against a second start, for instance one from the success path and one from the
        // failure path.
        EXPECT_EQ(std::count(shell->steps.begin(), shell->steps.end(), "settings 1 force"), 1);
        // "push" is the next sync step after the registration, so its absence shows that a failed
        // registration ended the rest.
        EXPECT_EQ(shell->has("push"), !fails);
    }
}

TEST_F(SignInSequenceTest, SigningOutDuringTheImportStopsTheRefreshBeforeRegistration) {
    // An unset completion holds the import open, which gives the test a point in the middle of the
    // refresh to sign out at.
    shell->importGate = Completion<int>();
    StartedTask<void> task(signInFromLoginWindow(shell.get()));
    // The sign-in task finishes although the import is still waiting, which shows that the refresh
    // runs apart from it.
    settle(task);
    ASSERT_TRUE(shell->has("import"));
    EXPECT_TRUE(shell->signIn.pullAfterLoginRunning);
    EXPECT_TRUE(shell->signIn.refreshAfterLoginRunning);
    // Counting notices catches one that is shown again with the same text, which comparing
    // statusNotice would miss.
    const std::int64_t notices = shell->state.statusNoticeCounter;
    const std::size_t stepsBefore = shell->steps.size();

    // Sign-out: the login record goes and the generation moves on.
    shell->state.loginRecord.reset();
    ++shell->state.loginGeneration;
    // The import succeeds with 5 rows, but the login it belonged to is gone, so the result must
    // lead to no further step and no notice.
    shell->importGate->setValue(5);
    turnUntilQuiet();

    EXPECT_EQ(shell->steps.size(), stepsBefore) << "nothing after the import";
    // Both flags have to drop on the early stop too. A flag left up would make a later refresh
    // take this one for still running and put itself off.
    EXPECT_FALSE(shell->signIn.pullAfterLoginRunning);
    EXPECT_FALSE(shell->signIn.refreshAfterLoginRunning);
    EXPECT_EQ(shell->state.statusNoticeCounter, notices);
}

TEST_F(SignInSequenceTest, AFailedImportStillReloadsAndRefreshesTheCategories) {
    shell->importFailure = std::make_exception_ptr(StateError("Сервер недоступен"));
    // Without the signed list the categories come from the HTTP route set up below.
    shell->signedCategories = false;
    // The number 7 among the names checks that an element that is not a string is taken as the
    // text "7".
    server.route("GET", "/api/cash/expense-categories",
                 FakeResponse::json(200, Json{{"categories", Json::array({"Аренда", 7})}}));
    signIn();
    // The answer comes over the fake server, so quiet turning alone is not enough. The wait is for
    // "catalog kassa", the last step of the refresh.
    ASSERT_TRUE(spinUntil([this] { return shell->has("catalog kassa"); }));
    // The steps of the background refresh, without those of the sign-in
    // that ran while the category request was on its way.
    std::vector<std::string> tail = after(shell->steps, "import");
    // Where these steps land depends on when the answer arrives, so they are removed before the
    // exact comparison.
    std::erase_if(tail,
                  [](const std::string& s) { return s == "after-frame" || s == "rules" || s.starts_with("settings"); });
    // After the failed import the list goes straight to "reload": no second selection,
    // registration or push. "signed-mark" is missing because the signed list was not applied.
    const std::vector<std::string> expected = {"import",
                                               "reload",
                                               "unsigned-mark",
                                               "signed-expense",
                                               "token",
                                               "categories",
                                               "catalog-categories",
                                               "catalog menu",
                                               "catalog payment_method",
                                               "catalog status",
                                               "catalog kassa"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(shell->categories, (std::vector<std::string>{"Аренда", "7"}));
    ASSERT_EQ(server.requestCount("/api/cash/expense-categories"), 1u);
    // The token step returned "access-1", and the request must carry exactly that one.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer access-1");
    EXPECT_EQ(shell->state.statusNotice, kBackgroundRetryNotice);
    // A failed import must not count as a sync: the time stays empty and the error text is kept
    // instead.
    EXPECT_FALSE(shell->signIn.lastSuccessfulSyncAt.has_value());
    EXPECT_FALSE(shell->signIn.lastSyncErrorText.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "next:pull_after_login error=Сервер недоступен");
}

// Whichever category or catalogue step fails, the steps after it still run
// and the failure is logged.
TEST_F(SignInSequenceTest, AFailingListRefreshDoesNotSkipTheSignedCatalogues) {
    // The logged texts are beginnings of lines, because what follows them is the error's own text.
    struct Case {
        const char* name;
        int expenseStatus;
        std::vector<std::string> failing;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"expense endpoint", 500, {}, {"expense_categories refresh skipped: "}},
        {"category refresh", 200, {"catalog-categories"}, {"catalog_categories refresh skipped: catalog-categories"}},
        {"both and one catalogue",
         500,
         {"catalog-categories", "catalog menu"},
         {"expense_categories refresh skipped: ", "catalog_categories refresh skipped: catalog-categories",
          "catalog menu refresh skipped: catalog menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The server outlives the shells, so requests of the previous case are dropped here.
        server.clearRequests();
        shell->signedCategories = false;
        shell->failingSteps = c.failing;
        server.route("GET", "/api/cash/expense-categories",
                     c.expenseStatus == 200 ? FakeResponse::json(200, Json{{"categories", Json::array({"Аренда"})}})
                                            : FakeResponse::json(c.expenseStatus, Json{{"detail", "boom"}}));
        signIn();
        ASSERT_TRUE(spinUntil([this] { return shell->has("catalog kassa"); }));
        for (const char* kind : {"catalog-categories", "catalog menu", "catalog payment_method", "catalog status"})
            EXPECT_TRUE(shell->has(kind)) << kind;
        // In the last case three failures happen in one run, and each must leave its own line.
        for (const std::string& line : c.logged) {
            const bool found =
                std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(line); });
            EXPECT_TRUE(found) << line;
        }
    }
}

TEST_F(SignInSequenceTest, ARefreshAlreadyRunningIsTriedAgainFiveSecondsLater) {
    // An offline login leaves a valid session and generation without starting a background
    // refresh, so the only refresh in this test is the one started below.
    shell->login.online = false;
    signIn();
    shell->steps.clear();
    // Set by hand to play a refresh that is already under way.
    shell->signIn.pullAfterLoginRunning = true;
    StartedTask<void> waiting(refreshAfterLogin(shell.get(), shell->state.loginGeneration));
    // The call returns at once instead of waiting for the other refresh; the retry hangs on the
    // clock.
    ASSERT_TRUE(waiting.done());
    EXPECT_TRUE(shell->steps.empty());
    // 4900 ms is still short of the delay, and the 100 ms below complete exactly 5000 ms.
    clock.advance(4900ms);
    EXPECT_TRUE(shell->steps.empty());
    // The flag drops before the time is up, so the retry finds nothing running and begins with
    // "import".
    shell->signIn.pullAfterLoginRunning = false;
    clock.advance(100ms);
    ASSERT_TRUE(spinUntil([this] { return shell->has("catalog kassa"); }));
    EXPECT_EQ(shell->steps.front(), "import");
}

TEST_F(SignInSequenceTest, TheLegacyLoginLoadsTheDataOnlyWithAnApiKey) {
    // Loading needs both an online login and a key. Online without a key still signs in, but the
    // notice gains a second sentence; the local login loads nothing even with a key.
    struct Case {
        bool online;
        bool apiKey;
        std::string notice;
        bool loads;
    };
    const std::vector<Case> cases = {
        {true, true, "Вход выполнен", true},
        {true, false, "Вход выполнен. API-ключ не найден: загрузка БД невозможна", false},
        {false, true, "Вход выполнен локально", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        fresh();
        shell->kind = BackendKind::legacy;
        shell->apiKey = c.apiKey;
        shell->legacyLogin.online = c.online;
        // This is the message the backend returns. In the case without a key the expected notice
        // is longer, so the rest is added by the sign-in.
        shell->legacyLogin.message = c.online ? "Вход выполнен" : "Вход выполнен локально";
        shell->legacyLogin.record.id = 5;
        shell->legacyLogin.record.login = "anna";
        shell->legacyLogin.record.role = "admin";
        signIn();
        EXPECT_EQ(shell->state.statusNotice, c.notice);
        EXPECT_EQ(shell->has("legacy-load"), c.loads);
        // The record comes ready from the legacy backend, so its id 5 is used directly, whether or
        // not data is loaded.
        EXPECT_TRUE(shell->has("workspace 5"));
        EXPECT_TRUE(shell->has(c.online ? std::string("api online ") + kLegacyOnlineApiText
                                        : std::string("api offline ") + kLegacyLocalApiText));
        EXPECT_FALSE(shell->has("import"));
        EXPECT_FALSE(shell->has("after-frame")) << "the prompts belong to the next backend";
    }
}

TEST(ChooseSignedInPointTest, TakesTheFirstCandidateInScopeIgnoringCase) {
    struct Case {
        const char* name;
        std::string role;
        bool deviceAll;
        std::set<std::string> accessible;
        std::string storedKey;
        std::string devicePoint;
        std::optional<std::int64_t> expected;
    };
    // The candidates are tried in order: stored key, the employee's own point, the device point,
    // then the first in scope. With {"pt-a", "pt-c"} and key "pt-b" the key is outside, so own
    // point 3 wins. With {"pt-a", "pt-b"} and no key, own point "pt-c" is outside and point 1 is
    // taken. "*" gives no single point only to the admin with access to all points.
    const std::vector<Case> cases = {
        {"stored key, other case", "employee", false, {"pt-a", "pt-b"}, " pt-B ", "", 2},
        {"stored key outside: own point", "employee", false, {"pt-a", "pt-c"}, "pt-b", "", 3},
        {"device point", "employee", false, {"pt-a", "pt-b"}, "pt-x", "PT-A", 1},
        {"single point in scope", "employee", false, {"pt-b"}, "", "", 2},
        {"two points, no candidate: first in scope", "employee", false, {"pt-a", "pt-b"}, "", "", 1},
        {"all points for an all-points admin", "admin", true, {}, "*", "", std::nullopt},
        {"star without all-points access", "employee", false, {"pt-b"}, "*", "", 2},
        {"empty scope", "employee", false, {}, "pt-a", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInPointScope scope;
        scope.login = LoginRecord{};
        scope.login->role = c.role;
        scope.login->employeeId = 9;
        scope.points = {signInSequencePoint(1, "Вокзал", "pt-a"), signInSequencePoint(2, "Парк", "PT-B"),
                        signInSequencePoint(3, "Центр", "pt-c")};
        // Employee 9 matches the login's employeeId and belongs to point 3, so "pt-c" is a
        // candidate in each case but counts only where the scope holds it.
        EmployeeRecord own;
        own.id = 9;
        own.point_id = 3;
        scope.employees = {own};
        scope.accessiblePointIds = c.accessible;
        scope.device.bound = true;
        scope.device.scopeAll = c.deviceAll;
        scope.device.devicePointId = c.devicePoint;
        const std::optional<RentalPoint> chosen = chooseSignedInPoint(scope, c.storedKey);
        // Only ids are compared. An empty result covers two outcomes, all points and no point in
        // scope.
        EXPECT_EQ(chosen ? std::optional<std::int64_t>(chosen->id) : std::nullopt, c.expected);
    }
}

TEST(ExpenseCategoriesAnswerTest, NeedsAListAndTakesEachElementAsText) {
    EXPECT_EQ(readExpenseCategoriesAnswer(Json{{"categories", Json::array({"Хоз", 3, true})}}),
              (std::vector<std::string>{"Хоз", "3", "true"}));
    // The list is missing, a string, or null, or the answer itself is an array. Each must fail
    // with the same text and not pass as an empty list.
    for (const Json& broken :
         {Json::object(), Json{{"categories", "Хоз"}}, Json::array(), Json{{"categories", nullptr}}}) {
        try {
            readExpenseCategoriesAnswer(broken);
            // Reached only if the reader accepted the broken answer; the dump tells which one it
            // was.
            ADD_FAILURE() << broken.dump();
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), kBrokenExpenseCategoriesText);
        }
    }
}

}  // namespace
}  // namespace nurv::testing
