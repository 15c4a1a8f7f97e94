#include "shell/state/startup_bootstrap.h"

#include "session/signin/legacy_login.h"
#include "shell/search/catalog_search_learning_store.h"
#include "shell/state/app_shell_state.h"
#include "sync/legacy/legacy_operation_queue.h"

#include "shell_fixture.h"
#include "support/sqlite3_cli.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

QCoro::Task<std::optional<std::string>> rememberedAs(std::optional<std::string> login) { co_return login; }
QCoro::Task<void> reloadDone() { co_return; }
QCoro::Task<void> reloadFails() {
    throw StateError("Кэш недоступен");
    co_return;
}
QCoro::Task<Json> answerWith(Json answer) { co_return answer; }
QCoro::Task<Json> answerFailure() {
    throw std::runtime_error("connection refused");
    co_return Json();
}

}  // namespace

class StartupBootstrapTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        learning = std::make_unique<CatalogSearchLearningStore>(*database, *api, *sessions, clock);
        shell = std::make_unique<AppShellState>(clock);
        shell->session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        steps.database = database.get();
        steps.catalogLearning = learning.get();
        shell->reloadSteps.refreshUsersLazily = [this]() {
            steps_.push_back("reload");
            return reloadDone();
        };
    }
    void TearDown() override {
        shell.reset();
        learning.reset();
        ShellTest::TearDown();
    }
    void bootstrap() { settle(runStartupBootstrap(shell.get(), steps)); }

    std::unique_ptr<CatalogSearchLearningStore> learning;
    std::unique_ptr<AppShellState> shell;
    StartupBootstrapSteps steps;
    std::vector<std::string> log;
    std::vector<std::string> steps_;
};

TEST_F(StartupBootstrapTest, FirstStartWithNothingStored) {
    bootstrap();
    EXPECT_TRUE(shell->databaseReady);
    EXPECT_EQ(shell->workspace.expenseCategories, defaultExpenseCategories());
    EXPECT_TRUE(shell->loginInput.empty());
    EXPECT_FALSE(shell->loginRemembered);
    EXPECT_EQ(shell->statusMessage(), kEnterLoginNotice);
    EXPECT_EQ(steps_, (std::vector<std::string>{"reload"}));
    EXPECT_EQ(log, (std::vector<std::string>{"initialize login_ready=false hasApiKey=false"}));
    EXPECT_FALSE(shell->busy);
    // The legacy device id is on disk under "device_id".
    ASSERT_TRUE(database->filePath().has_value());
    const std::vector<std::string> rows =
        sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = 'device_id'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front(), shell->legacyDeviceId);
    EXPECT_TRUE(shell->legacyDeviceId.starts_with("vantle-"));
}

TEST_F(StartupBootstrapTest, RememberedLoginAndStoredValues) {
    putMeta(std::string("ui.") + kExpenseCategoriesPreference, R"(["Аренда", " Хоз ", "", 5])");
    putMeta(kLegacyDeviceIdKey, "vantle-1-abcdef12");
    steps.apiKey = "key-1";
    steps.loadRememberedLogin = []() { return rememberedAs("anna"); };
    shell->passwordInput = "typed";
    bootstrap();
    // The stored list passes the category rule: the defaults first, the
    // stored хоз folded into "Хоз", the number by its text form.
    EXPECT_EQ(shell->workspace.expenseCategories,
              (std::vector<std::string>{"Расходы", "Аванс", "Аренда места", "Реклама", "Хоз", "Ремонт", "Велосипед",
                                        "Закупка", "Прочее", "Аренда", "5"}));
    EXPECT_EQ(shell->legacyDeviceId, "vantle-1-abcdef12");
    EXPECT_EQ(shell->loginInput, "anna");
    EXPECT_TRUE(shell->passwordInput.empty());
    EXPECT_TRUE(shell->loginRemembered);
    EXPECT_EQ(shell->statusMessage(), kLoginFilledNotice);
    EXPECT_EQ(log, (std::vector<std::string>{"initialize login_ready=true hasApiKey=true"}));
}

