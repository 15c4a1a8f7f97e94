#include "cache/lists/cached_rental_lists.h"

#include "cache/lists/paged_entity_stream.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/inventory_item_projection.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/record_predicates.h"
#include "cache/records/values/payload_values.h"
#include "cache/store/rental_point_rows.h"
#include "core/base/text.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

std::string foldedPointName(std::string_view name) { return toLowerText(trimText(name)); }

// Whether a point name folds to the wanted (folded) one. Rows of one point
// carry one name, so each run of a name is folded once, not row by row.
class FoldedPointNameMatch {
public:
    explicit FoldedPointNameMatch(std::string wanted) : wanted_(std::move(wanted)) {}

    bool operator()(std::string_view name) {
        if (!last_ || name != *last_) {
            last_ = std::string(name);
            matches_ = foldedPointName(name) == wanted_;
        }
        return matches_;
    }

private:
    std::string wanted_;
    std::optional<std::string> last_;
    bool matches_ = false;
};

// How the items of the rentals are found: the ranges of their points (a
// point's whole list) or a seek per rental (a few named rentals).
enum class ItemsRead { byPoint, byParent };

// The records of the live rental rows at the point (blank name: all points)
// with their live items in the cache's order (as the item reads give them).
// A rental whose own point has a name is at the point exactly when that name
// is the point's; one without is placed by its items' bikes, record by
// record, as the whole list places it.
std::vector<RentalRecord> pointRecordsOfRentalRows(const EntityCacheListReader& reader, const std::string& pointName,
                                                   const RentalLookups& lookups,
                                                   std::vector<CachedEntityRecord> rentals, ItemsRead itemsRead) {
    const std::string wanted = foldedPointName(pointName);
    FoldedPointNameMatch atWantedPoint(wanted);
    std::erase_if(rentals, [&](const CachedEntityRecord& rental) {
        if (!isLiveRow(rental)) return true;
        if (wanted.empty()) return false;
        const RentalPoint* own = findInMap(lookups.points, trimmedPayloadText(rental, "point_id"));
        return own != nullptr && !isBlank(own->name) && !atWantedPoint(own->name);
    });
    std::vector<CachedEntityRecord> items;
    if (itemsRead == ItemsRead::byPoint) {
        items = loadRentalItemRowsOfPointRentals(reader.store(), rentals);
    } else {
        std::vector<std::string> rentalIds;
        for (const CachedEntityRecord& rental : rentals) rentalIds.push_back(rental.entity_id);
        items = loadRentalItemRowsOfRentals(reader.store(), rentalIds);
    }
    CachedRowsByParent itemsByRental;
    itemsByRental.reserve(items.size());
    for (CachedEntityRecord& item : items) {
        if (isLiveRow(item)) itemsByRental.add("rental_id", std::move(item));
    }
    itemsByRental.group();
    std::vector<RentalRecord> records;
    records.reserve(itemsByRental.size() + rentals.size());
    for (const CachedEntityRecord& rental : rentals) {
        appendRentalRecords(rental, itemsByRental.rowsOf(trimmedView(rental.entity_id)), lookups, records);
    }
    // The records' own point test (rentalRecordAtPoint), its names folded
    // once a run.
    if (!wanted.empty()) {
        std::erase_if(records, [&](const RentalRecord& record) { return !atWantedPoint(record.point_name); });
    }
    return records;
}

// The records of one point's rentals. A rental whose own point has a name
// is at the point exactly when that name is the point's, so the read leaves
// out the rows of named cached points of other names on the point index,
// before any payload is decoded; the items come in the ranges of the points
// of the rentals that remain. A rental without a named point of its own is placed
// by its items' bikes, record by record, as the whole list places it.
// Of the season's clients only those its rentals name are read; the points
// and bikes are the pass's.
RentalsWithLookups listPointRentalsWithItems(const EntityCacheListReader& reader, const std::string& pointName,
                                             EntityQueryMemo* memo) {
    auto lookups = std::make_shared<RentalLookups>();
    lookups->points = reader.mapCachedPointsById(memo);
    const std::string wanted = foldedPointName(pointName);
    std::vector<std::string> excludedPointIds;
    for (const auto& [id, point] : lookups->points) {
        if (!isBlank(point.name) && foldedPointName(point.name) != wanted) excludedPointIds.push_back(id);
    }
    std::vector<CachedEntityRecord> rentals;
    forEachRentalRowOutsidePoints(reader.store(), excludedPointIds,
                                  [&](CachedEntityRecord&& rental) { rentals.push_back(std::move(rental)); });
    lookups->clients = loadClientsNamedByRows(reader.store(), rentals);
    lookups->bikes = reader.mapCachedBikesById(lookups->points, memo);
    RentalsWithLookups read;
    read.records = pointRecordsOfRentalRows(reader, pointName, *lookups, std::move(rentals), ItemsRead::byPoint);
    read.lookups = std::move(lookups);
    return read;
}

