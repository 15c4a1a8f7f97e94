/*
 * Matches inventory, rentals and repairs to rental points and counts them. For the points list,
 * countPointLoads builds one PointIndex and passes once over each list; for a single card,
 * pointCardFigures tests items and repairs directly but takes its rental count from
 * countPointLoads, so both views agree. Repairs are first reduced to one entry per point naming by
 * repairsByPoint. The index and pointOwnsRecord express the same id-or-name rule and have to
 * change together.
 */
#include "staff/points/point_load.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "session/scope/point_scope.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace nurv {
namespace {

std::string groupKeyOf(const RentalRecord& line) {
    std::string group = trimText(line.group_id.value_or(std::string()));
    return group.empty() ? "#" + std::to_string(line.id) : "g:" + group;
}

// The points each list record belongs to, looked up by id and by name. A
// season repeats a few point names and statuses over many records, so each
// distinct text is normalised once.
class PointIndex {
public:
    // Keeps positions in the points list, several per key, since points may share a name. Blank
    // names are not indexed, so a record without a name does not match a point without one.
    explicit PointIndex(const std::vector<RentalPoint>& points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            byId_[points[i].id].push_back(i);
            const std::string name = normalizedKey(points[i].name);
            if (!name.empty()) byName_[name].push_back(i);
        }
    }
    // Each point once, by id or by name.
    template <typename Visit>
    void forEach(const std::optional<std::int64_t>& pointId, const std::string& pointName, Visit&& visit) {
        const std::vector<std::size_t>* byId = nullptr;
        if (pointId)
            if (const auto found = byId_.find(*pointId); found != byId_.end()) byId = &found->second;
        const std::vector<std::size_t>* byName = namedPoints(pointName);
        if (byId != nullptr)
            for (std::size_t i : *byId) visit(i);
        // A point found by both id and name would be counted twice without this search. A record
        // with the id of one point and the name of another is visited for both.
        if (byName != nullptr)
            for (std::size_t i : *byName)
                if (byId == nullptr || std::find(byId->begin(), byId->end(), i) == byId->end()) visit(i);
    }
    // Whether a line without a close time is finished, by its status.
    bool finished(const RentalRecord& line) {
        if (line.closed_at && !isBlank(*line.closed_at)) return true;
        const auto known = finishedByStatus_.find(line.status);
        if (known != finishedByStatus_.end()) return known->second;
        // The probe carries only the status, so the remembered answer fits every line with that
        // status. If isRentalFinished came to depend on a further field, this cache would no
        // longer agree with it.
        RentalRecord probe;
        probe.status = line.status;
        return finishedByStatus_.emplace(line.status, isRentalFinished(probe)).first->second;
    }

private:
    const std::vector<std::size_t>* namedPoints(const std::string& pointName) {
        const auto known = byRawName_.find(pointName);
        if (known != byRawName_.end()) return known->second;
        const std::vector<std::size_t>* points = nullptr;
        const std::string name = normalizedKey(pointName);
        if (!name.empty())
            if (const auto found = byName_.find(name); found != byName_.end()) points = &found->second;
        // Names that match no point are remembered too, as null, so they are not normalised again.
        byRawName_.emplace(pointName, points);
        return points;
    }

    std::unordered_map<std::int64_t, std::vector<std::size_t>> byId_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
    // Points into the vectors of byName_, which is filled in the constructor and not changed
    // afterwards; adding to it later could leave a remembered null out of date.
    std::unordered_map<std::string, const std::vector<std::size_t>*> byRawName_;
    std::unordered_map<std::string, bool> finishedByStatus_;
};

bool pointOwnsRecord(const std::optional<std::int64_t>& pointId, const std::string& pointName,
                     const RentalPoint& point) {
    return (pointId && *pointId == point.id) || sameNormalisedName(pointName, point.name);
}

}  // namespace

bool itemBelongsToPoint(const InventoryItemRecord& item, const RentalPoint& point) {
    return pointOwnsRecord(item.point_id, item.point_name, point);
}

std::size_t countActiveRentalGroups(const std::vector<RentalRecord>& lines) {
    std::unordered_set<std::string> groups;
    for (const RentalRecord& line : lines)
        if (!isRentalFinished(line)) groups.insert(groupKeyOf(line));
    return groups.size();
}

