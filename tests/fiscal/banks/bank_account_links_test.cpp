/*
 * Exercises the linking of T-Business and SberBusiness accounts: reading the server's answer,
 * caching it, and refreshing or connecting on demand or by timer. BankAccountsActions gets at the
 * shell through a port of callbacks and pointers, which here lead into the fixture's own fields,
 * so a test sets a flag, runs an action and reads the state, busy flags and statuses directly.
 * Session, database and api are real objects working with a fake server. Setup signs in first,
 * because requests carry the saved session's token; teardown drops the actions before the objects
 * they point to.
 */
#include "core/async/timer_slot.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/platform/memory_data_protector.h"
#include "fiscal/banks/bank_account_actions.h"
#include "fiscal/banks/bank_accounts_reading.h"
#include "session/store/auth_session_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// Amounts are given on purpose in three JSON forms: text, integer and fraction. A non-empty
// lastError models an answer that arrived while the bank itself did not update.
Json accountsAnswer(bool connected, std::string lastError = "") {
    return Json{{"connected", connected},
                {"organization", "ООО Прокат"},
                {"accounts", Json::array({Json{{"display_number", "40702…1234"},
                                               {"name", "Основной"},
                                               {"closing_balance", {{"amount", "1250.75"}, {"currency", "RUB"}}},
                                               {"credit_turnover", {{"amount", 300}}},
                                               {"debit_turnover", {{"amount", 100.5}}}}})},
                {"last_updated_at", "2026-06-16T09:30:00Z"},
                {"stale", false},
                {"last_error", lastError}};
}

TEST(BankAccountsReading, ReadsTheAnswerLeniently) {
    const BankAccountsState state = readBankAccountsState(accountsAnswer(true));
    EXPECT_TRUE(state.connected);
    EXPECT_FALSE(state.stale);
    ASSERT_EQ(state.accounts.size(), 1u);
    EXPECT_EQ(state.accounts[0].displayNumber, "40702…1234");
    // The text "1250.75", the integer 300 and the fraction 100.5 must all be read as amounts, with
    // or without a currency beside them.
    EXPECT_DOUBLE_EQ(state.accounts[0].closingBalance.amount.roubles(), 1250.75);
    EXPECT_DOUBLE_EQ(state.accounts[0].creditTurnover.amount.roubles(), 300);
    EXPECT_DOUBLE_EQ(state.accounts[0].debitTurnover.amount.roubles(), 100.5);
    ASSERT_TRUE(state.lastUpdatedAt);
    // The time is held as local time. Converting back to UTC before comparing makes the check
    // independent of the machine's time zone.
    EXPECT_FALSE(state.lastUpdatedAt->isUtc());
    EXPECT_EQ(state.lastUpdatedAt->toUtc().toIso8601(), "2026-06-16T09:30:00.000Z");

    struct Case {
        const char* name;
        Json answer;
        bool connected;
        std::string number;
        std::string accountName;
        double balance;
    };
    // One odd input per case, each on an account that is otherwise empty. Missing or null texts
    // give the default names and the number 42 becomes "42". A balance that is a bare number
    // instead of an object, or an amount with a decimal comma, gives 0. The text "true" does not
    // count as connected.
    const std::vector<Case> cases = {
        {"defaults", Json{{"accounts", Json::array({Json::object()})}}, false, "Счёт", "Расчётный счёт", 0},
        {"null texts", Json{{"accounts", Json::array({Json{{"display_number", nullptr}, {"name", nullptr}}})}}, false,
         "Счёт", "Расчётный счёт", 0},
        {"number as text", Json{{"accounts", Json::array({Json{{"display_number", 42}}})}}, false, "42",
         "Расчётный счёт", 0},
        {"plain balance", Json{{"accounts", Json::array({Json{{"closing_balance", 500}}})}}, false, "Счёт",
         "Расчётный счёт", 0},
        {"unreadable amount", Json{{"accounts", Json::array({Json{{"closing_balance", {{"amount", "12,5"}}}}})}}, false,
         "Счёт", "Расчётный счёт", 0},
        {"connected as text", Json{{"connected", "true"}, {"accounts", Json::array({Json::object()})}}, false, "Счёт",
         "Расчётный счёт", 0},
    };
    for (const Case& c : cases) {
        const BankAccountsState read = readBankAccountsState(c.answer);
        EXPECT_EQ(read.connected, c.connected) << c.name;
        ASSERT_EQ(read.accounts.size(), 1u) << c.name;
        EXPECT_EQ(read.accounts[0].displayNumber, c.number) << c.name;
        EXPECT_EQ(read.accounts[0].name, c.accountName) << c.name;
        EXPECT_DOUBLE_EQ(read.accounts[0].closingBalance.amount.roubles(), c.balance) << c.name;
    }
    // Leniency ends at the list's entries: accounts that are no list read as an empty list, but a
    // list holding something other than an object is an error.
    EXPECT_TRUE(readBankAccountsState(Json{{"accounts", "none"}}).accounts.empty());
    EXPECT_THROW(readBankAccountsState(Json{{"accounts", Json::array({1})}}), FormatError);
}

