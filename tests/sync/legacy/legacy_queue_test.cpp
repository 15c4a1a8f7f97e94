/*
 * Runs the legacy outbox against a database and a fake HTTP server. Operations wait in
 * outbox_operations, are claimed and posted as a batch, and are then settled row by row from the
 * server's answer. Client photos take a similar path through a table of their own, with a retry
 * time for each photo. Server and senders share the test's clock, so held answers, timeouts and
 * retries come due when a test advances it. Most checks read the tables back with SQL instead of
 * asking the code under test.
 */
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/net/legacy_api_client.h"
#include "sync/legacy/legacy_client_photo_outbox.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/legacy_operation_sender.h"
#include "sync/legacy/queued_table_operations.h"
#include "sync/outbox/outbox_time.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "sync_fixture.h"

namespace nurv {
namespace {

using nurv::testing::configFor;
using nurv::testing::FakeHttpServer;
using nurv::testing::FakeResponse;
using nurv::testing::runTask;
using nurv::testing::StartedTask;
using std::chrono::seconds;

const char* kOperationsPath = "/api/desktop/v2/operations";

// Queue and sender on one database. The client is built in SetUp because it needs the address of
// the running server.
class LegacyQueueTest : public nurv::testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        api = std::make_unique<LegacyApiClient>(configFor(server.baseUrl(), "key-1"), clock);
        rentals = std::make_unique<LegacyRentalInventoryCache>(*database, *api, clock);
        // The sender reaches the rental cache through this callback when a rental group has to be
        // dropped. The lambda looks rentals up at call time, so the cache must live as long as the
        // sender can call it.
        sender = std::make_unique<LegacyOperationSender>(
            *database, *api,
            [this](const std::string& group, std::int64_t bike) { rentals->deletePendingRentalGroup(group, bike); },
            clock);
    }
    void TearDown() override {
        // Reverse order of SetUp: the sender uses both the client and the rental cache, and the
        // cache uses the client. The database goes last, with the base class.
        sender.reset();
        rentals.reset();
        api.reset();
        OutboxDatabaseTest::TearDown();
    }

    // A Pending operation created `minute` minutes after the start.
    std::string queue(int minute, const std::string& type, const std::string& table, const Json& payload) {
        // Adding 1000 keeps the ids equally long, so their text order is their creation order:
        // minute 9 gives op-1009 and minute 10 gives op-1010.
        const std::string id = "op-" + std::to_string(1000 + minute);
        const std::string at = outboxTimeText(clock.now() + std::chrono::minutes(minute));
        // attempt_count is left to the column's default, which the tests expect to be 0.
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at) VALUES (?, 'dev', ?, ?, NULL, ?, 'Pending', ?, ?)",
            {id, type, table, payload.dump(), at, at});
        return id;
    }
    std::vector<std::string> sqlite3(const std::string& sql) {
        return nurv::testing::sqlite3Lines(*database->filePath(), sql);
    }
    std::vector<std::string> sentIds(std::size_t request) {
        std::vector<std::string> ids;
        // Requests count from 0 in order of arrival. at() throws when that request was never made,
        // which fails the test instead of reading past the end.
        const Json body = Json::parse(server.requests().at(request).body);
        for (const Json& op : body["operations"]) {
            ids.push_back(op["operation_id"].get<std::string>());
        }
        return ids;
    }
    // A send whose answer the server holds 3 s on the test's clock.
    LegacySyncResult sendAnsweredLate() {
        StartedTask<LegacySyncResult> send(sender->sendLegacyOperations("dev"));
        // A send that needs no request finishes without ever being held, so either state ends the
        // wait.
        EXPECT_TRUE(nurv::testing::spinUntil([&] { return send.done() || server.requestsHeld() == 1; }));
        clock.advance(seconds(3));
        EXPECT_TRUE(nurv::testing::spinUntil([&] { return send.done(); }));
        // If the wait ran out, the task has no result to read. The expectation above has already
        // failed the test, so an empty result will do.
        return send.done() ? send.result() : LegacySyncResult{};
    }
    // An answer that confirms each id once.
    static Json okFor(const std::vector<std::string>& ids) {
        Json results = Json::array();
        for (const std::string& id : ids) results.push_back({{"operation_id", id}, {"status", "ok"}});
        return Json{{"results", results}};
    }

    // Works on the fixture's clock, so a delay given to a response passes when the test advances
    // that clock. Declared before the client, it is also destroyed after it.
    FakeHttpServer server{&clock};
    std::unique_ptr<LegacyApiClient> api;
    std::unique_ptr<LegacyRentalInventoryCache> rentals;
    std::unique_ptr<LegacyOperationSender> sender;
};