std::vector<RepairsAtPoint> repairsByPoint(const std::vector<RepairRecord>& repairs) {
    std::vector<RepairsAtPoint> points;
    // The key is the raw id and name, so "North" and "north " stay two entries here and come
    // together only when matched to a point.
    std::map<std::pair<std::optional<std::int64_t>, std::string>, std::size_t> placeOf;
    for (const RepairRecord& repair : repairs) {
        // The current size is the position a new entry will get; for a known key the earlier
        // position is kept. Positions are stored because push_back may move the elements.
        const auto placed = placeOf.try_emplace({repair.point_id, repair.point_name}, points.size());
        if (placed.second) points.push_back({repair.point_id, repair.point_name});
        RepairsAtPoint& at = points[placed.first->second];
        ++at.all;
        if (isRepairOrderOpen(repair)) ++at.open;
    }
    return points;
}

std::vector<PointLoadCounts> countPointLoads(const std::vector<RentalPoint>& points,
                                             const std::vector<InventoryItemRecord>& items,
                                             const std::vector<RentalRecord>& lines,
                                             const std::vector<RepairRecord>& repairs) {
    return countPointLoads(points, items, lines, repairsByPoint(repairs));
}

std::vector<PointLoadCounts> countPointLoads(const std::vector<RentalPoint>& points,
                                             const std::vector<InventoryItemRecord>& items,
                                             const std::vector<RentalRecord>& lines,
                                             const std::vector<RepairsAtPoint>& repairs) {
    std::vector<PointLoadCounts> counts(points.size());
    if (points.empty()) return counts;
    PointIndex index(points);
    for (const InventoryItemRecord& item : items)
        index.forEach(item.point_id, item.point_name, [&](std::size_t i) { ++counts[i].inventory; });
    // The list figure adds all repairs, closed ones included, unlike the card's openRepairs.
    for (const RepairsAtPoint& repairs : repairs)
        index.forEach(repairs.pointId, repairs.pointName, [&](std::size_t i) { counts[i].repairs += repairs.all; });
    // Per point the distinct group ids (views into the lines) and the ids of
    // the lines without one.
    std::vector<std::unordered_set<std::string_view>> groups(points.size());
    std::vector<std::unordered_set<std::int64_t>> singles(points.size());
    for (const RentalRecord& line : lines) {
        if (index.finished(line)) continue;
        const std::string_view group = line.group_id ? trimmedView(*line.group_id) : std::string_view();
        // Rentals are matched by point name alone, so no id is passed.
        index.forEach(std::nullopt, line.point_name, [&](std::size_t i) {
            if (group.empty())
                singles[i].insert(line.id);
            else
                groups[i].insert(group);
        });
    }
    // Two lines of one group plus a line without a group make 1 + 1 = 2 rentals. The sets are kept
    // per point, so a group with lines at two points counts once at each.
    for (std::size_t i = 0; i < points.size(); ++i) counts[i].activeRentals = groups[i].size() + singles[i].size();
    return counts;
}

PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairRecord>& repairs) {
    return pointCardFigures(point, items, lines, repairsByPoint(repairs));
}

PointCardFigures pointCardFigures(const RentalPoint& point, const std::vector<InventoryItemRecord>& items,
                                  const std::vector<RentalRecord>& lines, const std::vector<RepairsAtPoint>& repairs) {
    PointCardFigures figures;
    for (const InventoryItemRecord& item : items) {
        if (!itemBelongsToPoint(item, point)) continue;
        ++figures.inventory;
        if (isInventoryItemAvailable(item)) ++figures.available;
    }
    // The same count as the point's row in the list: one rental however many
    // bikes it holds, a late one included.
    figures.activeRentals = countPointLoads({point}, {}, lines, std::vector<RepairsAtPoint>{}).front().activeRentals;
    // Several entries can belong to this point under different namings, so their open counts are
    // added up.
    for (const RepairsAtPoint& at : repairs)
        if (pointOwnsRecord(at.pointId, at.pointName, point)) figures.openRepairs += at.open;
    return figures;
}

}  // namespace nurv
