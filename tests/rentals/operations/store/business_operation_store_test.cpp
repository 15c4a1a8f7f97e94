/*
 * Exercises the operation store and its row helpers against a database from the shared fixture:
 * data is written inside transactions, then read back through the same connection or with
 * sqlite3Output on the file. The first tests follow one payload from staging into its cache row
 * and outbox event, and check that an exception undoes both. The middle ones cover the helpers
 * that check, decode and write rows. The last ones leave storage aside and drive the refresh that
 * precedes an operation, with a fake clock so that time moves only when a test advances it.
 */
#include "rentals/operations/store/business_operation_store.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/json/canonical_json.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <cstdio>
#include <stdexcept>

#include "operations_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::OperationsDatabaseTest;
using testing::sqlite3Output;

const char* const kOperationId = "7a3c2f1e-0b4d-4e5f-8a9b-1c2d3e4f5a6b";
const char* const kEventId = "0f1e2d3c-4b5a-4968-8776-655443322110";
const char* const kBusinessOperationStorePointId = "11111111-2222-4333-8444-555555555555";

// The keys are deliberately out of alphabetical order, also inside "nested", and the values
// include Cyrillic text, escaped quotes, a fraction and a null, so a fingerprint matches only if
// sorting, escaping and number format all agree. The place of "status", fourth in insertion order,
// matters to the round-trip test.
Json testPayload() {
    Json payload = Json::object();
    payload["id"] = kOperationId;
    payload["kind"] = "client_note";
    payload["point_id"] = kBusinessOperationStorePointId;
    payload["status"] = "draft";
    payload["occurred_at"] = "2026-01-01T10:00:00.000Z";
    payload["note"] = "Ёлка, \"кавычки\"";
    payload["amount"] = 12.5;
    payload["count"] = 3;
    payload["nested"] = Json::parse(R"({"z":1,"a":[{"y":2,"b":null}]})");
    return payload;
}

// The digest a second, independent implementation gives for the payload.
std::string pythonFingerprint(const Json& payload) {
    // Sorted keys, no spaces and unescaped UTF-8 define the bytes that are hashed: "nested"
    // becomes {"a":[{"b":null,"y":2}],"z":1}. The script uses single quotes only, because the
    // shell command below wraps it in double quotes.
    const std::string script =
        "import hashlib,json,sys; v=json.loads(sys.stdin.read()); "
        "print(hashlib.sha256(json.dumps(v,sort_keys=True,separators=(',',':'),ensure_ascii=False)"
        ".encode('utf-8')).hexdigest())";
    const std::string path = ::testing::TempDir() + "/fingerprint_input.json";
    std::FILE* input = std::fopen(path.c_str(), "w");
    const std::string text = payload.dump();
    std::fwrite(text.data(), 1, text.size(), input);
    // Closing flushes the text to disk before the Python process opens the same file.
    std::fclose(input);
    std::FILE* pipe = ::popen(("python3 -c \"" + script + "\" < '" + path + "'").c_str(), "r");
    // The hex digest and its newline take 65 bytes, so one read of up to 127 holds the whole
    // output.
    char buffer[128] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    std::string digest(buffer, n);
    while (!digest.empty() && digest.back() == '\n') digest.pop_back();
    return digest;
}

class BusinessOperationStoreTest : public OperationsDatabaseTest {};