TEST_F(LegacyQueueTest, SixtyOperationsGoAsFiftyInCreationOrderThenTen) {
    std::vector<std::string> ids;
    // Queued from the newest to the oldest, so the order of insertion is the reverse of the
    // expected one and only sorting by creation time passes.
    for (int i = 59; i >= 0; --i) queue(i, "table.create", "notes", Json{{"n", i}});
    for (int i = 0; i < 60; ++i) ids.push_back("op-" + std::to_string(1000 + i));
    server.route("POST", kOperationsPath, [&](const nurv::testing::RecordedRequest& request) {
        std::vector<std::string> sent;
        const Json body = Json::parse(request.body);
        for (const Json& op : body["operations"]) sent.push_back(op["operation_id"]);
        return FakeResponse::json(200, okFor(sent));
    });
    const LegacySyncResult first = runTask(sender->sendLegacyOperations("dev-1"));
    // In order: applied, failed, the message, and a flag that is true here, where the server
    // answered, and false in the tests below where nothing was sent.
    EXPECT_EQ(first, (LegacySyncResult{50, 0, "Синхронизация применена", true}));
    // The first batch is op-1000 to op-1049; the ten left over wait for the next call.
    EXPECT_EQ(sentIds(0), std::vector<std::string>(ids.begin(), ids.begin() + 50));
    const Json body = Json::parse(server.requests()[0].body);
    EXPECT_EQ(body["device_id"], "dev-1");
    EXPECT_EQ(body["operations"][0]["payload"], (Json{{"n", 0}}));
    EXPECT_EQ(server.requests()[0].header("X-API-Key"), "key-1");
    EXPECT_EQ(server.requests()[0].header("X-Device-Id"), "dev-1");
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev-1")).applied, 10);
    EXPECT_EQ(sentIds(1), std::vector<std::string>(ids.begin() + 50, ids.end()));
    // A third call finds nothing to claim and answers with the empty-queue message.
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev-1")).message, "Очередь пуста");
    EXPECT_EQ(countPendingLegacyOperations(*database), 0);
}

TEST_F(LegacyQueueTest, InventoryBusyDropsTheGroupAndMarksItsBikesRented) {
    db().execute(
        "INSERT INTO inventory_cache (id, status, cached_at) VALUES (11, 'free', 'x'), (12, 'free', 'x'), "
        "(13, 'free', 'x')");
    // Bikes 11 and 12 belong to group g1 and bike 13 to g2, so the g2 row shows whether the
    // clean-up stays within its group.
    db().execute(
        "INSERT INTO rental_cache (id, inventory_id, group_id, local_state, cached_at) VALUES "
        "(-1, 11, 'g1', 'pending_create', 'x'), (-2, 12, 'g1', 'pending_create', 'x'), "
        "(-3, 13, 'g2', 'pending_create', 'x')");
    const std::string ok = queue(0, "table.create", "notes", Json::object());
    // The group id has spaces around it and the bike id is text, so both must be normalised before
    // they match the cached rows.
    const std::string busy = queue(1, "rental.create", "rentals", Json{{"group_id", " g1 "}, {"inventory_id", "12"}});
    // Besides the two real results the answer holds a bare string and an entry without an
    // operation id. Both are passed over: the totals stay at one applied and one failed.
    server.route(
        "POST", kOperationsPath,
        FakeResponse::json(200, Json{{"results",
                                      {{{"operation_id", ok}, {"status", "ok"}},
                                       {{"operation_id", busy}, {"status", "error"}, {"error", "inventory_busy"}},
                                       "junk",
                                       {{"status", "ok"}}}}}));
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev")), (LegacySyncResult{1, 1, "Часть операций отклонена", true}));
    EXPECT_EQ(sqlite3("SELECT id FROM rental_cache ORDER BY id"), std::vector<std::string>{"-3"});
    // The operation names bike 12 alone, yet bike 11 turns rented too because its pending rental
    // is in the same group.
    EXPECT_EQ(sqlite3("SELECT id || ':' || status || ':' || COALESCE(reserved_until, '-') FROM inventory_cache "
                      "ORDER BY id"),
              (std::vector<std::string>{"11:rented:-", "12:rented:-", "13:free:-"}));
    // The server's code inventory_busy is stored as a sentence for the user, not as the raw code.
    EXPECT_EQ(sqlite3("SELECT status || '|' || last_error || '|' || attempt_count FROM outbox_operations WHERE id = '" +
                      busy + "'"),
              std::vector<std::string>{
                  "Failed|Велосипед уже занят на сервере. Обновите данные и выберите другой велосипед.|1"});
}

