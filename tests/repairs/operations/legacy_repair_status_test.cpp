/*
 * Checks the legacy issue and status change of a repair by what they leave in the cached rows and
 * the outbox. An issue counts the ids in the repair's parts_ids, takes that many from stock and
 * queues the repair's patch together with the new stock quantities, all or nothing. A status
 * change rewrites the repair row and queues a patch if the server knows the repair.
 */
#include "repairs/operations/legacy/legacy_repair_status.h"
#include "core/base/errors.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class LegacyRepairStatusTest : public RepairDatabaseTest {
protected:
    // The name is built from the id, so the shortage message can be predicted from the id alone.
    void seedPart(std::int64_t id, std::int64_t quantity) {
        db().execute("INSERT INTO parts_cache (id, name, quantity, cached_at) VALUES (?, ?, ?, '')",
                     {id, "Запчасть " + std::to_string(id), quantity});
    }
    RepairRecord cachedRepair(std::int64_t id) {
        return repairRecordFromRow(*db().queryOne("SELECT * FROM repair_cache WHERE id = ?", {id}));
    }
    std::string outbox() {
        return sqlite3Output(file(),
                             "SELECT operation_type, row_id, payload_json FROM outbox_operations ORDER BY rowid");
    }
};

TEST_F(LegacyRepairStatusTest, AnIssueTakesEveryListedPartAndQueuesItAll) {
    // The list has a space after a comma and names part 12 twice, so the issue needs two of part
    // 12 and one of part 7.
    db().execute(
        "INSERT INTO repair_cache (id, status, parts_ids, employee_id, admin_name, cached_at) VALUES (5, 'ready', "
        "'12, 12,7', 3, 'Анна', '')");
    // One short of the two needed. Part 7 has enough, but it must not be taken either.
    seedPart(12, 1);
    seedPart(7, 3);
    const std::string before = dump();
    try {
        legacyIssueRepair(*database, clock, "device-1", std::nullopt, std::nullopt, "Карта", cachedRepair(5));
        ADD_FAILURE() << "issued with part 12 short";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Недостаточно запчасти \"Запчасть 12\": доступно 1, требуется 2.");
    }
    EXPECT_EQ(dump(), before);

    // Exactly enough now: 2 - 2 = 0 for part 12 and 3 - 1 = 2 for part 7.
    db().execute("UPDATE parts_cache SET quantity = 2 WHERE id = 12");
    // The free-form "картой" is stored as the label "Карта", and the given employee replaces both
    // the id 3 and the name in the row.
    legacyIssueRepair(*database, clock, "device-1", master, std::nullopt, "картой", cachedRepair(5));
    const RepairRecord issued = cachedRepair(5);
    EXPECT_EQ(issued.status, "issued");
    EXPECT_EQ(issued.payment_status, "paid");
    EXPECT_EQ(issued.payment_type, "Карта");
    EXPECT_EQ(issued.local_state, "pending_close");
    EXPECT_EQ(issued.employee_id, master.id);
    EXPECT_EQ(issued.admin_name, "Мастер");
    EXPECT_EQ(sqlite3Output(file(), "SELECT id, quantity, local_state FROM parts_cache ORDER BY id"),
              "7|2|pending_patch\n12|0|pending_patch");
    // The repair's patch is queued first, then the stock patches by part id, although the list
    // names part 12 before part 7.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT operation_type, row_id, json_extract(payload_json, '$.status'), "
                            "json_extract(payload_json, '$.quantity') FROM outbox_operations ORDER BY rowid"),
              "repair.patch|5|issued|\ntable.patch|7||2\ntable.patch|12||0");
}

// A trigger refusing the stock update inside the transaction: neither the
// queued issue nor the repair row stays.
TEST_F(LegacyRepairStatusTest, AStockRefusalInsideTheTransactionQueuesNothing) {
    db().execute("INSERT INTO repair_cache (id, status, parts_ids, cached_at) VALUES (6, 'ready', '7', '')");
    seedPart(7, 3);
    db().execute(
        "CREATE TRIGGER refuse_stock BEFORE UPDATE ON parts_cache BEGIN SELECT RAISE(ABORT, 'stock locked'); END");
    const std::string before = dump();
    // Three in stock cover the one part listed, so the trigger alone can make this issue fail.
    EXPECT_THROW(
        legacyIssueRepair(*database, clock, "device-1", std::nullopt, std::nullopt, "Наличные", cachedRepair(6)),
        std::exception);
    EXPECT_EQ(dump(), before);
}

TEST_F(LegacyRepairStatusTest, StatusChanges) {
    db().execute(
        "INSERT INTO repair_cache (id, status, closed_at, cached_at) VALUES (8, 'issued', '2026-01-01T00:00:00Z', '')");
    // A blank status reopens the issued repair as "in_progress" and empties closed_at.
    legacyChangeRepairStatus(*database, clock, "device-1", cachedRepair(8), "  ");
    const RepairRecord reopened = cachedRepair(8);
    EXPECT_EQ(reopened.status, "in_progress");
    // The fallback text keeps a null apart from the empty string expected here.
    EXPECT_EQ(reopened.closed_at.value_or("<null>"), "");
    EXPECT_EQ(reopened.local_state, "pending_patch");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.force_reopen'), json_extract(payload_json, "
                            "'$.closed_at') FROM outbox_operations"),
              "1|");

    // A repair the server does not know, without a waiting create: the row
    // changes, nothing is queued.
    db().execute(
        "INSERT INTO repair_cache (id, local_repair_id, status, cached_at) VALUES (-4, 'local-4', "
        "'in_progress', '')");
    legacyChangeRepairStatus(*database, clock, "device-1", cachedRepair(-4), "ready");
    EXPECT_EQ(cachedRepair(-4).status, "ready");
    EXPECT_EQ(cachedRepair(-4).local_state, "pending_create");
    // The one operation left is the patch of repair 8 queued above.
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*) FROM outbox_operations"), "1");
}

}  // namespace
}  // namespace nurv::testing
