/*
 * Checks how a database row becomes an OutboxEventRecord and how the schema pass repairs stored
 * events. The mapping tests feed plain JSON rows and need no database. The repair tests insert
 * events by raw SQL, put the database into a state the pass has to mend, run ensureOutboxSchema
 * directly or by opening the database again, and read the columns back. Marker rows and the
 * sequence row carry state from one pass to the next, so a one-time step runs again only after its
 * marker is removed.
 */
#include "cache/store/outbox_event_record.h"
#include "core/database/outbox_schema_backfills.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

TEST(OutboxEventRecord, MapsEveryColumnWithItsDefault) {
    const Json full = {
        {"event_id", "e1"},
        {"entity_type", "rentals"},
        {"entity_id", "r1"},
        {"operation", "update"},
        {"payload_json", R"({"a":1})"},
        {"payload_hash", "abc"},
        {"revision", "3"},
        {"status", "Sending"},
        {"created_at", "2025-05-01T10:00:00Z"},
        {"updated_at", "2025-05-01T13:00:00+03:00"},
        {"attempt_count", 2.9},
        {"retry_count", 1},
        {"local_sequence", 44},
        {"recovery_cycle_count", "x"},
        {"first_sent_at", "2025-05-01T10:00:01Z"},
        {"next_attempt_at", "soon"},
        {"failure_class", "transient"},
        {"last_error", 503},
        {"server_response_json", R"({"ok":false})"},
        {"submit_transport", "  Legacy_Sync "},
        {"lease_expires_at", "2025-05-01T10:05:00Z"},
    };
    const OutboxEventRecord r = outboxEventFromRow(full);
    EXPECT_EQ(r.event_id, "e1");
    EXPECT_EQ(r.entity_type, "rentals");
    EXPECT_EQ(r.entity_id, "r1");
    EXPECT_EQ(r.operation, "update");
    EXPECT_EQ(r.payload, (Json{{"a", 1}}));
    EXPECT_EQ(r.payload_hash, "abc");
    EXPECT_EQ(r.revision, 3);
    EXPECT_EQ(r.status, "Sending");
    EXPECT_EQ(r.created_at.toIso8601(), "2025-05-01T10:00:00.000Z");
    EXPECT_EQ(r.updated_at.toIso8601(), "2025-05-01T10:00:00.000Z");
    EXPECT_TRUE(r.updated_at.isUtc());
    // 2.9 is cut to 2, not rounded to 3. The unreadable recovery count further down becomes 0.
    EXPECT_EQ(r.attempt_count, 2);
    EXPECT_EQ(r.retry_count, 1);
    EXPECT_EQ(r.local_sequence, 44);
    EXPECT_EQ(r.recovery_cycle_count, 0);
    EXPECT_EQ(r.first_sent_at->toIso8601(), "2025-05-01T10:00:01.000Z");
    // An unreadable optional time becomes nullopt, whereas an unreadable created_at falls back to
    // a default Instant, as checked below.
    EXPECT_EQ(r.next_attempt_at, std::nullopt);
    EXPECT_EQ(r.failure_class, "transient");
    EXPECT_EQ(r.last_error, "503");
    EXPECT_EQ(r.server_response, R"({"ok":false})");
    // The transport is trimmed and lowercased, while status keeps the case it was stored with.
    EXPECT_EQ(r.submit_transport, "legacy_sync");

    // Missing columns are not an error: required fields get defaults, and optional ones stay
    // nullopt so that absent can be told from empty.
    const OutboxEventRecord empty = outboxEventFromRow(Json::object());
    EXPECT_EQ(empty.event_id, "");
    EXPECT_EQ(empty.operation, "upsert");
    EXPECT_EQ(empty.status, "Pending");
    EXPECT_EQ(empty.revision, 1);
    EXPECT_EQ(empty.payload, Json::object());
    EXPECT_EQ(empty.created_at, Instant());
    EXPECT_EQ(empty.first_sent_at, std::nullopt);
    EXPECT_EQ(empty.last_error, std::nullopt);
    EXPECT_EQ(empty.submit_transport, std::nullopt);
    EXPECT_EQ(outboxEventFromRow({{"created_at", "gestern"}, {"submit_transport", "   "}}).created_at, Instant());
    EXPECT_EQ(outboxEventFromRow({{"submit_transport", "   "}}).submit_transport, std::nullopt);
}