TEST_F(LegacyQueueTest, AnEmptyRejectionIsStoredAsServerRejected) {
    const std::string id = queue(0, "table.patch", "notes", Json::object());
    // No status and an error of blanks. The entry still counts as a rejection, and since nothing
    // is left of the text after trimming, a fixed text is stored in its place.
    server.route("POST", kOperationsPath,
                 FakeResponse::json(200, Json{{"results", {{{"operation_id", id}, {"error", "  "}}}}}));
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev")).failed, 1);
    EXPECT_EQ(sqlite3("SELECT status || '|' || last_error FROM outbox_operations"),
              std::vector<std::string>{"Failed|server rejected operation"});
}

TEST_F(LegacyQueueTest, AHungServerLeavesTheBatchPendingWithOneAttemptMore) {
    queue(0, "table.create", "notes", Json::object());
    queue(1, "table.create", "notes", Json::object());
    server.route("POST", kOperationsPath, FakeResponse::hang());
    StartedTask<LegacySyncResult> send(sender->sendLegacyOperations("dev"));
    // A second caller joins the send in flight.
    StartedTask<LegacySyncResult> joined(sender->sendLegacyOperations("other"));
    // Two callers, yet one request: the device id "other" never goes out, and both callers get the
    // same result.
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return server.requests().size() == 1; }));
    // The clock may move only once the request is under way, so that the time that passes is time
    // spent waiting for the answer.
    ASSERT_TRUE(nurv::testing::waitUntilConnected(api->transport()));
    clock.advance(seconds(24));
    nurv::testing::spinPending();
    // The message is read only if the expectation fails, which is when the send is done and has a
    // result.
    EXPECT_FALSE(send.done()) << send.result().message;
    // Still waiting after 24 s and finished after 25 s, which pins the time limit from both sides.
    clock.advance(seconds(1));
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return send.done() && joined.done(); }));
    EXPECT_EQ(send.result().applied, 0);
    EXPECT_FALSE(send.result().message.empty());
    EXPECT_EQ(joined.result(), send.result());
    EXPECT_EQ(server.requests().size(), 1u);
    // No answer does not tell whether the server applied the batch. The rows therefore stay
    // Pending instead of Failed, with the attempt counted and the error kept.
    EXPECT_EQ(
        sqlite3("SELECT status || ':' || attempt_count || ':' || (last_error IS NOT NULL) FROM outbox_operations"),
        (std::vector<std::string>{"Pending:1:1", "Pending:1:1"}));
}

