/*
 * Tests how the cache gives up local state when the server has refused a change and answered that
 * its own state wins. A test puts a row in next_entity_cache and an event with an answer in
 * next_outbox_events, calls applyRejectedServerState, then checks the returned number of changes,
 * the row and the drawer refresh marker in app_meta. Depending on type and answer the row is
 * overwritten, quarantined or tombstoned; another unresolved event for the same entity leaves it
 * alone. A repeated call must find nothing to do. The point scope passed in names the marker.
 */
#include "cache/store/rejected_server_state.h"

#include "cache/store/pulled_changes.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

// The fake clock's starting instant with milliseconds, the form in which the cache stores it.
// After the clock is advanced, a column still equal to this proves that no second write happened.
constexpr const char* kNow = "2026-01-01T00:00:00.000Z";

class RejectedServerStateTest : public CacheDatabaseTest {
protected:
    // A null answer becomes SQL NULL and a string goes in raw, which lets a test store text that
    // isn't JSON; other values are dumped. The event id is built from the sequence, so events that
    // coexist need different sequences. revision is Json so that a case can pass it as text.
    void insertEvent(const std::string& type, const std::string& entityId, const std::string& status,
                     const Json& answer, std::int64_t sequence, Json revision = 1) {
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
            "revision, status, created_at, updated_at, local_sequence, server_response_json) "
            "VALUES (?, ?, ?, '{}', 'h', ?, ?, 'c', 'u', ?, ?)",
            {"ev-" + std::to_string(sequence), type, entityId, revision, status, sequence,
             answer.is_null() ? Json() : Json(answer.is_string() ? answer.get<std::string>() : answer.dump())});
    }
    void rejected(const std::string& type, const std::string& entityId, const Json& answer, std::int64_t sequence,
                  Json revision = 1) {
        insertEvent(type, entityId, "Rejected", answer, sequence, revision);
    }
    // A row under exactly the given stored type name.
    void cacheRow(const std::string& type, const std::string& id, const Json& payload, std::int64_t revision) {
        // Replacing lets a loop turn the same id back into a live row with its old content. The
        // cached_at of a month earlier makes a rewrite visible.
        db().execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
            "cached_at) VALUES (?, ?, ?, 'upsert', ?, '2025-12-01T00:00:00.000Z')",
            {type, id, payload.dump(), revision});
    }
    // Null leaves the server_payload key out altogether, while an empty object or a string is
    // stored as given, so the quarantine test covers three different answers.
    static Json serverWins(const Json& payload) {
        Json answer = {{"resolution", "server_wins"}};
        if (!payload.is_null()) answer["server_payload"] = payload;
        return answer;
    }
    Json marker(const std::string& scope) {
        return db().queryValue("SELECT value FROM app_meta WHERE key = ?", {cashDrawerRefreshMarkerKey(scope)});
    }
};

TEST_F(RejectedServerStateTest, ServerPayloadReplacesAliasRowAndIsWrittenOnlyOnce) {
    // The row sits under the alias cash/operations. It must go and the state must land under
    // cash_operations, or two rows would describe one operation. The spaces around the event's
    // type and id are trimmed for the match. Revision 7 comes from the server payload, not from
    // the event's 3, and the id is added to the stored payload.
    cacheRow("cash/operations", "op1", {{"amount", 100}, {"revision", 5}}, 5);
    rejected(" cash/operations ", " op1 ", serverWins({{"amount", 90}, {"revision", 7}}), 10, 3);

    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 1);
    EXPECT_EQ(cacheColumn("cash/operations", "op1", "revision"), Json());
    EXPECT_EQ(cacheColumn("cash_operations", "op1", "revision"), 7);
    EXPECT_EQ(cacheColumn("cash_operations", "op1", "payload_json"), R"({"id":"op1","amount":90,"revision":7})");
    EXPECT_EQ(cacheColumn("cash_operations", "op1", "cached_at"), kNow);
    EXPECT_EQ(marker("p1"), std::string(kNow) + "|reconcile");

    // The cache holds that state now: later calls change nothing, so the
    // triggers do not fire and the reports do not go stale again.
    db().execute("DELETE FROM app_meta WHERE key = ?", {cashDrawerRefreshMarkerKey("p1")});
    // Read after the first write, so a needless rewrite by the second call would show in the
    // generation, and in cached_at once the clock has moved.
    const std::int64_t generation = store->reportSourceGeneration();
    clock.advance(std::chrono::minutes(1));
    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0);
    EXPECT_EQ(store->reportSourceGeneration(), generation);
    EXPECT_EQ(cacheColumn("cash_operations", "op1", "cached_at"), kNow);
    EXPECT_EQ(marker("p1"), Json());
}