// How a list reads a type's rows: kept in the memo (takeCachedEntities) or
// only streamed through it (streamCachedEntities).
using CachedRowsRead = void (*)(EntityCacheStore&, std::string_view, EntityQueryMemo*,
                                const std::optional<std::string>&, const std::function<void(CachedEntityRecord&&)>&,
                                CachedColumns);

// The live rental items by their rental (appendRentalRecords leaves out the
// cancelled ones of a rental not annulled), with room for `count` rows.
CachedRowsByParent liveItemsByRental(const EntityCacheListReader& reader, EntityQueryMemo* memo, std::size_t count,
                                     CachedRowsRead read) {
    CachedRowsByParent itemsByRental;
    itemsByRental.reserve(count);
    read(
        reader.store(), "rental_items", memo, std::nullopt,
        [&](CachedEntityRecord&& item) {
            if (isLiveRow(item)) itemsByRental.add("rental_id", std::move(item));
        },
        CachedColumns::payload);
    itemsByRental.group();
    return itemsByRental;
}

}  // namespace

std::vector<RentalRecord> listCachedRentalsWithItems(const EntityCacheListReader& reader,
                                                     const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    return listCachedRentalsWithLookups(reader, point, memo).records;
}

RentalsWithLookups listCachedRentalsWithLookups(const EntityCacheListReader& reader,
                                                const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    const auto byRecency = [](const RentalRecord& a, const RentalRecord& b) {
        return compareRentalRecordsByRecency(a, b) < 0;
    };
    const std::string pointName = point ? trimText(point->name) : std::string();
    if (!pointName.empty()) {
        RentalsWithLookups read = listPointRentalsWithItems(reader, pointName, memo);
        read.records = sortedByOrder(std::move(read.records), byRecency);
        return read;
    }
    RentalsWithLookups read;
    read.lookups = sharedRentalLookups(reader, memo);
    const RentalLookups& lookups = *read.lookups;

    const CachedRowsByParent itemsByRental = liveItemsByRental(
        reader, memo, countCachedEntities(reader.store(), "rental_items", memo, std::nullopt), &takeCachedEntities);

    // A record per item, or one for a rental without items: room for that
    // many, so the large records are not moved while the list grows (only a
    // rental id that two rentals share once trimmed can need more).
    const std::size_t rentals = countCachedEntities(reader.store(), "rentals", memo, std::nullopt);
    const std::size_t parents = itemsByRental.parentCount();
    std::vector<RentalRecord> records;
    records.reserve(itemsByRental.size() + (rentals > parents ? rentals - parents : 0));
    forEachCachedEntity(
        reader.store(), "rentals", memo, std::nullopt,
        [&](const CachedEntityRecord& rental) {
            if (isLiveRow(rental)) {
                appendRentalRecords(rental, itemsByRental.rowsOf(trimmedView(rental.entity_id)), lookups, records);
            }
        },
        CachedColumns::payload);
    read.records = sortedByOrder(std::move(records), byRecency);
    return read;
}

std::vector<RentalRecord> listCachedOpenRentalsWithItems(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    std::vector<CachedEntityRecord> rentals = loadOpenRentalRows(reader.store());
    // Nothing runs: the points, clients and bikes are not read.
    if (rentals.empty()) return {};
    // A few rentals run at a time: of a season's clients and bikes only
    // those they and their items name are read.
    RentalLookups lookups;
    lookups.points = reader.mapCachedPointsById(memo);
    lookups.clients = loadClientsNamedByRows(reader.store(), rentals);
    std::vector<std::string> rentalIds;
    rentalIds.reserve(rentals.size());
    for (const CachedEntityRecord& rental : rentals) rentalIds.push_back(rental.entity_id);
    std::vector<std::string> bikeIds;
    for (const CachedEntityRecord& item : loadRentalItemRowsOfRentals(reader.store(), rentalIds))
        bikeIds.push_back(trimmedPayloadText(item, "bike_id"));
    for (const CachedEntityRecord& bike : loadCachedEntitiesByIds(reader.store(), "bikes", bikeIds))
        lookups.bikes[bike.entity_id] = projectInventoryItemRecord(bike, lookups.points);
    std::vector<RentalRecord> records =
        pointRecordsOfRentalRows(reader, std::string(), lookups, std::move(rentals), ItemsRead::byParent);
    std::erase_if(records, [](const RentalRecord& record) { return isRentalFinished(record); });
    return sortedByOrder(std::move(records), [](const RentalRecord& a, const RentalRecord& b) {
        return compareRentalRecordsByRecency(a, b) < 0;
    });
}