TEST_F(LegacyQueueTest, ABadClientPhoneIsRefusedLocallyAndNotSent) {
    const std::string id = queue(0, "client.upsert", "clients", Json{{"phone", "912345678"}});
    // The refused row was the only one, so no batch is left to send: one failed, none applied and
    // no request.
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev")),
              (LegacySyncResult{0, 1, "Очередь отклонена локальной проверкой", false}));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(sqlite3("SELECT status || '|' || last_error FROM outbox_operations"),
              std::vector<std::string>{"Failed|Некорректный телефон клиента"});

    struct Case {
        std::string type, table, payload;
        std::optional<std::string> refusal;
    };
    // An operation is checked as a client's by its type, even on table "x", or by its table,
    // whatever the case and spacing. A valid phone_normalized outweighs a bad phone. The broken
    // payload for notes passes, because this check leaves other tables alone.
    for (const Case& c : std::vector<Case>{
             {"client.upsert", "x", "{", "Некорректные данные операции"},
             {"table.patch", " Clients ", "[1]", "Некорректные данные клиента"},
             {"client.upsert", "clients", R"({"phone_normalized":"+79123456789","phone":"1"})", std::nullopt},
             {"table.create", "notes", "{", std::nullopt}}) {
        OutboxJournalEntry operation;
        operation.operation_type = c.type;
        operation.table_name = c.table;
        operation.payload_json = c.payload;
        EXPECT_EQ(validateLegacyOperation(operation), c.refusal) << c.payload;
    }
}

TEST_F(LegacyQueueTest, WithoutAnApiKeyTheQueueStaysLocal) {
    queue(0, "table.create", "notes", Json::object());
    LegacyApiClient keyless(configFor(server.baseUrl()), clock);
    // The group callback may be empty here, as no answer comes that could call it.
    LegacyOperationSender local(*database, keyless, {}, clock);
    EXPECT_EQ(runTask(local.sendLegacyOperations("dev")),
              (LegacySyncResult{0, 0, "API-ключ не задан, очередь остается локально", false}));
    EXPECT_TRUE(server.requests().empty());
    // The missing key is noticed before an attempt is counted, so the row remains as if never
    // tried.
    EXPECT_EQ(sqlite3("SELECT attempt_count FROM outbox_operations"), std::vector<std::string>{"0"});
}

TEST_F(LegacyQueueTest, RowDeletionDropsPendingPatchesAndQueuesOneDelete) {
    insertLegacyOutboxOperation(db(), clock, "dev", "table.patch", Json{{"a", 1}}, std::string("7"), "notes");
    insertLegacyOutboxOperation(db(), clock, "dev", "table.patch", Json{{"a", 1}}, std::string("8"), "notes");
    // Row 7's unsent patch has no use once the row is to be deleted, so the delete takes its
    // place; the patch of row 8 must survive.
    queueLegacyRowDeletion(*database, clock, "dev", 7, "notes");
    EXPECT_EQ(sqlite3("SELECT operation_type || '|' || row_id || '|' || payload_json FROM outbox_operations ORDER BY "
                      "operation_type, row_id"),
              (std::vector<std::string>{"table.delete|7|{\"id\":7}", "table.patch|8|{\"a\":1}"}));
    // Either row may come first here. Both ids were made by the code under test, so both must be
    // 32 lower-case hex digits.
    EXPECT_TRUE(
        std::regex_match(sqlite3("SELECT id FROM outbox_operations LIMIT 1").at(0), std::regex("[0-9a-f]{32}")));

    // One transaction: a failing insert keeps the patches.
    db().execute("CREATE TRIGGER refuse BEFORE INSERT ON outbox_operations BEGIN SELECT RAISE(ABORT, 'full'); END");
    // RAISE(ABORT) undoes the failing insert alone. A patch already removed comes back only if the
    // transaction around both steps is rolled back.
    EXPECT_ANY_THROW(queueLegacyRowDeletion(*database, clock, "dev", 8, "notes"));
    EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM outbox_operations WHERE row_id = '8'"), std::vector<std::string>{"1"});
}

TEST_F(LegacyQueueTest, TheDeviceIdIsCreatedOnceAndKept) {
    const std::string id = loadOrCreateLegacyDeviceId(*database, clock);
    // The id holds the creation time in milliseconds and eight hex digits.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("vantle-" + std::to_string(clock.now().millisSinceEpoch()) + "-[0-9a-f]{8}")))
        << id;
    // With the clock moved on, an id made anew would carry another time and differ from the first.
    clock.advance(seconds(5));
    EXPECT_EQ(loadOrCreateLegacyDeviceId(*database, clock), id);
    EXPECT_EQ(sqlite3("SELECT value FROM app_meta WHERE key = 'device_id'"), std::vector<std::string>{id});
}

