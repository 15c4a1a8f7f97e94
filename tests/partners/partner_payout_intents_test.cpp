// Payouts with local intents over a temporary main database and the fake
// server: the stored body and its repeats, receipts that confirm it, stated
// refusals that remove it, and answers that leave it for a retry; and a
// child process killed before the answer, whose payout is resent after the
// restart.

#include "partners/stores/partner_payout_intents.h"

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "partner_fixture.h"
#include "support/clock_drive.h"
#include "support/sqlite3_cli.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/queued_before_direct.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace nurv::testing {
namespace {

const char* const kPayoutKillFolder = "NURV_PARTNER_PAYOUT_KILL_FOLDER";
const char* const kPayoutKillPort = "NURV_PARTNER_PAYOUT_KILL_PORT";

Json payoutBody(const std::string& operationId, const std::string& amount = "1500.00") {
    return Json{{"operation_id", operationId},
                {"point_id", kPointId},
                {"amount", amount},
                {"payment_method", "cash"},
                {"occurred_at", "2026-12-28T10:00:00.000Z"},
                {"comment", "Выплата за декабрь"},
                {"shift_id", nullptr}};
}

Json receiptFor(const Json& body) {
    return Json{{"id", "payout-1"},
                {"state", "applied"},
                {"partner_id", kPartnerId},
                {"amount", body.at("amount")},
                {"cash_operation_id", "cash-op-1"},
                {"operation_id", body.at("operation_id")}};
}

class PartnerPayoutIntentsTest : public PartnerClientTest {
protected:
    QCoro::Task<Json> pay(Json body) { return submitPartnerPayout(client.get(), kPartnerId, std::move(body)); }
    std::vector<PartnerPayoutIntent> unconfirmed() {
        return PartnerPayoutIntentStore(*database).listUnconfirmedPayoutIntents(actor, kPartnerId);
    }
    std::string path = std::string("/api/partner-rentals/partners/") + kPartnerId + "/payouts";
};

TEST_F(PartnerPayoutIntentsTest, AReceiptConfirmsThePayoutAndARepeatSendsNothing) {
    server.route("POST", path, FakeResponse::json(200, receiptFor(payoutBody("op-1"))));
    EXPECT_EQ(run(pay(payoutBody("op-1"))).value("cash_operation_id", ""), "cash-op-1");
    EXPECT_TRUE(unconfirmed().empty());
    EXPECT_EQ(run(pay(payoutBody("op-1"))).value("id", ""), "payout-1");
    EXPECT_EQ(server.requestCount(), 1u);
    // A confirmed payout does not block the next one.
    run(pay(payoutBody("op-2")));
    EXPECT_EQ(server.requestCount(), 2u);
}

// A payout waits for the desk's undelivered operations of its point (the
// shift's close among them) and of none; another point's do not hold it.
TEST_F(PartnerPayoutIntentsTest, APayoutWaitsForTheQueuedOperationsOfItsPoint) {
    server.route("POST", path, FakeResponse::json(200, receiptFor(payoutBody("op-1"))));
    OutboxRepository outbox(*database, [] { return std::optional<std::string>("actor"); });
    const auto queue = [&](const std::string& id, const Json& payload) {
        const std::shared_ptr<SqliteDatabase> db = database->open();
        db->transaction([&] { outbox.enqueueOutboxEvent(*db, id, "business_operations", id, payload, 1, {}); });
    };
    queue("close-1", Json{{"id", "close-1"}, {"kind", "cash_shift_close"}, {"point_id", kPointId}});
    EXPECT_THROW(run(pay(payoutBody("op-1"))), QueuedOperationsUndelivered);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(unconfirmed().empty()) << "a refused payout leaves no intent behind";
    database->open()->execute("UPDATE next_outbox_events SET status = 'Applied'");
    queue("other-1", Json{{"id", "other-1"}, {"kind", "cash_income"}, {"point_id", "another-point"}});
    EXPECT_EQ(run(pay(payoutBody("op-1"))).value("cash_operation_id", ""), "cash-op-1");
    EXPECT_EQ(server.requestCount(), 1u);
}

// The paying desk's own cash row names who paid, so the workbook and the
// cash list name him before the server's row arrives.
TEST_F(PartnerPayoutIntentsTest, TheConfirmedPayoutsCashRowNamesThePayer) {
    server.route("POST", path, FakeResponse::json(200, receiptFor(payoutBody("op-1"))));
    run(pay(payoutBody("op-1")));
    const std::optional<Json> cached = EntityCacheStore(*database).openPrepared()->queryOne(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ?",
        {std::string("cash-op-1")});
    ASSERT_TRUE(cached.has_value());
    const Json row = Json::parse(cached->value("payload_json", std::string("{}")));
    EXPECT_EQ(row.value("entity_type", ""), "partner_payout");
    EXPECT_EQ(row.value("actor_user_id", ""), actor) << row.dump();
}

TEST_F(PartnerPayoutIntentsTest, AnAcceptedPayoutWhoseReceiptCannotBeStoredSaysSoAndItsRepeatPaysOnce) {
    // The receipt's write fails as on a full or damaged file, once the
    // server has accepted the payout.
    server.route("POST", path, [this](const RecordedRequest& request) {
        database->open()->execute(
            "CREATE TRIGGER IF NOT EXISTS refuse_receipt BEFORE UPDATE OF receipt_json ON "
            "next_partner_payout_intents BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END");
        return FakeResponse::json(200, receiptFor(request.json()));
    });
    EXPECT_EQ(failureOf(pay(payoutBody("op-1"))),
              "Сервер принял выплату, но квитанцию не удалось сохранить на этом компьютере. Повтори, когда база "
              "данных станет доступна: повтор не проведёт выплату второй раз.");
    ASSERT_EQ(unconfirmed().size(), 1u);
    // The repeat sends the same operation, whose receipt is now stored.
    server.route("POST", path,
                 [](const RecordedRequest& request) { return FakeResponse::json(200, receiptFor(request.json())); });
    database->open()->execute("DROP TRIGGER refuse_receipt");
    EXPECT_EQ(run(pay(payoutBody("op-1"))).value("id", ""), "payout-1");
    EXPECT_TRUE(unconfirmed().empty());
    ASSERT_EQ(server.requestCount(path), 2u);
    EXPECT_EQ(server.requests()[0].json().at("operation_id"), server.requests()[1].json().at("operation_id"));
}

TEST_F(PartnerPayoutIntentsTest, AnswersThatAreNoReceiptLeaveTheIntent) {
    struct Case {
        Json change;
        std::string name;
    };
    const std::vector<Case> cases{{{{"state", "pending"}}, "state"},
                                  {{{"partner_id", "other"}}, "partner"},
                                  {{{"amount", 1500}}, "amount as a number"},
                                  {{{"amount", "1500.0"}}, "amount"},
                                  {{{"cash_operation_id", ""}}, "cash operation"},
                                  {{{"id", nullptr}}, "id"}};
    for (const Case& c : cases) {
        Json answer = receiptFor(payoutBody("op-1"));
        answer.update(c.change);
        server.route("POST", path, FakeResponse::json(200, answer));
        EXPECT_EQ(failureOf(pay(payoutBody("op-1"))), "Выплата не подтверждена серверной квитанцией.") << c.name;
        EXPECT_EQ(unconfirmed().size(), 1u) << c.name;
    }
    EXPECT_EQ(server.requestCount(), cases.size());
}

TEST_F(PartnerPayoutIntentsTest, EveryRefusalCodeGivesItsTextAndRemovesTheIntent) {
    struct Case {
        int status;
        std::string code;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {409, "partner_payout_exceeds_outstanding",
         "Сумма больше остатка к выплате партнёру. Укажи сумму не больше сальдо."},
        {409, "partner_payout_reserved",
         "Часть остатка ждёт по заявкам партнёра на выплату. Сначала выплати или отклони эти заявки."},
        {409, "partner_settlement_unreconciled",
         "Есть прокаты партнёра, деньги по которым требуют сверки. Сначала сверка, потом выплата."},
        {409, "partner_withdrawal_mismatch",
         "Заявка партнёра уже обработана или её сумма другая. Обнови список заявок."},
        {409, "partner_payout_shift_required", "Для выплаты нужна открытая смена на этой точке."},
        {422, "partner_payout_stale",
         "Эта выплата датирована больше чем двое суток назад и не проведена. Проверь историю выплат партнёра и, если "
         "денег не было, оформи выплату заново сегодняшней датой."},
        {409, "partner_payout_cancelled", "Эта выплата отменена суперадминистратором и больше не повторяется."},
        {403, "", "Нет прав на выплату партнёру."},
        {404, "partner_not_found", "Точка или партнёр не найдены на сервере."},
        {422, "bad_amount", "Сервер не принял данные выплаты. Проверь сумму, время и основание."},
        {409, "partner_payout_identity_reuse", std::nullopt},
        {422, "partner_payout_projection_invalid", std::nullopt},
        {409, "partner_other", std::nullopt},
        {500, "partner_payout_reserved", std::nullopt},
    };
    int index = 0;
    unconfirmed();
    for (const Case& c : cases) {
        const std::string operationId = "op-" + std::to_string(++index);
        database->open()->execute("DELETE FROM next_partner_payout_intents");
        const Json error = c.code.empty() ? Json::object() : Json{{"detail", {{"code", c.code}}}};
        server.route("POST", path, FakeResponse::json(c.status, error));
        std::string failure;
        bool rejection = false;
        try {
            run(pay(payoutBody(operationId)));
        } catch (const PartnerPayoutRejection& refused) {
            rejection = true;
            failure = refused.what();
        } catch (const std::exception& other) {
            failure = other.what();
        }
        EXPECT_EQ(rejection, c.text.has_value()) << c.code;
        if (c.text) {
            EXPECT_EQ(failure, *c.text);
        }
        EXPECT_EQ(unconfirmed().size(), c.text ? 0u : 1u) << c.code;
    }
    // A bare 403 without a JSON body is a refusal too.
    EXPECT_EQ(payoutRejectionFor(403, "")->what(), std::string("Нет прав на выплату партнёру."));
    EXPECT_FALSE(payoutRejectionFor(409, "not json").has_value());
}

TEST_F(PartnerPayoutIntentsTest, ALocalRefusalWritesAndSendsNothing) {
    struct Case {
        Json body;
        std::string failure;
    };
    Json noPoint = payoutBody("op-1");
    noPoint.erase("point_id");
    Json noTime = payoutBody("op-1");
    noTime["occurred_at"] = "";
    const std::vector<Case> cases{{payoutBody("op-1", "1500"), "Некорректная денежная сумма сервера"},
                                  {payoutBody("op-1", "1500.5"), "Некорректная денежная сумма сервера"},
                                  {payoutBody(""), "Отсутствует поле operation_id"},
                                  {noPoint, "Отсутствует поле point_id"},
                                  {noTime, "Отсутствует поле occurred_at"}};
    for (const Case& c : cases) EXPECT_EQ(failureOf(pay(c.body)), c.failure);
    EXPECT_EQ(failureOf(submitPartnerPayout(client.get(), "../x", payoutBody("op-1"))).empty(), false);
    actor.clear();
    EXPECT_EQ(failureOf(pay(payoutBody("op-1"))), "Нужен вход супер администратора.");
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(database->open()->queryValue("SELECT count(*) FROM next_partner_payout_intents"), Json(0));
}

TEST_F(PartnerPayoutIntentsTest, APayoutWaitsBehindAnotherUnconfirmedPayoutOfTheOperator) {
    server.route("POST", path, FakeResponse::json(500, Json::object()));
    EXPECT_NE(failureOf(pay(payoutBody("op-1"))), "none");
    EXPECT_EQ(failureOf(pay(payoutBody("op-2"))), "Сначала проверь ранее отправленную выплату партнёру.");
    EXPECT_EQ(failureOf(pay(payoutBody("op-1", "1600.00"))),
              "Сохранённая выплата имеет другие условия. Повтор разрешён только без изменения заявки.");
    EXPECT_EQ(server.requestCount(), 1u);
    // Another operator is not blocked, and sees only their own intents.
    actor = "admin-2";
    EXPECT_TRUE(unconfirmed().empty());
    EXPECT_NE(failureOf(pay(payoutBody("op-3"))), "none");
    EXPECT_EQ(server.requestCount(), 2u);
    // A time-out keeps the intent; the retry with the same body settles it.
    actor = "admin-1";
    server.route("POST", path, FakeResponse::hang());
    StartedTask<Json> waiting(pay(payoutBody("op-1")));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3u; }));
    clock.advance(std::chrono::seconds(7));
    ASSERT_TRUE(spinUntil([&] { return waiting.done(); }));
    EXPECT_NE(waiting.error(), nullptr);
    ASSERT_EQ(unconfirmed().size(), 1u);
    // The request layer's offline window after the time-out closes first.
    clock.advance(std::chrono::seconds(16));
    server.route("POST", path, FakeResponse::json(200, receiptFor(payoutBody("op-1"))));
    run(pay(unconfirmed().front().body));
    EXPECT_TRUE(unconfirmed().empty());
}