std::vector<RentalRecord> listCachedRecordsOfRentals(const EntityCacheListReader& reader,
                                                     const std::optional<RentalPoint>& point,
                                                     std::shared_ptr<const RentalLookups>& lookups,
                                                     const std::vector<std::string>& rentalIds) {
    const std::string pointName = point ? trimText(point->name) : std::string();
    std::vector<CachedEntityRecord> rentals = loadCachedEntitiesByIds(reader.store(), "rentals", rentalIds);
    std::vector<std::string> unnamed;
    for (const CachedEntityRecord& rental : rentals) {
        std::string clientId = trimmedPayloadText(rental, "client_id");
        if (!clientId.empty() && lookups->clients.find(clientId) == nullptr) unnamed.push_back(std::move(clientId));
    }
    const std::vector<CachedEntityRecord> added = unnamed.empty()
                                                      ? std::vector<CachedEntityRecord>()
                                                      : loadCachedEntitiesByIds(reader.store(), "clients", unnamed);
    if (!added.empty()) {
        auto widened = std::make_shared<RentalLookups>(*lookups);
        for (const CachedEntityRecord& client : added)
            widened->clients.insert(client.entity_id, projectClientRecord(client));
        lookups = std::move(widened);
    }
    return pointRecordsOfRentalRows(reader, pointName, *lookups, std::move(rentals), ItemsRead::byParent);
}

std::optional<RentalRecord> findRentalRecordLoadedOrCached(const std::vector<RentalRecord>& loaded,
                                                           const EntityCacheListReader* reader,
                                                           const std::string& rentalId) {
    const std::string id = trimText(rentalId);
    if (id.empty()) return std::nullopt;
    const std::string folded = toLowerText(id);
    for (const RentalRecord& record : loaded)
        if (record.group_id && toLowerText(trimText(*record.group_id)) == folded) return record;
    if (reader == nullptr) return std::nullopt;
    std::shared_ptr<const RentalLookups> lookups =
        std::make_shared<const RentalLookups>(rentalLookupsWithoutClients(*reader, nullptr));
    const std::vector<RentalRecord> records = listCachedRecordsOfRentals(*reader, std::nullopt, lookups, {id});
    // The first in the list's order.
    const auto first = std::min_element(
        records.begin(), records.end(),
        [](const RentalRecord& a, const RentalRecord& b) { return compareRentalRecordsByRecency(a, b) < 0; });
    if (first == records.end()) return std::nullopt;
    return *first;
}

namespace {

// The rental-to-point map built from the rentals row by row (in the cache's
// order; the rows pass by, the map does not keep them), then finished from
// the items and bikes of the rentals whose point is none of the cached ones.
class RentalPointMapBuilder {
public:
    RentalPointMapBuilder(const EntityCacheListReader& reader, EntityQueryMemo* memo)
        : reader_(reader), memo_(memo), points_(reader.mapCachedPointsById(memo)) {}

    // The rentals in the read's order, newest change first: of two rentals
    // at the same uncached point the first whose bike is placed places it.
    void addRental(const CachedEntityRecord& rental) { addUnplaced(rental); }
    // The rentals in the table's rowid order: `finish` puts the unplaced
    // ones in the read's order first (its order columns, then the later
    // rowid first), so the map is the one of the read in that order.
    void addRentalInRowidOrder(const CachedEntityRecord& rental) {
        inRowidOrder_ = true;
        addUnplaced(rental);
    }