// An edit of a row: its quantity as the edit's number and a field of its own.
void editPart(SqliteDatabase& db, const Clock& clock, std::int64_t row, int edit) {
    db.transaction([&] {
        // The extra field, such as e3 for edit 3, stays in the payload when a later edit merges in
        // and overwrites quantity, so a payload shows every edit it carries.
        queueTablePatch(db, clock, "dev", Json{{"quantity", edit}, {"e" + std::to_string(edit), true}}, row, "parts");
    });
}

TEST_F(LegacyQueueTest, AnEditWhileItsRowIsOnTheWireGoesAsANewOperation) {
    editPart(db(), clock, 7, 3);
    server.route("POST", kOperationsPath, [&](const nurv::testing::RecordedRequest& request) {
        std::vector<std::string> ids;
        const Json body = Json::parse(request.body);
        for (const Json& op : body["operations"]) ids.push_back(op["operation_id"]);
        // The answer is held for 3 s, which leaves the operation claimed while the next edit is
        // made.
        return FakeResponse::json(200, okFor(ids)).withDelay(seconds(3));
    });
    StartedTask<LegacySyncResult> send(sender->sendLegacyOperations("dev"));
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return server.requestsHeld() == 1; }));
    // The row's patch has already gone out with quantity 3. Merging 4 into it would let the answer
    // for 3 mark the new value as applied, and it would never be sent.
    editPart(db(), clock, 7, 4);
    clock.advance(seconds(3));
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return send.done(); }));
    EXPECT_EQ(send.result().applied, 1);
    // The answer settles the claimed operation alone; the edit made meanwhile still waits.
    EXPECT_EQ(sqlite3("SELECT status || '|' || json_extract(payload_json, '$.quantity') FROM outbox_operations "
                      "ORDER BY rowid"),
              (std::vector<std::string>{"Applied|3", "Pending|4"}));

    EXPECT_EQ(sendAnsweredLate().applied, 1);
    ASSERT_EQ(server.requests().size(), 2u);
    const Json second = Json::parse(server.requests()[1].body)["operations"];
    ASSERT_EQ(second.size(), 1u);
    // There is no e3 here: the new operation was started from the second edit, not from the
    // payload already sent.
    EXPECT_EQ(second[0]["payload"], (Json{{"id", 7}, {"quantity", 4}, {"e4", true}}));
}

// The issue's no-show: the answer leaves the operation's result out. It may
// have been applied, so it keeps its attempt and goes again unchanged; the
// next edit goes as an operation of its own; and the send is not told as
// applied.
TEST_F(LegacyQueueTest, AnOperationTheAnswerLeavesOutIsTakenForSentAndTheSendForUnconfirmed) {
    editPart(db(), clock, 7, 3);
    // A successful response with an empty result list, so the operation is neither confirmed nor
    // refused.
    server.route("POST", kOperationsPath, FakeResponse::json(200, Json{{"results", Json::array()}}));
    const LegacySyncResult first = runTask(sender->sendLegacyOperations("dev"));
    EXPECT_EQ(first.applied, 0);
    EXPECT_EQ(first.message, "Сервер не подтвердил операции, они будут отправлены снова");
    EXPECT_EQ(sqlite3("SELECT status || ':' || attempt_count || ':' || last_error FROM outbox_operations"),
              std::vector<std::string>{"Pending:1:" + std::string(kLegacyResultMissingText)});

    editPart(db(), clock, 7, 4);
    // The first operation is Pending again but has an attempt behind it. Folding the edit into it
    // would change the payload under an id the server may already have applied, and a server that
    // applies an id once would then skip the new quantity.
    EXPECT_EQ(sqlite3("SELECT json_extract(payload_json, '$.quantity') FROM outbox_operations ORDER BY rowid"),
              (std::vector<std::string>{"3", "4"}));
    // Confirms the first of the two operations only, to get the message for a partly confirmed
    // batch.
    server.route("POST", kOperationsPath, [&](const nurv::testing::RecordedRequest& request) {
        const Json body = Json::parse(request.body);
        return FakeResponse::json(200, okFor({body["operations"][0]["operation_id"].get<std::string>()}));
    });
    const LegacySyncResult second = runTask(sender->sendLegacyOperations("dev"));
    EXPECT_EQ(second.applied, 1);
    EXPECT_EQ(second.message, "Сервер подтвердил не все операции, остальные будут отправлены снова");
    const Json resent = Json::parse(server.requests().at(1).body)["operations"];
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_EQ(resent[0]["payload"], (Json{{"id", 7}, {"quantity", 3}, {"e3", true}})) << "sent again unchanged";
}