TEST_F(BusinessOperationStoreTest, StagedOperationLeavesOnePendingRowAndOneOutboxEvent) {
    const Json payload = testPayload();
    db().transaction([&] {
        store->stageBusinessOperation(db(), kEventId, payload["occurred_at"], kOperationId, payload,
                                      kBusinessOperationStorePointId);
    });
    // The connection is closed here, so the rest of the test reads the rows by file path instead
    // of through db().
    db().close();

    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations'"),
              "1");
    // The cache row's own status becomes "pending", while the payload's "draft" is kept under
    // command_status. Both timestamps equal the occurred_at value passed to the staging call.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json,'$.status') || '|' || "
                            "json_extract(payload_json,'$.command_status') || '|' || revision || '|' || point_id || "
                            "'|' || changed_at || '|' || cached_at FROM next_entity_cache WHERE "
                            "entity_type='business_operations'"),
              std::string("pending|draft|1|") + kBusinessOperationStorePointId +
                  "|2026-01-01T10:00:00.000Z|2026-01-01T10:00:00.000Z");
    const std::string fingerprint =
        sqlite3Output(file(),
                      "SELECT json_extract(payload_json,'$.command_fingerprint') FROM next_entity_cache WHERE "
                      "entity_type='business_operations'");
    // The digest covers the payload as the caller gave it, before command_status and the
    // fingerprint itself were added to the row.
    EXPECT_EQ(fingerprint, pythonFingerprint(payload));
    EXPECT_EQ(fingerprint.size(), 64U);

    // The aggregates fold the table into one line of output. With a count of 1, each MIN is simply
    // that single row's value.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT COUNT(*) || '|' || MIN(status) || '|' || MIN(entity_type) || '|' || "
                            "MIN(entity_id) || '|' || MIN(event_id) || '|' || MIN(revision) FROM "
                            "next_outbox_events"),
              std::string("1|Pending|business_operations|") + kOperationId + "|" + kEventId + "|1");
    const Json event = Json::parse(sqlite3Output(file(), "SELECT payload_json FROM next_outbox_events"));
    // The event carries the caller's payload, not the rewritten cache row: its status is still
    // "draft" and the row's bookkeeping keys are absent. The actor id is the one addition, which
    // the comparison after the erase proves.
    EXPECT_FALSE(event.contains("command_fingerprint"));
    EXPECT_EQ(event["status"], "draft");
    EXPECT_FALSE(event.contains("revision"));
    EXPECT_EQ(event["_offline_actor_user_id"], "actor-1");
    Json withoutActor = event;
    withoutActor.erase("_offline_actor_user_id");
    EXPECT_EQ(withoutActor, payload);
}

TEST_F(BusinessOperationStoreTest, ThrowInTheBodyLeavesNothing) {
    const Json payload = testPayload();
    // The throw comes after both writes, so the zero counts below show that the transaction rolled
    // back an unrelated row as well as the staged operation. The exception must also reach the
    // caller with its type intact.
    EXPECT_THROW(db().transaction([&] {
        upsertProjectedEntityRow(store->entityCache(), db(), "row-1", "rentals", "2026-01-01T10:00:00.000Z",
                                 Json::object({{"id", "row-1"}}), kBusinessOperationStorePointId, 1);
        store->stageBusinessOperation(db(), kEventId, "2026-01-01T10:00:00.000Z", kOperationId, payload,
                                      kBusinessOperationStorePointId);
        throw StateError("refused late");
    }),
                 StateError);
    db().close();
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_entity_cache"), "0");
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_outbox_events"), "0");
}

TEST_F(BusinessOperationStoreTest, RowPayloadRoundTripsToTheStagedPayload) {
    const Json payload = testPayload();
    const Json row = businessOperationRowPayload(payload);
    EXPECT_EQ(row["command_status"], "draft");
    EXPECT_EQ(row["status"], "pending");
    // A status key already present keeps its place.
    auto key = row.begin();
    // Insertion order is id, kind, point_id, status, so index 3 is the status key. Erasing and
    // adding it again would have moved it to the end.
    std::advance(key, 3);
    EXPECT_EQ(key.key(), "status");
    // Reading the row back reverses the renaming: "draft" returns to status and command_status
    // disappears, leaving exactly the staged payload.
    EXPECT_EQ(entityPayloadOrRowFields(row), payload);

    // With no status to preserve, no command_status is written, and the reverse step must drop the
    // row's status rather than report one the payload never had.
    Json noStatus = payload;
    noStatus.erase("status");
    const Json plainRow = businessOperationRowPayload(noStatus);
    EXPECT_FALSE(plainRow.contains("command_status"));
    EXPECT_EQ(entityPayloadOrRowFields(plainRow), noStatus);

    // When a row has payload_json, that text decides the result. Text that cannot be parsed gives
    // an empty object instead of an exception or the row's own fields.
    Json embedded = Json::object({{"payload_json", "not json"}});
    EXPECT_EQ(entityPayloadOrRowFields(embedded), Json::object());
    embedded["payload_json"] = R"({"id":"x"})";
    EXPECT_EQ(entityPayloadOrRowFields(embedded), Json::parse(R"({"id":"x"})"));
}

