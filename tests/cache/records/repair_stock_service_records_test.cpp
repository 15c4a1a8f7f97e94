/*
 * Checks the readers that turn a cached table row, given as Json, into repair, stock part and
 * service records, plus two rules on repairs: whether an order is open and how legacy repairs
 * sort. Rows are built by hand except in one test, which passes them through an in-memory SQLite
 * table so that values arrive in mixed storage classes. Unreadable numbers mostly fall back to a
 * default or zero, while certain fields of the wrong kind throw RowValueTypeError.
 */
#include "cache/legacy/legacy_repair_order.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_order_open.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/records/values/strict_row_values.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

TEST(RepairStockServiceRecordsTest, RepairRowDefaults) {
    // Comparing with a record that has only its id set ties the reader's defaults to those of
    // RepairRecord itself. The literal checks below then pin the values, so changing a default in
    // both places still fails.
    const RepairRecord r = repairRecordFromRow(Json{{"id", 3}});
    RepairRecord expected;
    expected.id = 3;
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(r.payment_status, "unpaid");
    EXPECT_EQ(r.status, "pending");
    EXPECT_FALSE(r.amount_split_explicit);
    // A repair row without an id reads as 0, whereas the stock part reader throws for a missing
    // id.
    EXPECT_EQ(repairRecordFromRow(Json::object()).id, 0);
}

// Either a share above zero or a marker read as true is enough. "700,5" counts as a share because
// the comma is a decimal separator, -5 does not, and "да" is not accepted as a marker although
// "yes" is.
TEST(RepairStockServiceRecordsTest, RepairSplitIsExplicitByMarkerOrByShares) {
    const struct {
        Json labor;
        Json parts;
        Json marker;
        bool expected;
    } cases[] = {
        {Json(700), Json(0), Json(0), true},     {Json(0), Json(0.5), Json(nullptr), true},
        {Json(0), Json(0), Json("yes"), true},   {Json(0), Json(0), Json(1), true},
        {Json(0), Json(0), Json("да"), false},   {Json(0), Json(0), Json(0), false},
        {Json("700,5"), Json(0), Json(0), true}, {Json(-5), Json(0), Json("no"), false},
    };
    for (const auto& c : cases) {
        const RepairRecord r = repairRecordFromRow(
            Json{{"id", 1}, {"labor_amount", c.labor}, {"parts_amount", c.parts}, {"amount_split_explicit", c.marker}});
        EXPECT_EQ(r.amount_split_explicit, c.expected) << c.labor << " " << c.parts << " " << c.marker;
    }
}

