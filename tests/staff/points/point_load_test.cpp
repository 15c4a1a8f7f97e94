// The points' load: what belongs to a point (id or name for items and
// repairs, the name only for rental lines), distinct unfinished rentals per
// point against the card's active lines, and lines without a point name.

#include "staff/points/point_load.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

RentalRecord line(std::int64_t id, const char* point, const char* status, std::optional<std::string> group = {}) {
    RentalRecord r;
    r.id = id;
    r.point_name = point;
    r.status = status;
    r.group_id = std::move(group);
    return r;
}

InventoryItemRecord item(std::optional<std::int64_t> pointId, const char* pointName, const char* status = "") {
    InventoryItemRecord i;
    i.point_id = pointId;
    i.point_name = pointName;
    i.status = status;
    return i;
}

RepairRecord repair(std::optional<std::int64_t> pointId, const char* pointName, const char* status) {
    RepairRecord r;
    r.point_id = pointId;
    r.point_name = pointName;
    r.status = status;
    return r;
}

TEST(PointLoadTest, RentalsAreDistinctUnfinishedGroupsOnTheListAndTheCardAlike) {
    const std::vector<RentalPoint> points = {{1, "Центр", std::string("p-1")}, {2, "Парк", std::string("p-2")}};
    const std::vector<RentalRecord> lines = {
        line(1, " центр ", "active", std::string("g-1")),
        line(2, "Центр", "rented", std::string(" g-1 ")),
        line(3, "ЦЕНТР", "active"),
        line(4, "Центр", "overdue"),
        line(5, "Центр", "closed", std::string("g-9")),
        line(6, "", "active"),
        line(7, "Парк", "active", std::string("g-1")),
        line(8, "Центр", "active", std::string("g-1")),
    };
    const std::vector<InventoryItemRecord> items = {item(1, "Склад", "free"), item(std::nullopt, "парк", "rented"),
                                                    item(2, "Центр", "available"), item(std::nullopt, "", "")};
    const std::vector<RepairRecord> repairs = {repair(1, "", "in_progress"), repair(std::nullopt, "Парк", "issued")};
    const std::vector<PointLoadCounts> counts = countPointLoads(points, items, lines, repairs);
    ASSERT_EQ(counts.size(), 2u);
    // g-1, line 3 and line 4 at the centre; the closed line does not count.
    EXPECT_EQ(counts[0].activeRentals, 3u);
    EXPECT_EQ(counts[1].activeRentals, 1u);
    // The third item belongs to the park by id and to the centre by name.
    EXPECT_EQ(counts[0].inventory, 2u);
    EXPECT_EQ(counts[1].inventory, 2u);
    EXPECT_EQ(counts[0].repairs, 1u);
    EXPECT_EQ(counts[1].repairs, 1u);
    // g-1 (at both points), 3, 4 and 6.
    EXPECT_EQ(countActiveRentalGroups(lines), 4u);

    const PointCardFigures centre = pointCardFigures(points[0], items, lines, repairs);
    // The card counts rentals as the row does: g-1 (three bikes) once, 3 and
    // the late 4.
    EXPECT_EQ(centre.activeRentals, counts[0].activeRentals);
    EXPECT_EQ(centre.activeRentals, 3u);
    EXPECT_EQ(centre.inventory, 2u);
    EXPECT_EQ(centre.available, 2u);
    EXPECT_EQ(centre.openRepairs, 1u);
    const PointCardFigures park = pointCardFigures(points[1], items, lines, repairs);
    EXPECT_EQ(park.available, 1u);
    EXPECT_EQ(park.openRepairs, 0u);
}

}  // namespace
}  // namespace nurv