// A send a crash cut off left its rows claimed: the next claim takes them
// back as sent.
TEST_F(LegacyQueueTest, RowsAnUnfinishedSendLeftClaimedComeBackAsSent) {
    editPart(db(), clock, 7, 3);
    ASSERT_EQ(claimPendingLegacyOperations(*database).size(), 1u);
    // The first claim stands for a send that ended before its answer was settled. The second must
    // return the same row, or it would stay in Sending for good.
    EXPECT_EQ(claimPendingLegacyOperations(*database).size(), 1u);
    // Two claims, but a single attempt counted.
    EXPECT_EQ(sqlite3("SELECT status || ':' || attempt_count FROM outbox_operations"),
              std::vector<std::string>{"Sending:1"});
    // Even when Pending, the row must take no further edit, because its attempt shows it may have
    // been sent.
    db().execute("UPDATE outbox_operations SET status = 'Pending' WHERE status = 'Sending'");
    editPart(db(), clock, 7, 4);
    EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM outbox_operations"), std::vector<std::string>{"2"});
}

TEST_F(LegacyQueueTest, AnAnswerNamingOtherOperationsSettlesOnlyTheBatchOnce) {
    const std::string sent = queue(0, "table.patch", "notes", Json{{"a", 1}});
    server.route("POST", kOperationsPath, [&](const nurv::testing::RecordedRequest&) {
        // Queued while the batch is out; the answer names it too.
        const std::string late = queue(1, "table.patch", "notes", Json{{"a", 2}});
        // The batch's own operation is named twice, and one that was not in the batch is named as
        // well.
        return FakeResponse::json(200, Json{{"results",
                                             {{{"operation_id", sent}, {"status", "ok"}},
                                              {{"operation_id", sent}, {"status", "ok"}},
                                              {{"operation_id", late}, {"status", "ok"}}}}});
    });
    // The repeated result counts once. The late operation stays Pending without an attempt;
    // settling it by id alone would lose a change the server never received.
    EXPECT_EQ(runTask(sender->sendLegacyOperations("dev")).applied, 1);
    EXPECT_EQ(sqlite3("SELECT status || ':' || attempt_count FROM outbox_operations ORDER BY created_at"),
              (std::vector<std::string>{"Applied:1", "Pending:0"}));
}

