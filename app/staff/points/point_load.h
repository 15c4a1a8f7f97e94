#pragma once
// What belongs to a rental point and how loaded it is: its inventory, its
// distinct unfinished rentals and its repairs, for the points list, and the
// finer figures of the point card.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The item's point id is the point's, or both names are equal after
// trimming and lower-casing (both non-empty); repairs belong alike.
bool itemBelongsToPoint(const InventoryItemRecord& item, const RentalPoint& point);

// The distinct unfinished rentals among the lines: keyed by the trimmed
// group id, else by the line's id.
std::size_t countActiveRentalGroups(const std::vector<RentalRecord>& lines);

// The repairs of one point as a record names it (its id and name; neither
// for a point the cache does not know): how many, and how many open.
struct RepairsAtPoint {
    std::optional<std::int64_t> pointId;
    std::string pointName;
    std::size_t all = 0;
    std::size_t open = 0;
};

// The records counted by their point, one entry per id and name, in the
// order each first appears.
std::vector<RepairsAtPoint> repairsByPoint(const std::vector<RepairRecord>& repairs);

struct PointLoadCounts {
    std::size_t inventory = 0;
    std::size_t activeRentals = 0;
    std::size_t repairs = 0;
};

// The counts of every point, in the points' order, in one pass over each
// list.
std::vector<PointLoadCounts> countPointLoads(const std::vector<RentalPoint>& points,
                                             const std::vector<InventoryItemRecord>& items,
                                             const std::vector<RentalRecord>& lines,
                                             const std::vector<RepairRecord>& repairs);
std::vector<PointLoadCounts> countPointLoads(const std::vector<RentalPoint>& points,
                                             const std::vector<InventoryItemRecord>& items,
                                             const std::vector<RentalRecord>& lines,
                                             const std::vector<RepairsAtPoint>& repairs);

struct PointCardFigures {
    std::size_t inventory = 0;
    std::size_t available = 0;      // status empty, free or available
    std::size_t activeRentals = 0;  // as the point's row in the list counts them
    std::size_t openRepairs = 0;
};

PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairRecord>& repairs);
PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairsAtPoint>& repairs);

}  // namespace nurv