TEST_F(RejectedServerStateTest, RevisionDecidesWhetherTheServerStateIsWritten) {
    // The stored revision is the higher of the column and the one inside the payload. The server's
    // is its payload's own, or the event's when the payload has none, and either may be text. The
    // local row is kept when its revision is higher. Second case: column 5, payload 8, server 7,
    // so 8 > 7 keeps it. Equal revisions, 7 and 7, still write because the content differs.
    const struct {
        const char* name;
        std::int64_t storedRevision;
        Json storedPayload;
        Json serverPayload;
        Json eventRevision;
        int changed;
        Json revisionAfter;
    } cases[] = {
        {"older stored", 5, {{"v", "local"}}, {{"v", "server"}, {"revision", 7}}, 1, 1, 7},
        {"own payload revision newer",
         5,
         {{"v", "local"}, {"revision", 8}},
         {{"v", "server"}, {"revision", 7}},
         1,
         0,
         5},
        {"stored column newer", 9, {{"v", "local"}}, {{"v", "server"}, {"revision", 7}}, 1, 0, 9},
        {"equal revision, other payload", 7, {{"v", "local"}}, {{"v", "server"}, {"revision", "7"}}, 1, 1, 7},
        {"event revision when payload has none", 2, {{"v", "local"}}, {{"v", "server"}}, "4", 1, 4},
        {"event revision older", 6, {{"v", "local"}}, {{"v", "server"}}, 4, 0, 6},
    };
    std::int64_t sequence = 0;
    for (const auto& c : cases) {
        const std::string id = std::string("r-") + c.name;
        cacheRow("rentals", id, c.storedPayload, c.storedRevision);
        rejected("rentals", id, serverWins(c.serverPayload), ++sequence, c.eventRevision);
        EXPECT_EQ(applyRejectedServerState(*store, "p1"), c.changed) << c.name;
        EXPECT_EQ(cacheColumn("rentals", id, "revision"), c.revisionAfter) << c.name;
        db().execute("DELETE FROM next_outbox_events");
    }
    // A rental is no cash drawer type: no marker.
    EXPECT_EQ(marker("p1"), Json());
}

TEST_F(RejectedServerStateTest, MissingServerPayloadQuarantinesTheLiveRowOnce) {
    // A missing payload, an empty object and a string all count as no usable state. The row then
    // turns into a deleted one whose payload holds just the id and a flag, so the refused local
    // content is gone.
    for (const Json& payload : {Json(), Json::object(), Json("text")}) {
        db().execute("DELETE FROM next_outbox_events");
        cacheRow("clients", "c1", {{"name", "Local"}}, 3);
        rejected("clients", "c1", serverWins(payload), 1);
        EXPECT_EQ(applyRejectedServerState(*store, "p1"), 1) << payload.dump();
        EXPECT_EQ(cacheColumn("clients", "c1", "operation"), "delete");
        EXPECT_EQ(cacheColumn("clients", "c1", "payload_json"),
                  R"({"id":"c1","quarantined_after_server_rejection":true})");
        EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0) << payload.dump();
    }
    EXPECT_EQ(marker("p1"), Json());

    // The cash/shifts event finds the row stored as cash_shifts, and a drawer type sets the marker
    // even when its row is merely quarantined.
    cacheRow("cash_shifts", "s1", {{"status", "open"}}, 1);
    rejected("cash/shifts", "s1", serverWins(nullptr), 2);
    EXPECT_EQ(applyRejectedServerState(*store, "*"), 1);
    EXPECT_EQ(marker("*"), std::string(kNow) + "|reconcile");
}