TEST_F(StartupBootstrapTest, StoredCategoriesPassTheCategoryRule) {
    const std::vector<std::string> defaults = defaultExpenseCategories();
    ASSERT_EQ(defaults.size(), 9U);
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> extra;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}}, {"[]", {}},       {"  ", {}},
        {"{\"a\": 1}", {}}, {"not json", {}}, {R"(["Связь  офиса", " связь офиса", "ХОЗ"])", {"Связь офиса"}},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            putMeta(std::string("ui.") + kExpenseCategoriesPreference, *c.stored);
        } else {
            database->open()->execute("DELETE FROM app_meta WHERE key = ?",
                                      {std::string("ui.") + kExpenseCategoriesPreference});
        }
        std::vector<std::string> expected = defaults;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(loadExpenseCategories(*database), expected) << c.stored.value_or("<none>");
    }
}

TEST_F(StartupBootstrapTest, LegacyForgetsTheStoredCurrentUser) {
    putMeta(kCurrentUserKey, R"({"id":1})");
    shell->backend = BackendKind::legacy;
    bootstrap();
    EXPECT_FALSE(meta(kCurrentUserKey).has_value());

    putMeta(kCurrentUserKey, R"({"id":1})");
    shell->backend = BackendKind::next;
    AppShellState second(clock);
    settle(runStartupBootstrap(&second, steps));
    EXPECT_TRUE(meta(kCurrentUserKey).has_value());
}

TEST_F(StartupBootstrapTest, FailingStepEndsInTheStatusLine) {
    shell->reloadSteps.refreshUsersLazily = []() { return reloadFails(); };
    bootstrap();
    EXPECT_EQ(shell->statusMessage(), "Кэш недоступен");
    EXPECT_EQ(log.back(), "busy:error Кэш недоступен");
    EXPECT_FALSE(shell->busy);
    EXPECT_TRUE(shell->databaseReady);
}

TEST_F(StartupBootstrapTest, ApiCheckTexts) {
    struct Row {
        BackendKind backend;
        Json answer;
        ApiConnectionStatus status;
        std::string text;
        std::string notice;
    };
    const std::vector<Row> rows = {
        {BackendKind::next, Json::object(), ApiConnectionStatus::online, "Сервер на связи", "Сервер на связи"},
        {BackendKind::next, Json{{"status", ""}, {"version", "3.1"}}, ApiConnectionStatus::online,
         "Сервер на связи · сборка 3.1", "Сервер на связи"},
        {BackendKind::next, Json{{"status", "degraded"}}, ApiConnectionStatus::offline, "Сервер отвечает с ошибкой",
         "Сервер отвечает с ошибкой"},
        {BackendKind::legacy, Json{{"app", "ok"}}, ApiConnectionStatus::online, "Сервер на связи", "Сервер на связи"},
        // The storage driver goes to the log only.
        {BackendKind::legacy, Json{{"app", "ok"}, {"build", 42}, {"storage_driver", "sqlite"}},
         ApiConnectionStatus::online, "Сервер на связи · сборка 42", "Сервер на связи"},
        {BackendKind::legacy, Json{{"app", "error"}}, ApiConnectionStatus::offline, "Сервер отвечает с ошибкой",
         "Сервер отвечает с ошибкой"},
    };
    for (const Row& row : rows) {
        shell->backend = row.backend;
        const Json answer = row.answer;
        settle(checkApiConnection(shell.get(), [answer]() { return answerWith(answer); }));
        EXPECT_EQ(shell->apiStatus, row.status) << row.answer.dump();
        EXPECT_EQ(shell->apiStatusText, row.text) << row.answer.dump();
        EXPECT_EQ(shell->statusMessage(), row.notice) << row.answer.dump();
    }
    settle(checkApiConnection(shell.get(), []() { return answerFailure(); }));
    EXPECT_EQ(shell->apiStatus, ApiConnectionStatus::offline);
    // The failure's own words are for the log, not for staff.
    EXPECT_EQ(shell->apiStatusText, "Нет связи с сервером");
    EXPECT_EQ(shell->statusMessage(), "Нет связи с сервером");
}

}  // namespace nurv::testing
