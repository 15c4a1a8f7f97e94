/*
 * Checks how an outbox event turns into a journal entry. A label is built from entity type and
 * operation, and the entry carries that label beside the copied fields.
 */
#include "sync/journal/outbox_journal_entry.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(OutboxJournalEntryTest, OperationLabels) {
    struct Case {
        std::string type, operation, label;
    };
    // Case and outer spaces do not count. A blank operation reads as upsert when a type is given,
    // while a blank type puts "next." in front, so two blanks give next.operation.
    const std::vector<Case> cases = {
        {"clients", "update", "clients.patch"},
        {"bikes", "delete", "table.delete"},
        {" Clients ", " UPSERT ", "clients.upsert"},
        {"clients", "", "clients.upsert"},
        {"", "", "next.operation"},
        {"", "Upsert", "next.upsert"},
        {"", "delete", "next.delete"},
        {"cash_shifts", "close", "cash_shifts.close"},
    };
    for (const Case& c : cases) {
        OutboxEventRecord event;
        event.entity_type = c.type;
        event.operation = c.operation;
        EXPECT_EQ(outboxOperationLabel(event), c.label) << c.type << "/" << c.operation;
    }
}

TEST(OutboxJournalEntryTest, AnEntryCopiesTheEvent) {
    OutboxEventRecord event;
    event.event_id = "e1";
    event.entity_type = "clients";
    event.entity_id = "c1";
    event.operation = "update";
    event.payload = {{"b", 1}, {"a", 2}};
    event.status = "Rejected";
    event.updated_at = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    event.last_error = "no";
    event.server_response = "{}";
    const OutboxJournalEntry entry = journalEntryFromEvent(event);
    EXPECT_EQ(entry.id, "e1");
    EXPECT_EQ(entry.operation_type, "clients.patch");
    EXPECT_EQ(entry.table_name, "clients");
    EXPECT_EQ(entry.row_id, "c1");
    // The payload keeps b before a, so the JSON type must hold insertion order rather than sort
    // its keys.
    EXPECT_EQ(entry.payload_json, R"({"b":1,"a":2})");
    EXPECT_EQ(entry.status, "Rejected");
    // A whole second is written out with three millisecond digits.
    EXPECT_EQ(entry.updated_at, "2026-01-01T10:00:00.000Z");
    EXPECT_EQ(entry.last_error, "no");
    EXPECT_EQ(entry.server_response_json, "{}");
}

}  // namespace
}  // namespace nurv