TEST(BankAccountsReading, OnlyAbsoluteHttpsLinksAreOpened) {
    EXPECT_TRUE(isOpenableAuthorizationUrl("https://bank.example/auth?state=1"));
    // Plain http, a relative path, other schemes, https without a host, a host without a scheme
    // and the empty string; each must be refused before it could reach the browser.
    for (const char* url : {"http://bank.example/auth", "/auth", "javascript:alert(1)", "file:///etc/passwd",
                            "https://", "bank.example/auth", ""})
        EXPECT_FALSE(isOpenableAuthorizationUrl(url)) << url;
}

// Holds everything the actions work on. The plain fields are the shell's side: the callbacks read
// the flags when they are called, so a test can change superAdmin or syncRunning between two
// actions and the next one sees the new value.
class BankAccountLinksTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Puts the database under the test's own temporary directory, so that no cache entry
        // carries over from one test to another.
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        sessions =
            std::make_unique<AuthSessionStore>(*database, std::make_shared<MemoryDataProtector>("tester"), clock);
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        BankLinkSources sources;
        sources.api = api.get();
        sources.sessions = sessions.get();
        sources.database = database.get();
        // Leads to the fixture's refreshSession, which counts its calls and saves new tokens; no
        // request for a refresh reaches the server.
        sources.refreshSessionShared = [this] { return refreshSession(); };
        BankAccountsShellPort port;
        port.superAdminSignedIn = [this] { return superAdmin; };
        port.mounted = [] { return true; };
        port.syncRunning = [this] { return syncRunning; };
        port.analyticsSectionOpen = [this] { return analyticsOpen; };
        // State changes are handed over as a function. It has to be called here, otherwise the
        // actions' changes would never take effect.
        port.change = [this](const std::function<void()>& change) {
            ++changes;
            change();
        };
        port.postStatus = [this](std::string text) { statuses.push_back(std::move(text)); };
        port.log = [this](const std::string& line) { logs.push_back(line); };
        // From here the actions write straight into the fixture: the optional states stay empty
        // until an answer or a cached copy is taken over.
        port.tbankState = &tbank;
        port.sberState = &sber;
        port.tbankBusy = &tbankBusy;
        port.sberBusy = &sberBusy;
        port.openExternalUrl = [this](const std::string& url) {
            opened.push_back(url);
            // The return value says whether the browser could be opened; false makes the actions
            // copy the link instead. The url is recorded either way.
            return browserWorks;
        };
        port.copyToClipboard = [this](const std::string& url) { copied.push_back(url); };
        actions = std::make_unique<BankAccountsActions>(std::move(port), std::move(sources));
        signIn("access-1");
    }
    void TearDown() override {
        // Order matters: the actions hold raw pointers to the other three, and the session store
        // refers to the database. The database is closed last, still ahead of the base class's
        // teardown of the directory it lies in.
        actions.reset();
        sessions.reset();
        api.reset();
        // The check covers a setup that broke off before the database was made.
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    void signIn(const std::string& token) {
        SessionUser user;
        user.id = "u1";
        user.login = "owner";
        user.role = "super_admin";
        user.active = true;
        // Saved through the real store, so that the actions find the token the same way as after a
        // sign-in. Tests recognise it as "Bearer access-1".
        testing::runTask(sessions->saveAuthSession("", AuthTokenSet{token, "refresh-1", "bearer"}, user));
    }
    // Stands in for the session refresh: it swaps access-1 for access-2, so the Authorization
    // header of a repeated request shows whether the new token was picked up.
    QCoro::Task<void> refreshSession() {
        ++refreshes;
        SessionUser user;
        user.id = "u1";
        user.login = "owner";
        user.role = "super_admin";
        user.active = true;
        // Named values: a braced temporary must not live in the awaited call.
        AuthTokenSet tokens{"access-2", "refresh-2", "bearer"};
        std::string verifier;
        co_await sessions->saveAuthSession(verifier, tokens, user);
    }
    // Method and target of each recorded request in order of arrival, so that one comparison
    // checks count, order and query together.
    std::vector<std::string> targets() const {
        std::vector<std::string> list;
        for (const testing::RecordedRequest& r : server.requests()) list.push_back(r.method + " " + r.target);
        return list;
    }
    void run(QCoro::Task<void> task) { testing::runTask(std::move(task)); }
    // Moves the fake clock on, letting every started request end.
    void pass(Duration by) {
        clock.advance(by);
        // Advancing the clock only makes answers due; they still have to travel through the event
        // loop. Waiting for both busy flags to clear means that the finished refreshes can be
        // checked on return.
        EXPECT_TRUE(testing::spinUntil([this] { return !tbankBusy && !sberBusy; }));
    }

    testing::FakeClock clock;
    // Takes the fixture's clock, which is why the clock is declared before it: answers with a
    // delay become due only when a test advances the time.
    testing::FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AuthSessionStore> sessions;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<BankAccountsActions> actions;
    std::optional<BankAccountsState> tbank;
    std::optional<BankAccountsState> sber;
    bool tbankBusy = false;
    bool sberBusy = false;
    bool superAdmin = true;
    bool syncRunning = false;
    bool analyticsOpen = true;
    bool browserWorks = true;
    int refreshes = 0;
    int changes = 0;
    std::vector<std::string> statuses;
    std::vector<std::string> logs;
    std::vector<std::string> opened;
    std::vector<std::string> copied;
};