// Random edits of three rows interleaved with sends whose answers come late,
// are lost after the server applied the batch, name every result twice, or
// refuse the batch. The server applies an operation id once, as the legacy
// server does. After a drain the server holds each row's last edit, each
// edit went out in exactly one operation, and a repeated operation went
// with the same payload.
TEST_F(LegacyQueueTest, EditsDuringSendsReachTheServerOnceInAnyInterleaving) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed starts with an empty queue and no recorded requests, so its checks see its own
        // operations only.
        db().execute("DELETE FROM outbox_operations");
        server.clearRequests();
        // A fixed seed repeats the same steps on every run, and the trace above names the seed of
        // a failure.
        std::mt19937 random(seed);
        std::map<std::int64_t, Json> serverRows;
        std::set<std::string> appliedIds;
        // Every payload text seen under an id. A second text in a set means that an operation
        // changed between two sends.
        std::map<std::string, std::set<std::string>> payloadsById;
        std::map<std::int64_t, int> lastEdit;
        // The order matters: the random steps draw from the first four values, and ok, the fifth,
        // is kept for the drain.
        enum class Answer { late, lost, doubled, refused, ok };
        Answer answer = Answer::ok;
        server.route("POST", kOperationsPath, [&](const nurv::testing::RecordedRequest& request) {
            // Refused before anything is applied, unlike lost, which applies the batch and then
            // cuts the connection.
            if (answer == Answer::refused) return FakeResponse::json(500, Json{{"error", "down"}});
            Json results = Json::array();
            const Json body = Json::parse(request.body);
            for (const Json& op : body["operations"]) {
                const std::string id = op["operation_id"];
                payloadsById[id].insert(op["payload"].dump());
                // The insert reports false for an id seen before, so an operation sent again is
                // confirmed but not applied twice.
                if (appliedIds.insert(id).second) {
                    for (const auto& field : op["payload"].items()) {
                        serverRows[op["payload"]["id"].get<std::int64_t>()][field.key()] = field.value();
                    }
                }
                results.push_back({{"operation_id", id}, {"status", "ok"}});
                if (answer == Answer::doubled) results.push_back({{"operation_id", id}, {"status", "ok"}});
            }
            if (answer == Answer::lost) return FakeResponse::reset().withDelay(seconds(3));
            return FakeResponse::json(200, Json{{"results", results}}).withDelay(seconds(3));
        });
        int edits = 0;
        const auto edit = [&] {
            // Just three rows, so that edits often meet an operation of the same row that is
            // waiting or on the wire.
            const std::int64_t row = 1 + static_cast<std::int64_t>(random() % 3);
            editPart(db(), clock, row, ++edits);
            lastEdit[row] = edits;
        };
        for (int step = 0; step < 25; ++step) {
            if (random() % 2 == 0) {
                edit();
                continue;
            }
            answer = static_cast<Answer>(random() % 4);
            StartedTask<LegacySyncResult> send(sender->sendLegacyOperations("dev"));
            // An empty queue or an undelayed refusal ends the send without the server holding a
            // request.
            ASSERT_TRUE(nurv::testing::spinUntil([&] { return send.done() || server.requestsHeld() == 1; }));
            // Up to three edits arrive while the batch may still be out. They must not alter its
            // operations.
            for (unsigned n = random() % 4; n > 0; --n) edit();
            clock.advance(seconds(3));
            ASSERT_TRUE(nurv::testing::spinUntil([&] { return send.done(); }));
        }
        answer = Answer::ok;
        // Five rounds at most, so a queue that does not drain fails the next check instead of
        // looping on.
        for (int round = 0; round < 5 && countPendingLegacyOperations(*database) > 0; ++round) sendAnsweredLate();

        EXPECT_EQ(sqlite3("SELECT COUNT(*) FROM outbox_operations WHERE status <> 'Applied'"),
                  std::vector<std::string>{"0"});
        for (const auto& [row, last] : lastEdit) EXPECT_EQ(serverRows[row]["quantity"], last) << "row " << row;
        // Edits are counted through their own fields: e12 counts for edit 12, while id and
        // quantity do not begin with e.
        std::map<int, int> operationsPerEdit;
        for (const auto& [id, payloads] : payloadsById) {
            EXPECT_EQ(payloads.size(), 1u) << id;
            const Json payload = Json::parse(*payloads.begin());
            for (const auto& field : payload.items()) {
                if (field.key().front() == 'e') ++operationsPerEdit[std::stoi(field.key().substr(1))];
            }
        }
        // An edit that never went out has no entry and reads as 0, so lost edits fail here as well
        // as repeated ones.
        for (int k = 1; k <= edits; ++k) EXPECT_EQ(operationsPerEdit[k], 1) << "edit " << k;
    }
}

