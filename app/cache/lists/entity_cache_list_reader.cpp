/*
 * Turns cached rows into the sorted lists and id maps of a pass. The rental points come first,
 * since bikes, parts and employees are projected against them, and parts take the local overrides
 * as well. Employee and part rows become candidates that a pass shares through its memo; a list
 * merges their duplicates, while a map keeps an entry for each entity id. Any filtering or merging
 * comes before the sort and any cap after it, so that the cut falls on the end of the finished
 * order.
 */
#include "cache/lists/entity_cache_list_reader.h"

#include "cache/lists/name_order.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/inventory_item_projection.h"
#include "cache/records/projections/part_stock_projection.h"
#include "cache/records/projections/service_projection.h"
#include "cache/records/values/payload_values.h"
#include "cache/store/cached_record_tests.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>

namespace nurv {

namespace {

template <typename Record>
void sortByName(std::vector<Record>& records) {
    // The order is found on indices; each large record then moves once.
    records =
        sortedByOrder(std::move(records), [](const Record& a, const Record& b) { return compareByName(a, b) < 0; });
}

// Call it after the sort, for it keeps whatever stands first: of 10003 sorted records the last 3
// are dropped, and a shorter list is left as it is.
template <typename Record>
void capList(std::vector<Record>& records) {
    if (records.size() > kCachedListCap) records.resize(kCachedListCap);
}

std::optional<Json> overrideOf(const LocalPartOverrides& overrides, const std::string& entityId) {
    const auto it = overrides.find(entityId);
    if (it == overrides.end()) return std::nullopt;
    return it->second;
}

using EmployeeCandidates = std::vector<EmployeeCandidate>;
using PartCandidates = std::vector<PartCandidate>;

// The value `add` builds from the rows of the type and point scope, each row
// decoded once and dropped: the pass's shared projection through the memo,
// else the rows streamed from the store.
template <typename Candidates, typename Add>
std::shared_ptr<const Candidates> projectRows(EntityCacheStore& store, EntityQueryMemo* memo, const char* name,
                                              std::string_view entityType, const std::optional<std::string>& point,
                                              CachedColumns columns, Add add) {
    // The memo keeps the first projection built for a name, type and point scope. The points and
    // overrides that `add` captured count only in that build; a later call gets the kept
    // candidates whatever it passes, so the callers of one pass must take them from the same memo.
    if (memo) return memo->projectedRows<Candidates>(name, entityType, point, columns, add);
    auto candidates = std::make_shared<Candidates>();
    takeCachedEntities(
        store, entityType, nullptr, point, [&](CachedEntityRecord&& row) { add(*candidates, std::move(row)); },
        columns);
    return candidates;
}

// The employee candidates of the point scope: shared by the pass's employee
// list and lookup map.
std::shared_ptr<const EmployeeCandidates> employeeCandidatesOf(EntityCacheStore& store, EntityQueryMemo* memo,
                                                               const std::optional<std::string>& point,
                                                               const RentalPointsByExternalId& points) {
    return projectRows<EmployeeCandidates>(store, memo, "employee candidates", "employees", point,
                                           CachedColumns::payload,
                                           [&points](EmployeeCandidates& candidates, CachedEntityRecord&& row) {
                                               if (auto candidate = employeeCandidateOfRow(std::move(row), points))
                                                   candidates.push_back(std::move(*candidate));
                                           });
}

// The parts of the point scope with their local overrides: shared by the
// pass's part list and lookup map. The merge compares the change columns, so
// the rows are read whole.
std::shared_ptr<const PartCandidates> partCandidatesOf(EntityCacheStore& store, EntityQueryMemo* memo,
                                                       const std::optional<std::string>& point,
                                                       const RentalPointsByExternalId& points,
                                                       const LocalPartOverrides& overrides) {
    return projectRows<PartCandidates>(
        store, memo, "part candidates", "parts", point, CachedColumns::all,
        [&](PartCandidates& candidates, CachedEntityRecord&& row) {
            // Looked up before the row is given away as an rvalue, while its entity id is certain
            // to be there.
            const std::optional<Json> override = overrideOf(overrides, row.entity_id);
            PartStockRecord part = projectPartStockRecord(std::move(row), points, override);
            candidates.push_back(PartCandidate{std::move(part), row});  // takes the row's change columns only
        });
}

}  // namespace

// An id of " 7 " gives "7", while a blank one widens the list to all points instead of emptying
// it.
std::optional<std::string> pointScopeOf(const std::optional<RentalPoint>& point) {
    if (!point || !point->external_id) return std::nullopt;
    std::string id = trimText(*point->external_id);
    if (id.empty()) return std::nullopt;
    return id;
}

CachedRows EntityCacheListReader::readCachedEntities(std::string_view entityType, EntityQueryMemo* memo,
                                                     const std::optional<std::string>& pointId,
                                                     CachedColumns columns) const {
    // The qualifier reaches the free function that this method's own name hides. With a memo the
    // columns make no difference: the pass's full read answers.
    return nurv::readCachedEntities(*store_, entityType, memo, pointId, columns);
}

std::vector<RentalPoint> EntityCacheListReader::listCachedRentalPoints(EntityQueryMemo* memo) const {
    std::vector<RentalPoint> points;
    const CachedRows rows = readCachedEntities("rental_points", memo, std::nullopt, CachedColumns::payload);
    for (const CachedEntityRecord& row : *rows) {
        RentalPoint point = rentalPointFromCachedEntity(row);
        // Nameless points stop here, so mapCachedPointsById, which is built from this list, does
        // not hold them either.
        if (!hasNonBlankName(point)) continue;
        points.push_back(std::move(point));
    }
    sortByName(points);
    return points;
}

RentalPointsByExternalId EntityCacheListReader::mapCachedPointsById(EntityQueryMemo* memo) const {
    RentalPointsByExternalId byId;
    for (RentalPoint& point : listCachedRentalPoints(memo)) {
        const std::string id = point.external_id ? trimText(*point.external_id) : std::string();
        if (id.empty()) continue;
        // Points arrive in name order and the assignment overwrites, so of "North" and "South"
        // with the id 7 the map keeps "South".
        byId[id] = std::move(point);
    }
    return byId;
}

// Reads the bikes of all points and keys them by the entity id as stored, without trimming; a
// lookup must use the same text.
std::map<std::string, InventoryItemRecord> EntityCacheListReader::mapCachedBikesById(
    const RentalPointsByExternalId& points, EntityQueryMemo* memo) const {
    std::map<std::string, InventoryItemRecord> bikes;
    const CachedRows rows = readCachedEntities("bikes", memo, std::nullopt, CachedColumns::payload);
    for (const CachedEntityRecord& row : *rows) {
        bikes[row.entity_id] = projectInventoryItemRecord(row, points);
    }
    return bikes;
}

CachedClientsMap EntityCacheListReader::mapCachedClientsById(EntityQueryMemo* memo) const {
    // Decoded once per pass: the rental, repair and booking lists of a pass
    // share the records (a copy of the map shares them too).
    const auto build = [&] {
        return CachedClientsMap(*readCachedEntities("clients", memo, std::nullopt, CachedColumns::payload));
    };
    // Builds only when the memo has no value of this name: a lookup already put there by
    // holdClientsLookupInSlices is returned without reading a row. Dereferencing copies the map
    // out of the shared value.
    if (memo) return *memo->derivedValue<CachedClientsMap>(kClientsLookupValue, build);
    return build();
}

std::map<std::string, PartStockRecord> EntityCacheListReader::mapCachedPartsById(const RentalPointsByExternalId& points,
                                                                                 EntityQueryMemo* memo) const {
    const LocalPartOverrides overrides = loadLocalPartOverrides(memo);
    const std::shared_ptr<const PartCandidates> candidates =
        partCandidatesOf(*store_, memo, std::nullopt, points, overrides);
    std::map<std::string, PartStockRecord> parts;
    for (const PartCandidate& candidate : *candidates) {
        // The part goes in as projected, not merged, so two entity ids that listCachedParts folds
        // into one record keep a record each here.
        parts[candidate.entity_id] = candidate.part;
    }
    return parts;
}

EmployeeAccountLinks EntityCacheListReader::listEmployeeIdsWithUserAccounts(EntityQueryMemo* memo) const {
    EmployeeAccountLinks links;
    const CachedRows rows = readCachedEntities("users", memo, std::nullopt, CachedColumns::payload);
    for (const CachedEntityRecord& row : *rows) {
        if (isDeletedRow(row)) continue;
        links.insert(trimmedPayloadText(row, "employee_id"));
    }
    // Accounts whose trimmed employee id is empty all add the same empty text; one erase after the
    // loop takes it out, and does nothing when there was none.
    links.erase(std::string());
    return links;
}

std::map<std::string, EmployeeRecord> EntityCacheListReader::mapCachedEmployeesById(
    const RentalPointsByExternalId& points, EntityQueryMemo* memo) const {
    const EmployeeAccountLinks links = listEmployeeIdsWithUserAccounts(memo);
    const std::shared_ptr<const EmployeeCandidates> candidates =
        employeeCandidatesOf(*store_, memo, std::nullopt, points);
    const std::vector<EmployeeRecord> employees = dedupeEmployeeCandidates(*candidates, links);
    std::map<std::string, EmployeeRecord> byId;
    for (const EmployeeCandidate& candidate : *candidates) {
        // Walking the candidates rather than the deduplicated employees gives the dropped
        // duplicates an entry too: if e1 and e2 match one employee, both ids lead to that record.
        // A candidate without a match keeps its own.
        byId[candidate.entity_id] = matchMirrorEmployee(candidate, employees).value_or(candidate.employee);
    }
    return byId;
}

LocalPartOverrides EntityCacheListReader::loadLocalPartOverrides(EntityQueryMemo* memo) const {
    try {
        // The memo keeps the text, not the decoded overrides, so each call decodes again. A read
        // that failed in this pass is rethrown by the memo and ends in the same empty overrides.
        return decodeLocalPartOverrides(readLocalPartOverridesText(*store_, memo));
    } catch (const std::exception&) {
        return {};  // overrides never fail a list
    }
}

std::vector<InventoryItemRecord> EntityCacheListReader::listCachedBikes(const std::optional<RentalPoint>& point,
                                                                        EntityQueryMemo* memo) const {
    const RentalPointsByExternalId points = mapCachedPointsById(memo);
    std::vector<InventoryItemRecord> bikes;
    const CachedRows rows = readCachedEntities("bikes", memo, pointScopeOf(point), CachedColumns::payload);
    for (const CachedEntityRecord& row : *rows) {
        // Unlike parts and services, a bike without a name stays in the list.
        bikes.push_back(projectInventoryItemRecord(row, points));
    }
    sortByName(bikes);
    return bikes;
}

std::vector<ServiceRecord> EntityCacheListReader::listCachedServices(EntityQueryMemo* memo) const {
    std::vector<ServiceRecord> services;
    const CachedRows rows = readCachedEntities("services", memo, std::nullopt, CachedColumns::payload);
    for (const CachedEntityRecord& row : *rows) {
        ServiceRecord service = projectServiceRecord(row);
        if (hasNonBlankName(service)) services.push_back(std::move(service));
    }
    // Services that compare equal keep the order of their rows, so the same rows lead to the same
    // cut at the cap.
    std::stable_sort(services.begin(), services.end(),
                     [](const ServiceRecord& a, const ServiceRecord& b) { return compareServiceRecords(a, b) < 0; });
    capList(services);
    return services;
}

std::vector<PartStockRecord> EntityCacheListReader::listCachedParts(const std::optional<RentalPoint>& point,
                                                                    EntityQueryMemo* memo) const {
    const RentalPointsByExternalId points = mapCachedPointsById(memo);
    const LocalPartOverrides overrides = loadLocalPartOverrides(memo);
    const std::shared_ptr<const PartCandidates> candidates =
        partCandidatesOf(*store_, memo, pointScopeOf(point), points, overrides);
    // Merging reads the shared candidates as const and returns new records, which the sort and the
    // cap may then change without affecting what mapCachedPartsById sees. The cap counts merged
    // parts, not rows.
    std::vector<PartStockRecord> parts = mergePartStockRecords(
        *candidates, [](const PartCandidate& candidate) { return hasNonBlankName(candidate.part); });
    sortByName(parts);
    capList(parts);
    return parts;
}

std::vector<EmployeeRecord> EntityCacheListReader::listCachedEmployees(EntityQueryMemo& memo,
                                                                       const std::optional<RentalPoint>& point) const {
    const RentalPointsByExternalId points = mapCachedPointsById(&memo);
    const EmployeeAccountLinks links = listEmployeeIdsWithUserAccounts(&memo);
    // Duplicates are looked for only among the candidates in scope: with a point given, a record
    // of the same person outside it plays no part. The temporary shared pointer lives until the
    // whole expression is done, so the candidates outlast the dedupe.
    std::vector<EmployeeRecord> employees =
        dedupeEmployeeCandidates(*employeeCandidatesOf(*store_, &memo, pointScopeOf(point), points), links);
    sortByName(employees);
    capList(employees);
    return employees;
}

}  // namespace nurv