TEST_F(BankAccountLinksTest, AnAnswerIsCachedAndServesTheOfflineState) {
    server.route("GET", "/api/tbank/accounts", FakeResponse::json(200, accountsAnswer(true)));
    run(actions->refreshTBusinessAccounts());
    ASSERT_TRUE(tbank);
    EXPECT_FALSE(tbank->stale);
    // Without the force argument the request asks for refresh=false, and neither success nor
    // failure posts a status.
    EXPECT_EQ(targets(), std::vector<std::string>{"GET /api/tbank/accounts?refresh=false"});
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer access-1");
    // The answer has to be in the database, because the offline part below can only be served from
    // there.
    const std::optional<std::string> cached = readAppMetaValue(*database, kTBusinessAccountsCacheKey);
    ASSERT_TRUE(cached);
    EXPECT_EQ(Json::parse(*cached)["organization"], "ООО Прокат");
    EXPECT_TRUE(statuses.empty());

    server.stopListening();
    run(actions->refreshTBusinessAccounts());
    ASSERT_TRUE(tbank);
    // With the server gone the same account comes back, now marked stale; that mark is how the
    // cached copy differs from a fresh answer.
    EXPECT_TRUE(tbank->stale);
    EXPECT_EQ(tbank->accounts.size(), 1u);
    EXPECT_TRUE(statuses.empty());

    // Forced, the failure is shown and the state kept.
    run(actions->refreshTBusinessAccounts(true));
    EXPECT_TRUE(tbank->stale);
    ASSERT_EQ(statuses.size(), 1u);
    // rfind with position 0 tests for a prefix only. The rest of the sentence depends on the kind
    // of network failure and is left open.
    EXPECT_EQ(statuses[0].rfind("Не удалось обновить счета Т-Бизнес: ", 0), 0u) << statuses[0];
    EXPECT_FALSE(tbankBusy);
}

TEST_F(BankAccountLinksTest, WithoutACacheAnUnreachableServerLeavesNoState) {
    server.stopListening();
    run(actions->refreshSberBusinessAccounts());
    EXPECT_FALSE(sber);
    EXPECT_TRUE(statuses.empty());
    // A cache that cannot be parsed counts as no cache: the quiet refresh leaves the state empty
    // and neither throws nor posts anything.
    writeAppMetaValue(*database, kSberBusinessAccountsCacheKey, "{not json");
    run(actions->refreshSberBusinessAccounts());
    EXPECT_FALSE(sber);
    run(actions->refreshSberBusinessAccounts(true));
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].rfind("Не удалось обновить счета СберБизнес: ", 0), 0u) << statuses[0];
}