class LegacyPhotoTest : public LegacyQueueTest {
protected:
    void addPhoto(const std::string& localId, int minute) {
        // The next attempt time is left unset, which makes a new photo due at once. created_at
        // carries the minute, so p1 is older than p2.
        db().execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, status, "
            "created_at, updated_at, attempt_count) VALUES (?, 5, 'a.jpg', 'image/jpeg', 'data:x', 'face', "
            "'Pending', ?, ?, 0)",
            {localId, outboxTimeText(clock.now() + std::chrono::minutes(minute)), outboxTimeText(clock.now())});
    }
    void SetUp() override {
        LegacyQueueTest::SetUp();
        // The number source always answers 0, so the retry time can be compared exactly.
        photos = std::make_unique<LegacyClientPhotoOutbox>(*database, *api, clock, [](std::uint32_t) { return 0u; });
    }
    void TearDown() override {
        // Released first, since it works on the client and database that the base class takes
        // down.
        photos.reset();
        LegacyQueueTest::TearDown();
    }
    std::unique_ptr<LegacyClientPhotoOutbox> photos;
};

TEST_F(LegacyPhotoTest, AFailedPhotoBacksOffAndTheOthersStillGo) {
    addPhoto("p1", 0);
    addPhoto("p2", 1);
    server.route("POST", "/api/offline/clients/5/photos", [](const nurv::testing::RecordedRequest& request) {
        // The older photo fails, which shows that one failure does not hold up the photo behind
        // it.
        if (Json::parse(request.body)["local_photo_id"] == "p1") return FakeResponse::json(500, Json{{"e", 1}});
        return FakeResponse::json(200, Json{{"item", {{"id", "77"}, {"url", " /p/2.jpg "}}}});
    });
    EXPECT_EQ(runTask(photos->uploadLegacyClientPhotos("dev")), 1);
    // p1 stays Pending and is due 5 s later. For p2 the id sent as text is stored as 77, and it
    // needs no further attempt.
    EXPECT_EQ(
        sqlite3("SELECT local_id || '|' || status || '|' || attempt_count || '|' || COALESCE(server_photo_id, "
                "'-') || '|' || COALESCE(next_attempt_at, '-') FROM client_photo_outbox ORDER BY local_id"),
        (std::vector<std::string>{"p1|Pending|1|-|" + outboxTimeText(clock.now() + seconds(5)), "p2|Applied|1|77|-"}));
    // Not due yet: nothing is sent.
    server.clearRequests();
    EXPECT_EQ(runTask(photos->uploadLegacyClientPhotos("dev")), 0);
    EXPECT_TRUE(server.requests().empty());
    clock.advance(seconds(5));
    // A photo is due at the very moment of its retry time. One request goes out, for p1; it fails
    // again, so one photo still waits.
    runTask(photos->uploadLegacyClientPhotos("dev"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(countPendingLegacyPhotos(*database), 1);
}

TEST(LegacyPhotoAnswerTest, IdAndAddressComeFromTheFirstPresentField) {
    // An id at the top level wins over the one in item. A number written as text is accepted,
    // other text is not.
    EXPECT_EQ(photoIdFromUploadAnswer(Json{{"id", 3}, {"item", {{"id", 4}}}}), 3);
    EXPECT_EQ(photoIdFromUploadAnswer(Json{{"item", {{"id", "4"}}}}), 4);
    EXPECT_EQ(photoIdFromUploadAnswer(Json{{"item", {{"id", "x"}}}}), std::nullopt);
    // The order is not simply top level first: thumb_url wins over the item's photo_url, yet the
    // item's url wins over file_url. A blank address counts as absent.
    EXPECT_EQ(photoUrlFromUploadAnswer(Json{{"thumb_url", "t"}, {"item", {{"photo_url", "p"}}}}), "t");
    EXPECT_EQ(photoUrlFromUploadAnswer(Json{{"item", {{"url", "u"}}}, {"file_url", "f"}}), "u");
    EXPECT_EQ(photoUrlFromUploadAnswer(Json{{"file_url", " f "}}), "f");
    EXPECT_EQ(photoUrlFromUploadAnswer(Json{{"photo_url", "  "}}), std::nullopt);
}

}  // namespace
}  // namespace nurv