TEST_F(BusinessOperationStoreTest, RowChecksAndPayloadDecoding) {
    // The last argument marks this row as deleted. It therefore still blocks reuse of its id, yet
    // cannot be used as a live record, and the two checks below must disagree about it.
    seedRow("rentals", "gone", Json::object({{"id", "gone"}}), 1, "delete");
    seedRow("rentals", "live", Json::object({{"id", "live"}}));
    db().transaction([&] {
        // The exception is caught inside the transaction body, so the transaction does not see it
        // and the following checks run in the same one.
        try {
            requireEntityAbsent(db(), "rentals", "gone");
            ADD_FAILURE() << "a deleted row must count as existing";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Запись «прокат» с таким номером уже есть в локальной базе.");
        }
        try {
            requireLiveEntityCacheRow(db(), "rentals", "gone");
            ADD_FAILURE() << "a deleted row is not live";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "В локальной базе нет записи «прокат». Обновите данные и повторите.");
        }
        EXPECT_EQ(requireLiveEntityCacheRow(db(), "rentals", "live")["entity_id"], "live");
        EXPECT_NO_THROW(requireEntityAbsent(db(), "rentals", "new"));
    });
    // This decoder is strict where entityPayloadOrRowFields is lenient: broken JSON throws, and so
    // does valid JSON that is not an object. A null payload is accepted as empty.
    EXPECT_THROW(decodeEntityPayload(Json::object({{"payload_json", "[1]"}})), FormatError);
    EXPECT_THROW(decodeEntityPayload(Json::object({{"payload_json", "{"}})), FormatError);
    EXPECT_EQ(decodeEntityPayload(Json::object({{"payload_json", nullptr}})), Json::object());
}

TEST_F(BusinessOperationStoreTest, CashEntriesAreCheckedThenWrittenWithTheirBusinessDay) {
    // The first entry supplies its day directly and has a blank shift_id, which must be stored as
    // null. The second has only created_at, so its day is worked out from the time: 22:30 UTC plus
    // three hours is 01:30 on 6 January.
    const Json entries = Json::parse(R"([
        {"id":"aaaaaaaa-0000-4000-8000-000000000001","date":"2026-01-05","shift_id":"  ","amount":100},
        {"id":"aaaaaaaa-0000-4000-8000-000000000002","created_at":"2026-01-05T22:30:00.000Z","amount":50}
    ])");
    db().transaction([&] {
        // The id check has to precede the write, because once recorded these same ids would be
        // refused as already existing.
        requireUniqueCashOperationIds(db(), entries);
        recordCashEntries(store->entityCache(), db(), entries, kBusinessOperationStorePointId,
                          "2026-01-05T22:30:00.000Z");
    });
    EXPECT_EQ(db().queryValue("SELECT business_date FROM next_entity_cache WHERE entity_id = ?",
                              {"aaaaaaaa-0000-4000-8000-000000000001"}),
              "2026-01-05");
    EXPECT_TRUE(db().queryValue("SELECT cash_shift_id FROM next_entity_cache WHERE entity_id = ?",
                                {"aaaaaaaa-0000-4000-8000-000000000001"})
                    .is_null());
    // 22:30 UTC is already the next day in Moscow.
    EXPECT_EQ(db().queryValue("SELECT business_date FROM next_entity_cache WHERE entity_id = ?",
                              {"aaaaaaaa-0000-4000-8000-000000000002"}),
              "2026-01-06");
    EXPECT_EQ(db().queryValue("SELECT point_id FROM next_entity_cache WHERE entity_id = ?",
                              {"aaaaaaaa-0000-4000-8000-000000000002"}),
              kBusinessOperationStorePointId);

    // A date that is there but gives no day leaves the row without one: the
    // other times of the row do not stand in for it.
    const Json undated = Json::parse(R"([
        {"id":"aaaaaaaa-0000-4000-8000-000000000003","date":"","created_at":"2026-01-05T10:00:00.000Z","amount":1},
        {"id":"aaaaaaaa-0000-4000-8000-000000000004","date":"вчера","occurred_at":"2026-01-05T10:00:00.000Z","amount":1},
        {"id":"aaaaaaaa-0000-4000-8000-000000000005","date":null,"created_at":"2026-01-04T10:00:00.000Z","amount":1}
    ])");
    db().transaction([&] {
        recordCashEntries(store->entityCache(), db(), undated, kBusinessOperationStorePointId,
                          "2026-01-05T22:30:00.000Z");
    });
    // The lower bound leaves out the two entries written earlier. Without coalesce, joining a null
    // day would turn the whole line into null and hide the id.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT entity_id || '=' || coalesce(business_date, 'null') FROM next_entity_cache WHERE "
                            "entity_id LIKE 'aaaaaaaa-0000-4000-8000-00000000000%' AND entity_id > "
                            "'aaaaaaaa-0000-4000-8000-000000000002' ORDER BY entity_id"),
              "aaaaaaaa-0000-4000-8000-000000000003=null\naaaaaaaa-0000-4000-8000-000000000004=null\n"
              "aaaaaaaa-0000-4000-8000-000000000005=2026-01-04");

    // Returns the refusal message, or an empty string when the list is accepted, so each case
    // below can be compared as plain text.
    const auto refusal = [&](const Json& list) {
        try {
            db().transaction([&] { requireUniqueCashOperationIds(db(), list); });
        } catch (const StateError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal(Json::parse(R"([{"id":"not-a-uuid"}])")), "cash operation must have a valid server UUID.");
    EXPECT_EQ(refusal(Json::parse(R"([{"amount":1}])")), "cash operation must have a valid server UUID.");
    // The two ids differ only in letter case, so duplicates are detected without regard to case.
    EXPECT_EQ(refusal(Json::parse(
                  R"([{"id":"bbbbbbbb-0000-4000-8000-000000000001"},{"id":"BBBBBBBB-0000-4000-8000-000000000001"}])")),
              "The same cash operation id was used twice.");
    // This id was committed by the first transaction of the test, so the clash is with a stored
    // row and not within the list.
    EXPECT_EQ(refusal(Json::parse(R"([{"id":"aaaaaaaa-0000-4000-8000-000000000001"}])")),
              "Запись «кассовая операция» с таким номером уже есть в локальной базе.");
}