TEST_F(PartnerPayoutIntentsTest, UnconfirmedIntentsAreListedNewestFirst) {
    PartnerPayoutIntentStore store(*database);
    Json older = payoutBody("op-1");
    store.storePayoutIntent("admin-1", older, kPartnerId);
    Json newer = payoutBody("op-2");
    newer["occurred_at"] = "2026-12-28T11:00:00.000Z";
    store.storePayoutIntent("admin-1", newer, "other-partner");
    const std::vector<PartnerPayoutIntent> listed = store.listUnconfirmedPayoutIntents("admin-1", kPartnerId);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].operation_id, "op-1");
    EXPECT_FALSE(listed[0].receipt.has_value());
}

// Run only as the child of the kill test: stores and sends one payout to the
// parent's fake server, which never answers.
TEST_F(PartnerPayoutIntentsTest, KillChildSendsUntilKilled) {
    const char* folder = std::getenv(kPayoutKillFolder);
    const char* port = std::getenv(kPayoutKillPort);
    if (folder == nullptr || port == nullptr) GTEST_SKIP() << "runs only as the kill test's child";
    MainDatabase killed(dataLocationIn(folder));
    api = std::make_unique<ApiClient>(configFor(std::string("http://127.0.0.1:") + port), fixedInstallationId, clock);
    route.api = api.get();
    const PartnerRentalsApiClient sender(
        [this](std::string method, std::string target, std::optional<Json> body) {
            return fixturePartnerRoute(&route, std::move(method), std::move(target), std::move(body));
        },
        &killed, [this] { return actor; }, baseAddress, [this] { return loginScope(); });
    StartedTask<Json> sending(submitPartnerPayout(&sender, kPartnerId, payoutBody("op-kill")));
    turnUntilQuiet();
}