TEST_F(BankAccountLinksTest, ForcedRefreshTexts) {
    struct Case {
        std::string lastError;
        std::string status;
    };
    // Both answers have status 200. The last_error decides the sentence, and the new state is
    // taken over in both cases, with the error in it.
    const std::vector<Case> cases = {{"", "Счета СберБизнес обновлены"},
                                     {"токен отозван", "СберБизнес не обновил счета: токен отозван"}};
    for (const Case& c : cases) {
        statuses.clear();
        server.route("GET", "/api/sber/accounts", FakeResponse::json(200, accountsAnswer(true, c.lastError)));
        run(actions->refreshSberBusinessAccounts(true));
        EXPECT_EQ(statuses, std::vector<std::string>{c.status});
        ASSERT_TRUE(sber);
        EXPECT_EQ(sber->lastError, c.lastError);
    }
    EXPECT_EQ(server.requests().back().target, "/api/sber/accounts?refresh=true");
}

TEST_F(BankAccountLinksTest, A401RefreshesTheSessionOnceAndRepeats) {
    int calls = 0;
    // Only the first call is answered with 401, so the second request succeeds if it is sent with
    // the refreshed token.
    server.route("GET", "/api/tbank/accounts", [&calls](const testing::RecordedRequest&) {
        return ++calls == 1 ? FakeResponse::json(401, Json{{"detail", "expired"}})
                            : FakeResponse::json(200, accountsAnswer(true));
    });
    run(actions->refreshTBusinessAccounts(true));
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer access-1");
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer access-2");
    EXPECT_EQ(statuses, std::vector<std::string>{"Счета Т-Бизнес обновлены"});

    // A second 401 is reported like any failure, after one refresh more.
    server.route("GET", "/api/tbank/accounts", FakeResponse::json(401, Json{{"detail", "expired"}}));
    statuses.clear();
    run(actions->refreshTBusinessAccounts(true));
    EXPECT_EQ(refreshes, 2);
    ASSERT_EQ(statuses.size(), 1u);
    // The status is shown on screen, so no part of either access token may appear in it.
    EXPECT_EQ(statuses[0].find("access-"), std::string::npos);
}

TEST_F(BankAccountLinksTest, WithoutASessionNothingIsSent) {
    run(sessions->clearAuthSession());
    // Forced, because a quiet refresh would not post the reason; the missing session is noticed
    // before any request goes out.
    run(actions->refreshTBusinessAccounts(true));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(statuses, std::vector<std::string>{"Не удалось обновить счета Т-Бизнес: Нет активной сессии"});
}