TEST_F(RejectedServerStateTest, RejectedBusinessOperationIsTombstonedOnce) {
    cacheRow("business_operations", "bo1", {{"kind", "rental_close"}}, 1);
    // The server payload is not written for this type: the row keeps its own payload, operation
    // turns to delete and changed_at takes the clock's time. A second tombstone would move
    // changed_at on by the minute added below.
    rejected("business_operations", "bo1", serverWins({{"revision", 3}}), 1);
    EXPECT_EQ(applyRejectedServerState(*store, "?"), 1);
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "operation"), "delete");
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "changed_at"), kNow);
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "payload_json"), R"({"kind":"rental_close"})");
    EXPECT_EQ(marker("?"), std::string(kNow) + "|reconcile");

    clock.advance(std::chrono::minutes(1));
    EXPECT_EQ(applyRejectedServerState(*store, "?"), 0);
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "changed_at"), kNow);
}

TEST_F(RejectedServerStateTest, EventsWithoutAServerWinsAnswerAreLeftAlone) {
    // The nine events share one call, so a single one wrongly accepted would show in the row or
    // the return value. The resolution is compared exactly, without the trimming that types and
    // ids get.
    cacheRow("clients", "c1", {{"name", "Local"}}, 1);
    rejected("clients", "c1", Json(), 1);                            // no answer
    rejected("clients", "c1", "not json", 2);                        // undecodable
    rejected("clients", "c1", Json::array({"server_wins"}), 3);      // no object
    rejected("clients", "c1", {{"resolution", "client_wins"}}, 4);   // other resolution
    rejected("clients", "c1", {{"resolution", " server_wins"}}, 5);  // not exact
    rejected("clients", "  ", serverWins({{"name", "Server"}}), 6);  // no id
    rejected(" ", "c1", serverWins({{"name", "Server"}}), 7);        // no type
    insertEvent("clients", "c1", "RejectedPendingReconcile", serverWins({{"name", "Server"}}), 8);
    insertEvent("clients", "c1", "Applied", serverWins({{"name", "Server"}}), 9);

    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0);
    EXPECT_EQ(cacheColumn("clients", "c1", "payload_json"), R"({"name":"Local"})");
}

TEST_F(RejectedServerStateTest, AnotherUnresolvedLocalEventKeepsTheLocalState) {
    // An unresolved event queued before or after the rejected one still has
    // to reach the server: its optimistic state stays.
    const struct {
        // The rejected event has sequence 10, so 11 stands for a later change and 9 or 3 for an
        // earlier one. Applied and Superseded need no further delivery and protect nothing.
        const char* status;
        std::int64_t sequence;
        bool keepsLocal;
    } cases[] = {
        {"Pending", 11, true},     {"Sending", 11, true}, {"DeadLetter", 11, true}, {"ReceiptVerifiedAbsent", 11, true},
        {"Pending", 9, true},      {"Failed", 9, true},   {"DeadLetter", 3, true},  {"Applied", 11, false},
        {"Superseded", 11, false}, {"Applied", 9, false},
    };
    for (const auto& c : cases) {
        db().execute("DELETE FROM next_outbox_events");
        cacheRow("clients", "c1", {{"name", "Local"}}, 1);
        rejected("clients", "c1", serverWins({{"name", "Server"}, {"revision", 2}}), 10);
        // The id with spaces must still be recognised as c1, otherwise the pending change would
        // not protect the row.
        insertEvent("clients", " c1 ", c.status, Json(), c.sequence);
        EXPECT_EQ(applyRejectedServerState(*store, "p1"), c.keepsLocal ? 0 : 1) << c.status << c.sequence;
        EXPECT_EQ(cacheColumn("clients", "c1", "payload_json"),
                  c.keepsLocal ? R"({"name":"Local"})" : R"({"id":"c1","name":"Server","revision":2})")
            << c.status << c.sequence;
    }

    // The same holds for quarantine and for business operations.
    db().execute("DELETE FROM next_outbox_events");
    cacheRow("clients", "c2", {{"name", "Local"}}, 1);
    cacheRow("business_operations", "bo1", {{"kind", "rental_close"}}, 1);
    rejected("clients", "c2", serverWins(nullptr), 20);
    rejected("business_operations", "bo1", serverWins(nullptr), 21);
    insertEvent("clients", "c2", "Pending", Json(), 22);
    insertEvent("business_operations", "bo1", "Pending", Json(), 23);
    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0);
    EXPECT_EQ(cacheColumn("clients", "c2", "operation"), "upsert");
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "operation"), "upsert");

    // Older undelivered changes protect them as well.
    db().execute("DELETE FROM next_outbox_events");
    rejected("clients", "c2", serverWins(nullptr), 30);
    rejected("business_operations", "bo1", serverWins(nullptr), 31);
    insertEvent("clients", "c2", "Failed", Json(), 5);
    insertEvent("business_operations", "bo1", "DeadLetter", Json(), 6);
    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0);
    EXPECT_EQ(cacheColumn("clients", "c2", "operation"), "upsert");
    EXPECT_EQ(cacheColumn("business_operations", "bo1", "operation"), "upsert");
}