TEST_F(BusinessOperationStoreTest, EveryWriteKeepsTheParentColumnCurrent) {
    db().transaction([&] {
        // The same item is written twice, moving from rental-a to rental-b. The parent column is
        // kept apart from the payload and would go stale if an update refreshed only the payload.
        upsertProjectedEntityRow(store->entityCache(), db(), "item-1", "rental_items", "2026-01-01T10:00:00.000Z",
                                 Json::object({{"id", "item-1"}, {"rental_id", "rental-a"}}),
                                 kBusinessOperationStorePointId, 1);
        upsertProjectedEntityRow(store->entityCache(), db(), "item-1", "rental_items", "2026-01-01T11:00:00.000Z",
                                 Json::object({{"id", "item-1"}, {"rental_id", "rental-b"}}),
                                 kBusinessOperationStorePointId, 2);
    });
    EXPECT_EQ(db().queryValue("SELECT parent_id FROM next_entity_cache WHERE entity_id = 'item-1'"), "rental-b");
    EXPECT_EQ(db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_id = 'item-1'"), 2);
}

// A hook that never completes.
QCoro::Task<void> hangingHook(Completion<void> never) { co_await never; }

TEST(PreOperationRefreshTest, AHungHookCostsThreeSecondsOfTheClock) {
    testing::FakeClock clock;
    MainDatabase unused(AppDataLocation{});
    // Copies of a completion share one state: the hook waits on its own copy, and setting the
    // value here at the end still releases it.
    Completion<void> never;
    BusinessOperationStore store(
        unused, [] { return std::optional<std::string>(); }, [never] { return hangingHook(never); }, clock);
    bool done = false;
    // The lambda captures nothing and takes pointers, since coroutine parameters are copied into
    // the coroutine frame while captures stay in the lambda object.
    auto run = [](BusinessOperationStore* s, bool* flag) -> QCoro::Task<void> {
        co_await s->awaitPreOperationRefresh();
        *flag = true;
    };
    QCoro::Task<void> task = run(&store, &done);
    testing::spinPending();
    EXPECT_FALSE(done);
    // The two steps pin the limit exactly: at 2999 ms the caller still waits, and one more
    // millisecond makes 3000 and lets it go on.
    clock.advance(std::chrono::milliseconds(2999));
    testing::spinPending();
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(1));
    testing::spinPending();
    EXPECT_TRUE(done);
    // The abandoned hook ran on by itself; let it end so nothing is left.
    never.setValue();
    testing::spinPending();
}

TEST(PreOperationRefreshTest, FailingHooksAreIgnored) {
    testing::FakeClock clock;
    MainDatabase unused(AppDataLocation{});
    // This hook has no co_return, so it is an ordinary function and throws during the call itself,
    // before any task exists to await.
    BusinessOperationStore throwing(
        unused, [] { return std::optional<std::string>(); },
        []() -> QCoro::Task<void> { throw std::runtime_error("synchronous failure"); }, clock);
    EXPECT_NO_THROW(testing::runTask(throwing.awaitPreOperationRefresh()));
    // The co_return is never reached, but it makes this lambda a coroutine, so its exception is
    // stored in the task and appears only when the task is awaited.
    auto failing = []() -> QCoro::Task<void> {
        throw StateError("refresh failed");
        co_return;
    };
    BusinessOperationStore failingStore(
        unused, [] { return std::optional<std::string>(); }, failing, clock);
    EXPECT_NO_THROW(testing::runTask(failingStore.awaitPreOperationRefresh()));
    // A hook that ends early must also cancel its timeout; a leftover call would still be pending
    // on the clock.
    EXPECT_EQ(clock.pendingCalls(), 0U);
}

}  // namespace
}  // namespace nurv