TEST_F(BankAccountLinksTest, OnlyASuperAdministratorAndOneRefreshAtATime) {
    server.route("GET", "/api/tbank/accounts",
                 FakeResponse::json(200, accountsAnswer(true)).withDelay(std::chrono::seconds(1)));
    testing::StartedTask<void> first(actions->refreshTBusinessAccounts(true));
    // The flag is already set when the started task first suspends. That is what lets the second
    // call see it and return at once.
    EXPECT_TRUE(tbankBusy);
    run(actions->refreshTBusinessAccounts(true));  // busy: nothing
    // The answer waits on the fake clock once the request has arrived.
    ASSERT_TRUE(testing::spinUntil([this] { return server.requestCount() == 1; }));
    pass(std::chrono::seconds(1));
    EXPECT_TRUE(first.done());
    EXPECT_EQ(server.requestCount(), 1u);
    // The role is asked again at each action, so losing it takes effect at once for refreshing as
    // well as connecting; the count stays at 1.
    superAdmin = false;
    run(actions->refreshTBusinessAccounts(true));
    run(actions->connectTBusinessAccounts());
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(BankAccountLinksTest, TheTBusinessConnect) {
    // The server accepted the call but reports that it is not connected. That is answered with
    // advice on the token and is no failure, so it leaves no log line.
    server.route("POST", "/api/tbank/connect", FakeResponse::json(200, accountsAnswer(false)));
    run(actions->connectTBusinessAccounts());
    EXPECT_EQ(statuses.back(), "Сначала выпустите read-only токен Т-Бизнеса и добавьте его на сервер");
    server.route("POST", "/api/tbank/connect", FakeResponse::json(200, accountsAnswer(true)));
    run(actions->connectTBusinessAccounts());
    EXPECT_EQ(statuses.back(), "Т-Бизнес подключён");
    EXPECT_TRUE(tbank->connected);
    // Unlike the Sber connect, this answer already contains the accounts and is stored for offline
    // use.
    EXPECT_TRUE(readAppMetaValue(*database, kTBusinessAccountsCacheKey).has_value());
    server.route("POST", "/api/tbank/connect", FakeResponse::json(500, Json::object()));
    run(actions->connectTBusinessAccounts());
    EXPECT_EQ(statuses.back().rfind("Не удалось подключить Т-Бизнес: ", 0), 0u);
    // The status reads a sentence; the log keeps the failure's own text.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("tbank connect failed: ", 0), 0u) << logs[0];
    // Cuts the fixed prefix off the status and looks for the remaining sentence in the log line;
    // finding it there would mean that the user's wording was logged in place of the real failure.
    EXPECT_EQ(logs[0].find(statuses.back().substr(std::string("Не удалось подключить Т-Бизнес: ").size())),
              std::string::npos)
        << logs[0];
}

TEST_F(BankAccountLinksTest, TheSberBusinessConnectionOpensOnlyAnHttpsLink) {
    struct Case {
        const char* name;
        Json answer;
        bool browser;
        std::string status;
        std::vector<std::string> opened;
        std::vector<std::string> copied;
    };
    const std::string link = "https://sber.example/auth?x=1";
    // The padded link must be opened without its spaces. When the browser fails, the link stands
    // in both lists: tried first, then copied. A missing link and a plain http one end alike, with
    // nothing opened or copied.
    const std::vector<Case> cases = {
        {"opened",
         Json{{"authorization_url", " " + link + " "}},
         true,
         "Завершите вход в СберБизнес, затем нажмите «Обновить счета»",
         {link},
         {}},
        {"copied",
         Json{{"authorization_url", link}},
         false,
         "Ссылка подключения скопирована — откройте её в браузере",
         {link},
         {link}},
        {"missing",
         Json::object(),
         true,
         "Не удалось начать подключение СберБизнес: Сервер не вернул ссылку авторизации",
         {},
         {}},
        {"not https",
         Json{{"authorization_url", "http://sber.example/auth"}},
         true,
         "Не удалось начать подключение СберБизнес: Сервер не вернул ссылку авторизации",
         {},
         {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        copied.clear();
        browserWorks = c.browser;
        server.route("POST", "/api/sber/connect", FakeResponse::json(200, c.answer));
        run(actions->startSberBusinessConnection());
        EXPECT_EQ(statuses.back(), c.status) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(copied, c.copied) << c.name;
        // Checked for each outcome, the refused ones included: a flag left set would block later
        // actions for this bank.
        EXPECT_FALSE(sberBusy) << c.name;
    }
    // The connect's answer is never cached.
    EXPECT_FALSE(readAppMetaValue(*database, kSberBusinessAccountsCacheKey).has_value());
}

TEST_F(BankAccountLinksTest, TheTickRefreshesBothOnlyInTheOpenSection) {
    server.route("GET", "/api/sber/accounts", FakeResponse::json(200, accountsAnswer(true)));
    server.route("GET", "/api/tbank/accounts", FakeResponse::json(200, accountsAnswer(true)));
    TimerSlot timer;
    BankAccountsActions* banks = actions.get();
    // The slot is a local of the test, so it is gone before TearDown resets the actions that the
    // captured pointer leads to.
    timer.startPeriodic(clock, kBankAccountsRefreshPeriod, [banks] { banks->bankAccountsTimerTick(); });
    // At 299 s nothing has been sent; the next second completes the period of 300 s and sets off
    // both refreshes.
    pass(std::chrono::seconds(299));
    EXPECT_EQ(server.requestCount(), 0u);
    pass(std::chrono::seconds(1));
    // The order is part of the check: Sber goes first, then T-Business. Both ask for refresh=true
    // and, being forced, also post their statuses.
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/sber/accounts?refresh=true",
                                                   "GET /api/tbank/accounts?refresh=true"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Счета СберБизнес обновлены", "Счета Т-Бизнес обновлены"}));

    struct Case {
        const char* name;
        bool open, admin, sync;
    };
    // In each case exactly one of the three conditions is wrong and the other two hold, so every
    // condition is shown to stop the tick by itself.
    for (const Case& c : {Case{"other section", false, true, false}, Case{"administrator", true, false, false},
                          Case{"sync running", true, true, true}}) {
        analyticsOpen = c.open;
        superAdmin = c.admin;
        syncRunning = c.sync;
        // The requests of the earlier tick are dropped, so that zero below refers to this period
        // alone. The timer is still running and does fire again.
        server.clearRequests();
        pass(kBankAccountsRefreshPeriod);
        EXPECT_EQ(server.requestCount(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace nurv