TEST_F(RejectedServerStateTest, DatabaseErrorRollsBackTheWholeCall) {
    cacheRow("cash_shifts", "s1", {{"status", "open"}}, 1);
    rejected("cash_shifts", "s1", serverWins(nullptr), 1);
    rejected("clients", "boom", serverWins({{"name", "Server"}}), 2);
    // The trigger makes writing boom fail. Being TEMP, it exists on this connection alone, so the
    // store has to write through the same one for it to fire. The quarantine of s1 and its marker
    // must not survive that failure.
    db().executeScript(
        "CREATE TEMP TRIGGER refuse_boom BEFORE INSERT ON main.next_entity_cache WHEN NEW.entity_id = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_THROW(applyRejectedServerState(*store, "p1"), std::exception);
    EXPECT_EQ(cacheColumn("cash_shifts", "s1", "operation"), "upsert");
    EXPECT_EQ(marker("p1"), Json());

    db().executeScript("DROP TRIGGER refuse_boom");
    // Both events are still there to be applied: the failed call used up neither, so a retry does
    // the full work.
    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 2);
}

TEST_F(RejectedServerStateTest, WithoutOutboxTableNothingHappens) {
    // The store is opened while the table still exists and the drop comes after, so the call
    // itself meets a database without it.
    store->openPrepared();
    db().executeScript("DROP TABLE next_outbox_events");
    EXPECT_EQ(applyRejectedServerState(*store, "p1"), 0);
}

// Carries just the two fields from which the scope is derived, so the tests need no real session.
struct FakeDeviceSession {
    std::string pointId;
    bool scopeAll = false;
};

struct FakeSessionSource {
    std::optional<FakeDeviceSession> loadDeviceSession() { return session; }
    std::optional<FakeDeviceSession> session;
};

TEST_F(RejectedServerStateTest, PointScopeComesFromTheDeviceSession) {
    // scopeAll outranks the point id, so p1 with scopeAll gives *. Otherwise the trimmed id is the
    // scope, and a blank id or no session gives ?.
    const struct {
        std::optional<FakeDeviceSession> session;
        const char* scope;
    } cases[] = {
        {std::nullopt, "?"},
        {FakeDeviceSession{"p1", true}, "*"},
        {FakeDeviceSession{" p2 ", false}, "p2"},
        {FakeDeviceSession{"  ", false}, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(rejectedStatePointScope(c.session), c.scope);

    cacheRow("cash_operations", "op1", {{"amount", 1}}, 1);
    rejected("cash_operations", "op1", serverWins({{"amount", 2}, {"revision", 2}}), 1);
    FakeSessionSource sessions{FakeDeviceSession{" p7 ", false}};
    applyRejectedServerStateForScope(*store, sessions);
    EXPECT_EQ(marker("p7"), std::string(kNow) + "|reconcile");
}

}  // namespace
}  // namespace nurv