TEST_F(PartnerPayoutIntentsTest, APayoutOfAKilledProcessIsResentAfterTheRestart) {
    server.route("POST", path, FakeResponse::hang());
    const std::string folder = (tempDir() / "killed").string();
    std::filesystem::create_directories(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(kPayoutKillFolder, folder.c_str(), 1);
        ::setenv(kPayoutKillPort, std::to_string(server.port()).c_str(), 1);
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::execl("/proc/self/exe", "payout-kill-child", "--gtest_filter=PartnerPayoutIntentsTest.KillChild*", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const bool sent = spinUntil([&] { return server.requestCount() == 1u; });
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(sent) << "the child sent nothing";
    ASSERT_TRUE(WIFSIGNALED(status));

    // The restarted application finds the unconfirmed intent and resends it.
    MainDatabase reopened(dataLocationIn(folder));
    const PartnerRentalsApiClient restarted(
        [this](std::string method, std::string target, std::optional<Json> body) {
            return fixturePartnerRoute(&route, std::move(method), std::move(target), std::move(body));
        },
        &reopened, [this] { return actor; }, baseAddress, [this] { return loginScope(); });
    const std::vector<PartnerPayoutIntent> left =
        PartnerPayoutIntentStore(reopened).listUnconfirmedPayoutIntents(actor, kPartnerId);
    ASSERT_EQ(left.size(), 1u);
    server.route("POST", path, FakeResponse::json(200, receiptFor(left[0].body)));
    run(submitPartnerPayout(&restarted, kPartnerId, left[0].body));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(server.requests()[0].json().value("operation_id", ""), "op-kill");
    const std::filesystem::path file = reopened.filePath().value();
    EXPECT_EQ(sqlite3Lines(file, "select receipt_json is not null from next_partner_payout_intents"),
              std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace nurv::testing
