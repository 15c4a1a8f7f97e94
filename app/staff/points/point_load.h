#pragma once
// What belongs to a rental point and how loaded it is: its inventory, its
// distinct unfinished rentals and its repairs, for the points list, and the
// finer figures of the point card.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <vector>

namespace nurv {

// The item's point id is the point's, or both names are equal after
// trimming and lower-casing (both non-empty).
bool itemBelongsToPoint(const InventoryItemRecord& item, const RentalPoint& point);
bool repairBelongsToPoint(const RepairRecord& repair, const RentalPoint& point);

// The distinct unfinished rentals among the lines: keyed by the trimmed
// group id, else by the line's id.
std::size_t countActiveRentalGroups(const std::vector<RentalRecord>& lines);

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

struct PointCardFigures {
    std::size_t inventory = 0;
    std::size_t available = 0;      // status empty, free or available
    std::size_t activeRentals = 0;  // as the point's row in the list counts them
    std::size_t openRepairs = 0;
};

PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairRecord>& repairs);

}  // namespace nurv
