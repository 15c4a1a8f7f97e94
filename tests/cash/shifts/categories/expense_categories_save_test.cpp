// The save of the expense categories: who may send it, the PUT and its
// answer, and the local copy it leaves.

#include "cash/shifts/categories/expense_categories_save.h"

#include "cache/lists/settings_categories.h"
#include "core/base/errors.h"
#include "core/database/ui_preference_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "cash_shifts_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

const char* const kCategoriesPath = "/api/cash/expense-categories";

// Plays both shells at once: the save talks to it as the first, and the real
// applyExpenseCategories then works on the same object as the second. What the save leaves behind
// can therefore be read from current, dirty and the preference store.
class RecordingCategoriesShell final : public ExpenseCategoriesSaveShell, public SettingsCategoriesShell {
public:
    RecordingCategoriesShell(ApiClient& api, UiPreferenceStore& preferences) : api_(api), preferences_(preferences) {}
    // The pointer leads into the optional, so it holds only until login is reset. Null stands for
    // nobody being signed in.
    const LoginRecord* loginRecord() override { return login ? &*login : nullptr; }
    QCoro::Task<std::string> sharedAccessToken() override { co_return "token-1"; }
    ApiClient& api() override { return api_; }
    void applyExpenseCategories(const std::vector<std::string>& names) override {
        // The nurv:: prefix is needed: inside the class the bare name finds this member, which
        // hides the free function.
        nurv::applyExpenseCategories(*this, names);
    }
    // Scopes pile up over calls and nothing here clears them.
    void markScopesDirty(const std::set<std::string>& scopes) override { dirty.insert(scopes.begin(), scopes.end()); }

    bool expenseCategoriesFromSignedCatalog() override { return false; }
    std::vector<std::string> currentExpenseCategories() override { return current; }
    void storeExpenseCategories(const std::vector<std::string>& names) override {
        // Starting from Json::array() makes an empty list dump as [] and not as null.
        Json list = Json::array();
        for (const std::string& name : names) list.push_back(name);
        preferences_.setUiPreferenceValue("cash.expense_categories.v1", list.dump());
    }
    void setExpenseCategories(const std::vector<std::string>& names) override { current = names; }
    void cacheCatalogSectionList(const std::string&, const std::vector<std::string>&) override {}

    std::optional<LoginRecord> login;
    std::vector<std::string> current;
    std::set<std::string> dirty;

private:
    // Both are borrowed, so the fixture has to destroy the shell before the client and the
    // preferences.
    ApiClient& api_;
    UiPreferenceStore& preferences_;
};

class ExpenseCategoriesSaveTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        shell = std::make_unique<RecordingCategoriesShell>(*api, *preferences);
    }
    void TearDown() override {
        shell.reset();
        preferences.reset();
        api.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    void signIn(const std::string& role) {
        LoginRecord login;
        login.login = "boss";
        login.role = role;
        shell->login = login;
    }
    // Runs the coroutine to its end and gives its error text, or "none" when it succeeds.
    std::string save(std::vector<std::string> categories) {
        return failureOf([&] { testing::runTask(saveExpenseCategories(shell.get(), std::move(categories))); });
    }
    // Reads the database file by its path and not through the test's own connection. The
    // preference key appears in app_meta with "ui." in front.
    std::vector<std::string> stored() {
        return testing::sqlite3Lines(file(), "SELECT value FROM app_meta WHERE key = 'ui.cash.expense_categories.v1'");
    }

    // The clock belongs to the base class, so it already exists when its address is taken here.
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<RecordingCategoriesShell> shell;
};

TEST_F(ExpenseCategoriesSaveTest, ASuperAdministratorsSaveSendsThePutAndStoresTheConfirmedList) {
    signIn("super_admin");
    // The answer differs from what is sent: it holds a number and a capitalized spelling. The
    // stored list therefore shows whether it was taken from the answer or from the request.
    server.route("PUT", kCategoriesPath, FakeResponse::json(200, Json{{"categories", Json::array({1, "Связь"})}}));
    EXPECT_EQ(save({" связь ", "хоз", "Связь"}), "none");
    ASSERT_EQ(server.requestCount(kCategoriesPath), 1U);
    const testing::RecordedRequest& request = server.requests().back();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    // Nine built-in names come first. "хоз" merges into the built-in "Хоз", and " связь " is
    // trimmed and absorbs the later "Связь", which leaves ten names with the first spelling kept.
    EXPECT_EQ(request.json(),
              (Json{{"categories", Json::array({"Расходы", "Аванс", "Аренда места", "Реклама", "Хоз", "Ремонт",
                                                "Велосипед", "Закупка", "Прочее", "связь"})}}));
    const std::string expected =
        R"(["Расходы","Аванс","Аренда места","Реклама","Хоз","Ремонт","Велосипед","Закупка","Прочее","1","Связь"])";
    EXPECT_EQ(stored(), (std::vector<std::string>{expected}));
    // Nine built-in names plus the two from the answer, where the number 1 has become the text
    // "1".
    EXPECT_EQ(shell->current.size(), 11U);
    EXPECT_EQ(shell->dirty, (std::set<std::string>{"global_settings"}));
}

TEST_F(ExpenseCategoriesSaveTest, RefusalsAndBadAnswersChangeNothing) {
    struct Case {
        std::optional<std::string> role;
        std::optional<Json> answer;
        std::string failure;
        std::size_t requests;
    };
    // The first three cases are refused before any request leaves, and "admin" is not enough. The
    // last two get status 200, but categories is a text or is absent, so one request is made and
    // its answer is not accepted.
    const std::vector<Case> cases = {
        {"manager", std::nullopt, kExpenseCategoriesSaveRefusedMessage, 0},
        {"admin", std::nullopt, kExpenseCategoriesSaveRefusedMessage, 0},
        {std::nullopt, std::nullopt, kExpenseCategoriesSaveRefusedMessage, 0},
        {"super_admin", Json{{"categories", "Связь"}}, kExpenseCategoriesNotConfirmedMessage, 1},
        {"super_admin", Json{{"ok", true}}, kExpenseCategoriesNotConfirmedMessage, 1},
    };
    for (const Case& c : cases) {
        // The server and the shell are shared by all cases, so the request count and the login are
        // cleared to make both belong to this case alone.
        server.clearRequests();
        shell->login.reset();
        if (c.role) signIn(*c.role);
        if (c.answer) server.route("PUT", kCategoriesPath, FakeResponse::json(200, *c.answer));
        EXPECT_EQ(save({"Связь"}), c.failure) << c.role.value_or("nobody");
        EXPECT_EQ(server.requestCount(kCategoriesPath), c.requests) << c.role.value_or("nobody");
        // The local copy is not reset between cases, so a list stored by one of them would also
        // fail those after it.
        EXPECT_TRUE(stored().empty());
        EXPECT_TRUE(shell->current.empty());
        EXPECT_TRUE(shell->dirty.empty());
    }
}

}  // namespace
}  // namespace nurv