TEST(RepairStockServiceRecordsTest, RepairRowReadsMixedStorageClasses) {
    auto db = SqliteDatabase::open(":memory:");
    // The columns have no declared type, so SQLite applies no conversion on insert: "8" stays text
    // and 77 stays an integer. Declared types could convert the values before the reader sees
    // them.
    db->execute(
        "CREATE TABLE repair_cache (id, client_id, price, paid_amount, revision, warranty_source_repair_id, "
        "reopened_at, reopen_count, service_ids, closed_at)");
    db->execute("INSERT INTO repair_cache VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {"8", "4", "1 500", "250,5", "x", 77, 1.5, "3", "1,2", nullptr});
    const RepairRecord r = repairRecordFromRow(db->query("SELECT * FROM repair_cache").front());
    EXPECT_EQ(r.id, 8);
    EXPECT_EQ(r.client_id, 4);
    // The space inside "1 500" makes it unreadable, so the whole amount becomes 0 and not 1.
    // "250,5" is 250.5 roubles, hence 25050 kopecks.
    EXPECT_EQ(r.price, Money::fromKopecks(0));
    EXPECT_EQ(r.paid_amount, Money::fromKopecks(25050));
    // Unreadable text gives the default revision 1, not 0.
    EXPECT_EQ(r.revision, 1);
    // This field and reopened_at accept numbers and keep them as text, while description and
    // closed_at below throw on a number.
    EXPECT_EQ(r.warranty_source_repair_id, "77");
    EXPECT_EQ(r.reopened_at, "1.5");
    EXPECT_EQ(r.reopen_count, 3);
    EXPECT_EQ(r.service_ids, "1,2");
    EXPECT_EQ(r.closed_at, std::nullopt);

    EXPECT_THROW(repairRecordFromRow(Json{{"id", 1}, {"description", 5}}), RowValueTypeError);
    EXPECT_THROW(repairRecordFromRow(Json{{"id", 1}, {"closed_at", 5}}), RowValueTypeError);
}

TEST(RepairStockServiceRecordsTest, PartStockRow) {
    const PartStockRecord p =
        partStockRecordFromRow(Json{{"id", 2}, {"stock_revision", "4,6"}, {"quantity", nullptr}, {"sku", "A-1"}});
    // The text "4,6" is read as 4.6 and rounded to the nearest whole number, 5.
    EXPECT_EQ(p.stock_revision, 5);
    EXPECT_EQ(p.quantity, 0);
    EXPECT_EQ(p.sku, "A-1");
    EXPECT_EQ(p.point_id, std::nullopt);

    const PartStockRecord q = partStockRecordFromRow(
        Json{{"id", 2}, {"quantity", "3"}, {"selling_price", "120,5"}, {"purchase_price", 80}, {"point_id", 6}});
    EXPECT_EQ(q.quantity, 3);
    EXPECT_EQ(q.selling_price, Money::fromKopecks(12050));
    EXPECT_EQ(q.purchase_price, Money::fromKopecks(8000));
    EXPECT_EQ(q.point_id, 6);
    EXPECT_EQ(partStockRecordFromRow(Json{{"id", 2}, {"quantity", "много"}}).quantity, 0);

    EXPECT_THROW(partStockRecordFromRow(Json{{"name", "x"}}), RowValueTypeError);
    EXPECT_THROW(partStockRecordFromRow(Json{{"id", 2}, {"local_ref", 7}}), RowValueTypeError);
}

TEST(RepairStockServiceRecordsTest, ServiceRow) {
    const ServiceRecord s = serviceRecordFromRow(
        Json{{"id", 5}, {"name", "Настройка"}, {"price", "450,5"}, {"labor_minutes", "30"}, {"local_ref", "srv:x"}});
    EXPECT_EQ(s.name, "Настройка");
    EXPECT_EQ(s.price, Money::fromKopecks(45050));
    EXPECT_EQ(s.labor_minutes, 30);
    EXPECT_EQ(s.local_ref, "srv:x");
    EXPECT_EQ(s.created_at, std::nullopt);
    // A real number loses its fraction here, so 12.9 minutes become 12.
    EXPECT_EQ(serviceRecordFromRow(Json{{"id", 5}, {"labor_minutes", 12.9}}).labor_minutes, 12);
    // The id must be stored as an integer: 5.0 is refused even though its value is whole.
    EXPECT_THROW(serviceRecordFromRow(Json{{"id", 5.0}}), RowValueTypeError);
    EXPECT_THROW(serviceRecordFromRow(Json{{"id", 5}, {"category", true}}), RowValueTypeError);
}

// Some statuses settle the answer alone: "in_work" is open despite a closing time, and "paid" is
// closed without one. Others, such as "pending" or an unknown word, are open only while the
// closing time is absent or blank. Case and outer spaces in the status do not matter, as " Выдан "
// shows.
TEST(RepairStockServiceRecordsTest, RepairOrderOpenByStatusAndClosingTime) {
    const struct {
        const char* status;
        std::optional<std::string> closedAt;
        bool open;
    } cases[] = {
        {"in_work", "2024-05-01", true},  {"pending", "2024-05-01", false},  {"pending", std::nullopt, true},
        {"pending", "   ", true},         {"something", std::nullopt, true}, {"something", "2024-05-01", false},
        {" Выдан ", std::nullopt, false}, {"", std::nullopt, true},          {"READY", "x", true},
        {"paid", std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRepairOrderOpen(c.status, c.closedAt), c.open) << c.status;
}

RepairRecord repair(std::int64_t id, std::string status, std::optional<std::string> createdAt,
                    std::optional<std::string> closedAt = std::nullopt) {
    RepairRecord r;
    r.id = id;
    r.status = std::move(status);
    r.created_at = std::move(createdAt);
    r.closed_at = std::move(closedAt);
    return r;
}

TEST(RepairStockServiceRecordsTest, LegacyRepairOrderRanksThenDatesThenIds) {
    // Repairs 4 and 5 have dates that cannot be parsed, so only their ids can separate them.
    // Repair 6 has spaces and capitals in its status to show that it still ranks with "ready".
    std::vector<RepairRecord> repairs = {
        repair(1, "issued", "2024-05-02T10:00:00Z", "2024-05-02T12:00:00Z"),
        repair(2, "ready", "2024-05-02T09:00:00Z"),
        repair(3, "in_progress", "2024-05-01T09:00:00Z"),
        repair(4, "new", "not a date"),
        repair(5, "new", "garbage"),
        repair(6, " Repair_Ready ", "2024-05-01T08:00:00Z"),
        repair(7, "in_progress", "2024-05-01T11:00:00Z"),
    };
    // No created_at: the closing time stands in for the date.
    RepairRecord closedOnly = repair(8, "done", std::nullopt, "2024-05-03T00:00:00Z");
    repairs.push_back(closedOnly);
    // std::sort needs a strict ordering, so the three-way result is tested with < 0 and equal
    // records must compare as 0, which the last check pins.
    std::sort(repairs.begin(), repairs.end(),
              [](const RepairRecord& a, const RepairRecord& b) { return compareLegacyRepairs(a, b) < 0; });
    std::vector<std::int64_t> ids;
    for (const auto& r : repairs) ids.push_back(r.id);
    // Within a rank the newer date comes first: 7 (11:00) before 3 (09:00), 2 before 6, and 8 (May
    // 3) before 1 (May 2). With no usable date the higher id leads, so 5 precedes 4.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 3, 5, 4, 2, 6, 8, 1}));
    EXPECT_EQ(compareLegacyRepairs(repairs[0], repairs[0]), 0);
}

}  // namespace
}  // namespace nurv