    std::map<std::string, RentalPoint> finish() {
        std::map<std::string, RentalPoint> result(points_.begin(), points_.end());
        // Every rental stands at a cached point: neither items nor bikes are read.
        if (unplaced_.empty()) return result;
        if (inRowidOrder_) {
            std::sort(unplaced_.begin(), unplaced_.end(), [](const PlacedByBike& a, const PlacedByBike& b) {
                return std::tie(a.changedAt, a.revision, a.cachedAt, a.sequence) >
                       std::tie(b.changedAt, b.revision, b.cachedAt, b.sequence);
            });
        }

        // The first item's bike of each of those rentals.
        std::unordered_map<std::string, std::string> bikeOfRental;
        streamCachedEntities(
            reader_.store(), "rental_items", memo_, std::nullopt,
            [&](CachedEntityRecord&& item) {
                std::string rentalId = trimmedPayloadText(item, "rental_id");
                if (unplacedRentals_.count(rentalId) == 0) return;
                std::string bikeId = trimmedPayloadText(item, "bike_id");
                if (!bikeId.empty()) bikeOfRental.try_emplace(std::move(rentalId), std::move(bikeId));
            },
            CachedColumns::payload);

        std::unordered_map<std::int64_t, RentalPoint> byNumber;
        for (const auto& entry : points_) byNumber.emplace(entry.second.id, entry.second);
        const CachedBikesMap bikes = reader_.mapCachedBikesById(points_, memo_);
        for (const PlacedByBike& rental : unplaced_) {
            if (result.count(rental.pointId) > 0) continue;
            const auto bikeId = bikeOfRental.find(rental.rentalId);
            if (bikeId == bikeOfRental.end()) continue;
            const InventoryItemRecord* bike = findInMap(bikes, bikeId->second);
            if (bike == nullptr || !bike->point_id) continue;
            const auto bikePoint = byNumber.find(*bike->point_id);
            if (bikePoint != byNumber.end()) result.emplace(rental.pointId, bikePoint->second);
        }
        return result;
    }

private:
    struct PlacedByBike {
        std::string rentalId;
        std::string pointId;
        // The read's order: its columns, then the later written (its place
        // in rowid order) first. A missing change time comes last.
        std::optional<std::string> changedAt;
        std::int64_t revision = 0;
        std::string cachedAt;
        std::size_t sequence = 0;
    };
    void addUnplaced(const CachedEntityRecord& rental) {
        const std::size_t sequence = seen_++;
        std::string pointId = trimmedPayloadText(rental, "point_id");
        if (pointId.empty() || points_.count(pointId) > 0) return;
        std::string rentalId = trimText(rental.entity_id);
        unplacedRentals_.insert(rentalId);
        unplaced_.push_back(PlacedByBike{std::move(rentalId), std::move(pointId), rental.changed_at, rental.revision,
                                         rental.cached_at_text, sequence});
    }
    const EntityCacheListReader& reader_;
    EntityQueryMemo* memo_;
    CachedPointsMap points_;
    std::vector<PlacedByBike> unplaced_;
    std::unordered_set<std::string> unplacedRentals_;
    std::size_t seen_ = 0;
    bool inRowidOrder_ = false;
};

}  // namespace

std::map<std::string, RentalPoint> mapRentalsToPoints(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    RentalPointMapBuilder map(reader, memo);
    streamCachedEntities(
        reader.store(), "rentals", memo, std::nullopt, [&map](CachedEntityRecord&& rental) { map.addRental(rental); },
        CachedColumns::payload);
    return map.finish();
}

namespace {

// How many rows a stream of the type hands over at most: the memo's held
// rows, else a count of the store's, without reading any row.
std::size_t streamedRowCount(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo) {
    if (memo) {
        if (const CachedRows held = memo->heldRows(entityType, std::nullopt, CachedColumns::payload))
            return held->size();
    }
    return store.countEntityCacheRows(entityType);
}

}  // namespace

RentalsWithPointMap listCachedRentalsAndPointMap(const EntityCacheListReader& reader,
                                                 const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    RentalsWithPointMap result;
    if (point && !trimText(point->name).empty()) {
        result.records = listCachedRentalsWithItems(reader, point, memo);
        result.pointMap = mapRentalsToPoints(reader, memo);
        return result;
    }
    const std::shared_ptr<const RentalLookups> shared = sharedRentalLookups(reader, memo);
    const RentalLookups& lookups = *shared;
    // Streamed, not kept: the pass's memo does not hold these rows after it.
    const CachedRowsByParent itemsByRental =
        liveItemsByRental(reader, memo, streamedRowCount(reader.store(), "rental_items", memo), &streamCachedEntities);

    // Room as listCachedRentalsWithItems makes it.
    const std::size_t rentals = streamedRowCount(reader.store(), "rentals", memo);
    const std::size_t parents = itemsByRental.parentCount();
    result.records.reserve(itemsByRental.size() + (rentals > parents ? rentals - parents : 0));
    RentalPointMapBuilder map(reader, memo);
    streamCachedEntities(
        reader.store(), "rentals", memo, std::nullopt,
        [&](CachedEntityRecord&& rental) {
            map.addRental(rental);
            if (isLiveRow(rental)) {
                appendRentalRecords(rental, itemsByRental.rowsOf(trimmedView(rental.entity_id)), lookups,
                                    result.records);
            }
        },
        CachedColumns::payload);
    result.records = sortedByOrder(std::move(result.records), [](const RentalRecord& a, const RentalRecord& b) {
        return compareRentalRecordsByRecency(a, b) < 0;
    });
    result.pointMap = map.finish();
    return result;
}

QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPointsInPages(
    const EntityCacheListReader& reader, EntityQueryMemo& memo, EventLoopTurns& turns, EntityPages pages) {
    RentalPointMapBuilder map(reader, &memo);
    // Rows the pass holds come in the read's order; others in the table's,
    // with the columns of the read's order: no key read of every rental in
    // that order first.
    const bool held = memo.heldRows("rentals", std::nullopt, CachedColumns::all) != nullptr;
    std::function<void(CachedEntityRecord &&)> onRental = [&map, held](CachedEntityRecord&& rental) {
        if (held) {
            map.addRental(rental);
        } else {
            map.addRentalInRowidOrder(rental);
        }
    };
    const bool read = co_await streamCachedEntitiesInRowidPages(memo, "rentals", std::nullopt, CachedColumns::all,
                                                                turns, std::move(onRental), pages);
    if (!read) co_return std::nullopt;
    co_return map.finish();
}

std::vector<RentalRecord> listCachedRentalsOfBike(const EntityCacheListReader& reader, const std::string& bikeId,
                                                  EntityQueryMemo* memo) {
    const std::string bike = toLowerText(trimText(bikeId));
    if (bike.empty()) return {};
    std::vector<std::string> rentalIds;
    std::unordered_set<std::string> seen;
    for (const CachedEntityRecord& item : readRentalItemRowsOfBike(reader.store(), bike)) {
        std::string rentalId = trimmedPayloadText(item, "rental_id");
        if (!rentalId.empty() && seen.insert(rentalId).second) rentalIds.push_back(std::move(rentalId));
    }
    if (rentalIds.empty()) return {};

    const std::vector<CachedEntityRecord> rentals = loadCachedEntitiesByIds(reader.store(), "rentals", rentalIds);
    const std::shared_ptr<const RentalLookups> shared = sharedRentalLookups(reader, memo);
    const RentalLookups& lookups = *shared;
    std::vector<RentalRecord> records = buildRentalRecordsWithItems(reader.store(), rentals, lookups);
    std::erase_if(records, [&](const RentalRecord& record) {
        return !record.local_inventory_id || toLowerText(trimText(*record.local_inventory_id)) != bike;
    });
    std::stable_sort(records.begin(), records.end(), [](const RentalRecord& a, const RentalRecord& b) {
        return compareUtf16(a.start_time.value_or(""), b.start_time.value_or("")) > 0;
    });
    return records;
}

std::vector<CachedEntityRecord> readRentalItemRowsOfBike(EntityCacheStore& store, const std::string& bikeId) {
    const std::string bike = toLowerText(trimText(bikeId));
    if (bike.empty()) return {};
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::vector<std::string> types = entityTypeWithAliases("rental_items");
    SqlParams params(types.begin(), types.end());
    params.push_back(bike);
    std::vector<CachedEntityRecord> rows;
    std::unordered_set<std::string> seen;
    db->forEachStatementRow(std::string("SELECT ") + kCachedEntityColumns + " FROM next_entity_cache WHERE " +
                                entityTypeInClause(types.size()) +
                                " AND operation <> 'delete' AND CASE WHEN json_valid(payload_json) THEN "
                                "lower(json_extract(payload_json, '$.bike_id')) = ? ELSE 0 END ORDER BY changed_at "
                                "DESC, revision DESC, cached_at DESC",
                            params, [&](const SqliteStatement& row) {
                                CachedEntityRecord record = readEntityCacheColumns(row);
                                if (seen.insert(record.entity_id).second) rows.push_back(std::move(record));
                            });
    return rows;
}

}  // namespace nurv
