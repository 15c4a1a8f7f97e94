#include "staff/points/point_load.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "session/scope/point_scope.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nurv {
namespace {

std::string groupKeyOf(const RentalRecord& line) {
    std::string group = trimText(line.group_id.value_or(std::string()));
    return group.empty() ? "#" + std::to_string(line.id) : "g:" + group;
}

// The points each list record belongs to, looked up by id and by name.
class PointIndex {
public:
    explicit PointIndex(const std::vector<RentalPoint>& points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            byId_[points[i].id].push_back(i);
            const std::string name = normalizedKey(points[i].name);
            if (!name.empty()) byName_[name].push_back(i);
        }
    }
    // Each point once, by id or by name.
    template <typename Visit>
    void forEach(const std::optional<std::int64_t>& pointId, const std::string& pointName, bool useId, Visit&& visit) {
        seen_.clear();
        if (useId && pointId) {
            if (const auto found = byId_.find(*pointId); found != byId_.end())
                for (std::size_t i : found->second)
                    if (seen_.insert(i).second) visit(i);
        }
        const std::string name = normalizedKey(pointName);
        if (name.empty()) return;
        if (const auto found = byName_.find(name); found != byName_.end())
            for (std::size_t i : found->second)
                if (seen_.insert(i).second) visit(i);
    }

private:
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byId_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
    std::unordered_set<std::size_t> seen_;
};

bool pointOwnsRecord(const std::optional<std::int64_t>& pointId, const std::string& pointName,
                     const RentalPoint& point) {
    return (pointId && *pointId == point.id) || sameNormalisedName(pointName, point.name);
}

}  // namespace

bool itemBelongsToPoint(const InventoryItemRecord& item, const RentalPoint& point) {
    return pointOwnsRecord(item.point_id, item.point_name, point);
}

bool repairBelongsToPoint(const RepairRecord& repair, const RentalPoint& point) {
    return pointOwnsRecord(repair.point_id, repair.point_name, point);
}

bool rentalLineBelongsToPoint(const RentalRecord& line, const RentalPoint& point) {
    return sameNormalisedName(line.point_name, point.name);
}

std::size_t countActiveRentalGroups(const std::vector<RentalRecord>& lines) {
    std::unordered_set<std::string> groups;
    for (const RentalRecord& line : lines)
        if (!isRentalFinished(line)) groups.insert(groupKeyOf(line));
    return groups.size();
}

std::vector<PointLoadCounts> countPointLoads(const std::vector<RentalPoint>& points,
                                             const std::vector<InventoryItemRecord>& items,
                                             const std::vector<RentalRecord>& lines,
                                             const std::vector<RepairRecord>& repairs) {
    std::vector<PointLoadCounts> counts(points.size());
    if (points.empty()) return counts;
    PointIndex index(points);
    for (const InventoryItemRecord& item : items)
        index.forEach(item.point_id, item.point_name, true, [&](std::size_t i) { ++counts[i].inventory; });
    for (const RepairRecord& repair : repairs)
        index.forEach(repair.point_id, repair.point_name, true, [&](std::size_t i) { ++counts[i].repairs; });
    std::vector<std::unordered_set<std::string>> groups(points.size());
    for (const RentalRecord& line : lines) {
        if (isRentalFinished(line)) continue;
        index.forEach(std::nullopt, line.point_name, false, [&](std::size_t i) { groups[i].insert(groupKeyOf(line)); });
    }
    for (std::size_t i = 0; i < points.size(); ++i) counts[i].activeRentals = groups[i].size();
    return counts;
}

PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairRecord>& repairs) {
    PointCardFigures figures;
    for (const InventoryItemRecord& item : items) {
        if (!itemBelongsToPoint(item, point)) continue;
        ++figures.inventory;
        if (isInventoryItemAvailable(item)) ++figures.available;
    }
    for (const RentalRecord& line : lines) {
        if (!rentalLineBelongsToPoint(line, point)) continue;
        const std::string status = normalizedKey(line.status);
        if (status == "active" || status == "rented") ++figures.activeLines;
    }
    for (const RepairRecord& repair : repairs)
        if (repairBelongsToPoint(repair, point) && isRepairOrderOpen(repair)) ++figures.openRepairs;
    return figures;
}

}  // namespace nurv
