/*
 * Exercises how the session ids of queued audit rows are read and listed for one device. The row
 * reader is fed hand-made JSON, while the listing runs against an in-memory database with the main
 * schema, filled through addRow. The listing must return each session once, ordered by its oldest
 * row, and leave out ids the reader would reject.
 */
#include "support/host_requests/remote_support_audit_sessions.h"

#include "core/sqlite/sqlite_database.h"
#include "sqlite_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The reader accepts a number as well as text (42 becomes "42") and gives none for a blank, null
// or missing id and for a row that is not an object.
TEST(RemoteSupportAuditSessionsTest, RowReaderTrimsAndDropsEmptyIds) {
    struct Case {
        Json row;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Json{{"session_id", "s-1"}, {"first_created_at", "2026-01-01T00:00:00Z"}}, "s-1"},
        {Json{{"session_id", "  s-2\t"}}, "s-2"},
        {Json{{"session_id", 42}}, "42"},
        {Json{{"session_id", "   "}}, std::nullopt},
        {Json{{"session_id", ""}}, std::nullopt},
        {Json{{"session_id", nullptr}}, std::nullopt},
        {Json{{"first_created_at", "2026-01-01T00:00:00Z"}}, std::nullopt},
        {Json::array({"s-3"}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readAuditSessionIdRow(c.row), c.expected) << c.row.dump();
}

class AuditOutboxListTest : public ::testing::Test {
protected:
    // Ids are stored exactly as given, blank ones included, so a test can plant rows the listing
    // has to leave out. One time fills both created_at and updated_at.
    void addRow(const std::string& requestId, const std::string& sessionId, const std::string& deviceId, int sequence,
                const std::string& createdAt) {
        db->execute(
            "INSERT INTO remote_support_audit_outbox (request_id, session_id, device_id, batch_sequence, "
            "action_type, action_count, state, created_at, updated_at) VALUES (?, ?, ?, ?, 'click', 1, 'ready', ?, ?)",
            {requestId, sessionId, deviceId, sequence, createdAt, createdAt});
    }
    std::shared_ptr<SqliteDatabase> db = testing::openMainSchemaInMemory();
};

TEST_F(AuditOutboxListTest, ListsDeviceSessionsByFirstRowThenId) {
    addRow("r1", "s-late", "dev-1", 1, "2026-01-01T10:00:00Z");
    addRow("r2", "s-early", "dev-1", 1, "2026-01-01T09:00:00Z");
    addRow("r3", "s-late", "dev-1", 2, "2026-01-01T08:00:00Z");  // an older row moves s-late first
    addRow("r4", "s-tie-b", "dev-1", 1, "2026-01-01T11:00:00Z");
    addRow("r5", "s-tie-a", "dev-1", 1, "2026-01-01T11:00:00Z");
    addRow("r6", "s-other", "dev-2", 1, "2026-01-01T07:00:00Z");
    addRow("r7", "   ", "dev-1", 1, "2026-01-01T06:00:00Z");

    // s-late has rows at 10:00 and 08:00 and is placed by the older, ahead of s-early at 09:00.
    // The two ties at 11:00 fall back to the id. The blank session at 06:00 would come first but
    // is dropped.
    const std::vector<std::string> expected = {"s-late", "s-early", "s-tie-a", "s-tie-b"};
    EXPECT_EQ(listAuditOutboxSessions(*db, "dev-1"), expected);
    EXPECT_EQ(listAuditOutboxSessions(*db, "dev-2"), std::vector<std::string>{"s-other"});
    EXPECT_TRUE(listAuditOutboxSessions(*db, "dev-3").empty());
}

TEST_F(AuditOutboxListTest, EmptyDeviceIdListsNothing) {
    addRow("r1", "s-1", "", 1, "2026-01-01T10:00:00Z");
    // The planted row does match an empty device id, so the empty result comes from refusing the
    // id and not from a lack of rows.
    EXPECT_TRUE(listAuditOutboxSessions(*db, "").empty());
    EXPECT_TRUE(listAuditOutboxSessions(*db, "  ").empty());
}

TEST_F(AuditOutboxListTest, DeviceIdIsBoundNotSpliced) {
    addRow("r1", "s-1", "dev-1", 1, "2026-01-01T10:00:00Z");
    // Spliced into the SQL, this text would make the condition true for r1 and list s-1; bound, it
    // is compared as one odd device id and matches nothing.
    EXPECT_TRUE(listAuditOutboxSessions(*db, "x' OR '1'='1").empty());
}

}  // namespace
}  // namespace nurv