TEST(OutboxEventRecord, PayloadDecodesToAnObjectOrEmpty) {
    // stored is the raw column value, so the quoted cases are text to be parsed, while nullptr and
    // 12 are not text at all. Valid JSON that is no object, such as [1,2], is dropped just like
    // broken JSON, so the payload can be read by key.
    const struct {
        Json stored;
        Json expected;
    } cases[] = {
        {R"({"kind":"rental_open","items":[1]})", {{"kind", "rental_open"}, {"items", {1}}}},
        {"[1,2]", Json::object()},
        {"\"text\"", Json::object()},
        {"{broken", Json::object()},
        {"", Json::object()},
        {nullptr, Json::object()},
        {12, Json::object()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outboxEventFromRow({{"payload_json", c.stored}}).payload, c.expected) << c.stored.dump();
    }
}

class OutboxEventsTest : public CacheDatabaseTest {
protected:
    // createdAt fills both time columns, and id doubles as entity_id. A unique index refuses a
    // sequence number already in use, so a test that wants duplicates drops it first.
    void insertEvent(const std::string& id, const std::string& createdAt, std::int64_t sequence,
                     const std::string& status = "Pending", std::int64_t attempts = 0, std::int64_t recoveries = 0,
                     const std::string& payload = "{}") {
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
            "created_at, updated_at, attempt_count, local_sequence, recovery_cycle_count) VALUES "
            "(?, 'clients', ?, ?, 'h', ?, ?, ?, ?, ?, ?)",
            {id, id, payload, status, createdAt, createdAt, attempts, sequence, recoveries});
    }
    Json eventColumn(const std::string& id, const std::string& column) {
        return db().queryValue("SELECT " + column + " FROM next_outbox_events WHERE event_id = ?", {id});
    }
    // Closes the connection, so that the next open goes through the schema pass again.
    void reopen() { database->open()->close(); }
};

TEST_F(OutboxEventsTest, RecentListingIsNewestFirstCappedAndSurvivesBadPayloads) {
    db().transaction([&] {
        // The time grows with i, which makes e249 the newest. It carries the unreadable payload
        // and so has to head the listing with an empty object.
        for (int i = 0; i < 250; ++i) {
            char created[32];
            std::snprintf(created, sizeof created, "2025-01-01T00:%02d:%02dZ", i / 60, i % 60);
            insertEvent("e" + std::to_string(i), created, i + 1, "Pending", 0, 0, i == 249 ? "{oops" : "{\"n\":1}");
        }
    });
    const auto events = listRecentOutboxEvents(*database);
    ASSERT_EQ(events.size(), 100u);
    EXPECT_EQ(events.front().event_id, "e249");
    EXPECT_EQ(events.front().payload, Json::object());
    EXPECT_EQ(events[1].payload, (Json{{"n", 1}}));
    EXPECT_EQ(events.back().event_id, "e150");
    EXPECT_EQ(listRecentOutboxEvents(*database, 3).size(), 3u);
}

TEST_F(OutboxEventsTest, AttemptCapRunsOnceForPendingEventsWithoutRecovery) {
    // While the marker is set the pass skips the cap, so it is removed to let the step run.
    db().execute("DELETE FROM app_meta WHERE key = 'next_outbox_pending_attempt_cap_v1'");
    // Only the first event meets both conditions and drops from 12 to 7: recovered has been
    // through a recovery cycle, and failed is not Pending.
    insertEvent("pending", "2025-01-01T00:00:00Z", 1, "Pending", 12, 0);
    insertEvent("recovered", "2025-01-01T00:00:01Z", 2, "Pending", 12, 1);
    insertEvent("failed", "2025-01-01T00:00:02Z", 3, "Failed", 12, 0);
    ensureOutboxSchema(db());
    EXPECT_EQ(eventColumn("pending", "attempt_count"), 7);
    EXPECT_EQ(eventColumn("recovered", "attempt_count"), 12);
    EXPECT_EQ(eventColumn("failed", "attempt_count"), 12);
    EXPECT_EQ(db().queryValue("SELECT value FROM app_meta WHERE key = 'next_outbox_pending_attempt_cap_v1'"), "1");
    // Later attempts count again: neither a pass nor an open caps them anew.
    db().execute("UPDATE next_outbox_events SET attempt_count = 9 WHERE event_id = 'pending'");
    ensureOutboxSchema(db());
    reopen();
    EXPECT_EQ(eventColumn("pending", "attempt_count"), 9);
}

