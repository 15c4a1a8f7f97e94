/*
 * Checks how an operation row becomes an OutboxJournalEntry. One well-formed row serves as the
 * baseline, and the failure cases each replace a single column in a fresh copy of it. Both time
 * columns have to parse, although the entry's time comes from updated_at. A time that does not
 * read is reported as RowValueTypeError instead of turning into a default.
 */
#include "cache/records/outbox_journal_entry.h"

#include "cache/records/values/strict_row_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv {
namespace {

// The two times differ by 5 minutes 30.25 seconds, so a read that took created_at for the entry's
// time would be noticed.
Json queuedOperationRow() {
    return Json{{"id", "op-1"},
                {"device_id", "device-1"},
                {"operation_type", "client.upsert"},
                {"table_name", "clients"},
                {"row_id", nullptr},
                {"payload_json", R"({"phone":"+79161234567"})"},
                {"status", "Pending"},
                {"created_at", "2026-01-01T09:00:00.000Z"},
                {"updated_at", "2026-01-01T09:05:30.250Z"},
                {"attempt_count", 2},
                {"last_error", "HTTP 503"},
                {"server_response_json", nullptr}};
}

TEST(OutboxJournalEntryReadsTest, TheEntrysTimeIsTheRowsLastChange) {
    const OutboxJournalEntry entry = readLegacyOperationRow(queuedOperationRow());
    EXPECT_EQ(entry.id, "op-1");
    EXPECT_EQ(entry.operation_type, "client.upsert");
    EXPECT_EQ(entry.row_id, std::nullopt);
    EXPECT_EQ(entry.last_error, std::optional<std::string>("HTTP 503"));
    // Compared as an instant and again as text, so the 250 milliseconds must survive both the read
    // and the printing.
    EXPECT_EQ(entry.time, *Instant::parseIso8601("2026-01-01T09:05:30.250Z"));
    EXPECT_EQ(entry.time.toIso8601(), "2026-01-01T09:05:30.250Z");
}

TEST(OutboxJournalEntryReadsTest, TimesThatDoNotReadFailTheRow) {
    const struct {
        const char* name;
        const char* column;
        Json value;
        bool reads;
    } cases[] = {
        {"created_at not a date, though it is not kept", "created_at", "not a date", false},
        {"created_at empty", "created_at", "", false},
        {"created_at null", "created_at", nullptr, false},
        {"updated_at not a date", "updated_at", "вчера", false},
        {"updated_at out of range", "updated_at", "2026-02-30T10:00:00Z", false},
        {"updated_at a number", "updated_at", 1767258000, false},
        {"created_at without a zone", "created_at", "2026-01-01 09:00:00", true},
        {"updated_at with an offset", "updated_at", "2026-01-01T12:05:30+03:00", true},
    };
    // Starting each case from a fresh row means a rejection can come only from the column replaced
    // here.
    for (const auto& c : cases) {
        Json row = queuedOperationRow();
        row[c.column] = c.value;
        if (c.reads) {
            EXPECT_NO_THROW(readLegacyOperationRow(row)) << c.name;
        } else {
            EXPECT_THROW(readLegacyOperationRow(row), RowValueTypeError) << c.name;
        }
    }
    // 12:05:30 at +03:00 is 09:05:30 in UTC. The entry prints in UTC with three millisecond
    // digits, even where the text had none.
    Json zoned = queuedOperationRow();
    zoned["updated_at"] = "2026-01-01T12:05:30+03:00";
    EXPECT_EQ(readLegacyOperationRow(zoned).time.toIso8601(), "2026-01-01T09:05:30.000Z");
}

}  // namespace
}  // namespace nurv
