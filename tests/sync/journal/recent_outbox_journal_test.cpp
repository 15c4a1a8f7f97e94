/*
 * Checks the listing of recent outbox events as journal entries: how many it gives, in what order,
 * and that an empty table gives none.
 */
#include "sync/journal/recent_outbox_journal.h"

#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace nurv {
namespace {

using RecentOutboxJournalTest = testing::OutboxDatabaseTest;

TEST_F(RecentOutboxJournalTest, TheHundredNewestEventsNewestFirstAsJournalEntries) {
    for (int i = 0; i < 102; ++i) {
        char created[32];
        // One event a second: i = 101 becomes 00:01:41. Time and local_sequence rise together, so
        // both name the same newest event.
        std::snprintf(created, sizeof created, "2026-01-01T00:%02d:%02dZ", i / 60, i % 60);
        db().execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
            "status, created_at, updated_at, local_sequence, last_error) "
            "VALUES (?, 'clients', ?, ?, '{\"n\":1}', 'h', 'Pending', ?, ?, ?, ?)",
            {"ev" + std::to_string(i), "c" + std::to_string(i), i % 2 ? "update" : "delete", created, created, i + 1,
             i == 101 ? Json("late") : Json()});
    }
    const std::vector<OutboxJournalEntry> entries = listRecentOutboxEventsForJournal(*database);
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries.front().id, "ev101");
    // Odd numbers are updates and even ones deletes, so ev101 is clients.patch and ev100 behind it
    // table.delete.
    EXPECT_EQ(entries.front().operation_type, "clients.patch");
    EXPECT_EQ(entries.front().row_id, "c101");
    EXPECT_EQ(entries.front().payload_json, R"({"n":1})");
    EXPECT_EQ(entries.front().last_error, "late");
    EXPECT_EQ(entries[1].operation_type, "table.delete");
    // Of 102 events the limit of 100 drops the oldest two, ev0 and ev1.
    EXPECT_EQ(entries.back().id, "ev2");
}

TEST_F(RecentOutboxJournalTest, AnEmptyOutboxGivesAnEmptyJournal) {
    EXPECT_TRUE(listRecentOutboxEventsForJournal(*database).empty());
}

}  // namespace
}  // namespace nurv