TEST_F(OutboxEventsTest, DuplicateSequencesAreRenumberedSoTheOpenSucceeds) {
    // The index forbids equal numbers, so it has to go before the duplicates are stored; the open
    // below brings it back.
    db().executeScript("DROP INDEX idx_next_outbox_local_sequence");
    insertEvent("b-late", "2025-01-01T00:00:03Z", 3);
    insertEvent("a-early", "2025-01-01T00:00:01Z", 3);
    insertEvent("c-same", "2025-01-01T00:00:01Z", 3);
    insertEvent("five", "2025-01-01T00:00:00Z", 5);
    insertEvent("zero", "2025-01-01T00:00:02Z", 0);
    insertEvent("five-dup", "2025-01-01T00:00:09Z", 5);
    reopen();
    ASSERT_NO_THROW(database->open());
    // a-early and c-same tie on created_at for number 3, and the smaller event_id keeps it. The
    // highest number in use is 5, so the others continue from 6 without filling the gap at 4. A
    // sequence of 0 counts as unnumbered, so zero joins them by its created_at, between c-same and
    // b-late.
    const struct {
        const char* id;
        std::int64_t sequence;
    } expected[] = {
        {"a-early", 3},                 // oldest of its number keeps it
        {"five", 5},    {"c-same", 6},  // then created_at, event_id order
        {"zero", 7},    {"b-late", 8}, {"five-dup", 9},
    };
    for (const auto& e : expected) EXPECT_EQ(eventColumn(e.id, "local_sequence"), e.sequence) << e.id;
    EXPECT_EQ(db().queryValue("SELECT last_value FROM next_outbox_sequence"), 9);
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_next_outbox_local_sequence'"), 1);
    // five-dup now holds 9, so the throw shows that the restored index is unique and not merely
    // present.
    EXPECT_THROW(insertEvent("again", "2025-01-02T00:00:00Z", 9), std::exception);
}

TEST_F(OutboxEventsTest, SequenceRowNeverGoesDown) {
    db().execute("UPDATE next_outbox_sequence SET last_value = 50");
    // Numbering continues from the highest number among the events, here 0, and not from
    // last_value, so this event gets 1. The sequence row stays at 50, since lowering it could hand
    // out used numbers again.
    insertEvent("old", "2025-01-01T00:00:00Z", 0);
    ensureOutboxSchema(db());
    EXPECT_EQ(eventColumn("old", "local_sequence"), 1);
    EXPECT_EQ(db().queryValue("SELECT last_value FROM next_outbox_sequence"), 50);
}

TEST_F(OutboxEventsTest, EmptyFileGetsTablesMarkerAndSequenceRow) {
    for (const char* table :
         {"next_outbox_events", "next_outbox_sequence", "next_outbox_schema_meta", "next_reconciliation_tasks"}) {
        EXPECT_TRUE(db().tableExists(table)) << table;
    }
    EXPECT_EQ(db().queryOne("SELECT singleton, last_value FROM next_outbox_sequence"),
              (Json{{"singleton", 1}, {"last_value", 0}}));
    EXPECT_EQ(
        db().queryValue("SELECT value FROM next_outbox_schema_meta WHERE key = 'submit_transport_v1_initialized'"),
        "1");
    // Adding or removing a column has to change this count as well.
    EXPECT_EQ(db().tableColumns("next_outbox_events").size(), 23u);
}

}  // namespace
}  // namespace nurv
