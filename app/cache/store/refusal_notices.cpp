/*
 * Reads outbox events in the two rejected states, leaves out those recorded in
 * next_refusal_notices, and turns the rest into Russian notice text. The list and the count share
 * one condition, so both use the same meaning of unseen, and marking an event drops it from both.
 * Listing and marking create the seen table when needed; the count creates nothing and copes with
 * either table being absent. The text builder touches no database and takes the total separately
 * from the listed events.
 */
#include "cache/store/refusal_notices.h"

#include "cache/store/outbox_event_record.h"
#include "cache/store/rejected_operations_report.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/value_coercion.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>

namespace nurv {

namespace {

constexpr std::size_t kNoticeLines = 5;

// Starts at FROM so that each caller can put its own select list in front and its own ordering
// after it.
constexpr const char* kUnseenWhere =
    "FROM next_outbox_events o WHERE o.status IN ('Rejected', 'RejectedPendingReconcile') "
    "AND NOT EXISTS (SELECT 1 FROM next_refusal_notices n WHERE n.event_id = o.event_id)";

void ensureRefusalNotices(SqliteDatabase& db) {
    db.execute("CREATE TABLE IF NOT EXISTS next_refusal_notices (event_id TEXT PRIMARY KEY, seen_at TEXT NOT NULL)");
}

bool tableExists(SqliteDatabase& db, const char* name) {
    return !db.queryValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1", {name}).is_null();
}

}  // namespace

std::vector<OutboxEventRecord> listUnseenRefusals(MainDatabase& database, int limit) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // The query names both tables, and SQLite cannot prepare it while either is absent.
    ensureOutboxSchema(*db);
    ensureRefusalNotices(*db);
    std::vector<OutboxEventRecord> records;
    db->forEachRow(std::string("SELECT o.* ") + kUnseenWhere + " ORDER BY o.local_sequence ASC LIMIT ?", {limit},
                   [&](const Json& row) { records.push_back(outboxEventFromRow(row)); });
    return records;
}

std::int64_t countUnseenRefusals(SqliteDatabase& db) {
    if (!tableExists(db, "next_outbox_events")) return 0;
    // Without the seen table nothing has been marked yet, so each rejected event counts as unseen.
    if (!tableExists(db, "next_refusal_notices")) {
        return coerceToIntegerOrZero(db.queryValue(
            "SELECT COUNT(*) FROM next_outbox_events WHERE status IN ('Rejected', 'RejectedPendingReconcile')"));
    }
    return coerceToIntegerOrZero(db.queryValue(std::string("SELECT COUNT(*) ") + kUnseenWhere));
}

void markRefusalsSeen(MainDatabase& database, const std::vector<std::string>& eventIds, Instant seenAt) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureRefusalNotices(*db);
    const std::string at = seenAt.toUtc().toIso8601();
    // The primary key on event_id makes a repeated id a no-op, so its first seen_at stays.
    db->transaction([&] {
        for (const std::string& id : eventIds)
            db->execute("INSERT OR IGNORE INTO next_refusal_notices (event_id, seen_at) VALUES (?, ?)", {id, at});
    });
}

std::string describeUnseenRefusals(const std::vector<OutboxEventRecord>& events, std::int64_t total,
                                   const std::string& signedInUserId) {
    std::vector<std::string> lines;
    for (const OutboxEventRecord& event : events) {
        if (lines.size() >= kNoticeLines) break;
        lines.push_back(rejectedOperationLine(event, signedInUserId));
    }
    // The total may exceed the listed events: with 60 refusals, 50 listed and 5 shown, the last
    // line says 55 more. A total below the number of lines gives 0 and adds no such line.
    const std::int64_t more = std::max<std::int64_t>(0, total - static_cast<std::int64_t>(lines.size()));
    if (more > 0) lines.push_back("• и ещё " + std::to_string(more));
    return rejectedOperationsHeading(total) + "\n\n" + joinTexts(lines, "\n") +
           "\n\nКасса и списки уже показывают данные сервера. Сверьте наличные и документы и проведите нужные "
           "операции заново.";
}

}  // namespace nurv
