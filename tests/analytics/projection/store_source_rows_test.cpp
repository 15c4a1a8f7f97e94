#include "analytics/projection/store_source_rows.h"
#include "analytics/projection/projection_rebuild_task.h"

#include <gtest/gtest.h>

#include "projection_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;

class StoreSourceRowsTest : public testing::ProjectionDatabaseTest {
protected:
    // A stored row as the store keeps it, written straight into the cache
    // (its payload text is kept as given, so that it can be no JSON).
    void store(const std::string& type, const std::string& id, const std::string& payload, const std::string& operation,
               int revision, const std::string& changedAt, const std::string& parentId = std::string()) {
        db().execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
            "changed_at, parent_id, cached_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'now')",
            {type, id, payload, operation, revision, changedAt, parentId.empty() ? Json() : Json(parentId)});
    }
    // The same rows as the host would have captured them, in the store's order.
    Json capturedRows() {
        Json rows = Json::array();
        for (Json row : db().query("SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, "
                                   "parent_id, cached_at FROM next_entity_cache ORDER BY entity_type, entity_id")) {
            rows.push_back(Json::array({row["entity_type"], row["entity_id"], row["payload_json"], row["operation"],
                                        row["revision"], row["changed_at"], row["parent_id"], row["cached_at"]}));
        }
        return rows;
    }
    StoreSourceSnapshot readStore() { return readStoreSourceRows(db().path(), nullptr); }
};

std::string rowsText(const std::vector<AnalyticsSourceRow>& rows) {
    std::string text;
    for (const AnalyticsSourceRow& row : rows) {
        text += row.entityId + "|" + row.parentId + "|" + row.payload.dump() + "|" + std::to_string(row.revision) +
                "|" + row.changedAt.value_or("-") + "\n";
    }
    return text;
}

std::string snapshotText(const CapturedSourceSnapshot& snapshot) {
    std::string text;
    for (const auto& [type, rows] : snapshot.rowsByType) text += "[" + type + "]\n" + rowsText(rows);
    text += "[cash]\n";
    for (const std::optional<AnalyticsSourceRow>& operation : snapshot.cashOperations)
        text += operation ? rowsText({*operation}) : std::string("undecodable\n");
    return text;
}

const std::string kExpense = R"({"type":"expense","amount":2,"date":"2026-03-02","point_id":"p1"})";

// Aliases of one type, a delete made over by a newer row, a delete newer
// than its row, a blank id, a payload that is no JSON and a type of more
// rows than one read batch holds, with its alias's newer rows read in a later
// batch: the worker's read of the store keeps the same rows, in the same
// order, as the grouping of the same rows captured, and counts every stored
// row.
TEST_F(StoreSourceRowsTest, TheStoreReadKeepsWhatTheCaptureKeeps) {
    store("cash_operations", "o1", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash/operations", "o1", kExpense, "delete", 2, "2026-03-02T00:00:00Z");
    store("cash/operations", "o2", kExpense, "delete", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", "o2", kExpense, "upsert", 2, "2026-03-02T00:00:00Z");
    store("cash_operations", "o3", "not json", "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", "o4", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", " ", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("notes", "n1", "{}", "upsert", 1, "2026-03-01T00:00:00Z");
    store("bikes", "b1", R"({"model":"x"})", "upsert", 1, "2026-03-01T00:00:00Z");
    db().transaction([&] {
        for (int i = 0; i < 9000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "s%05d", i);
            store("cash/shifts", id, R"({"status":"old"})", "upsert", 2, "2026-03-02T00:00:00Z");
            // The second spelling is read after the whole first one: its rows
            // meet entities of every earlier batch, newer or older.
            if (i % 1000 == 7) store("cash_shifts", id, R"({"status":"new"})", "upsert", 3, "2026-03-03T00:00:00Z");
            if (i % 1000 == 8) store("cash_shifts", id, R"({"status":"older"})", "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });

    const StoreSourceSnapshot read = readStore();
    Json captured = capturedRows();
    const std::int64_t storedRows = static_cast<std::int64_t>(captured.size());
    const CapturedSourceSnapshot grouped = groupCapturedSourceRows(captured);

    EXPECT_EQ(snapshotText(read.rows), snapshotText(grouped));
    EXPECT_EQ(read.sourceRowCount, storedRows - 1);  // the note is no source row
    ASSERT_EQ(read.rows.cashOperations.size(), 3u);
    EXPECT_EQ(read.rows.cashOperations[0]->entityId, "o2");
    EXPECT_FALSE(read.rows.cashOperations[1].has_value());  // o3 keeps its place
    EXPECT_EQ(read.rows.cashOperations[2]->entityId, "o4");
    const std::vector<AnalyticsSourceRow>& shifts = read.rows.rowsByType.at("cash_shifts");
    ASSERT_EQ(shifts.size(), 9000u);
    EXPECT_EQ(shifts[7].payload.value("status", ""), "new");
    EXPECT_EQ(shifts[8].payload.value("status", ""), "old");
    EXPECT_EQ(shifts[8007].payload.value("status", ""), "new");
    EXPECT_EQ(read.sourceGeneration, storedSourceGeneration(db()));
}

}  // namespace
}  // namespace nurv
