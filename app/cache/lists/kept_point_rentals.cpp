#include "cache/lists/kept_point_rentals.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/shown_rentals.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/inventory_item_projection.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

// What the list read depends on of the point: its trimmed name (the list
// keeps the records whose point has that name) and its external id.
std::string keyOfPoint(const std::optional<RentalPoint>& point) {
    if (!point) return {};
    return toLowerText(trimText(point->name)) + '\n' + trimText(point->external_id.value_or(std::string()));
}

bool comesFirst(const RentalRecord& a, const RentalRecord& b) { return compareRentalRecordsByRecency(a, b) < 0; }

using RentalIds = std::set<std::string, std::less<>>;

// The trimmed rental id of a record; empty for none.
std::string_view rentalOf(const RentalRecord& record) {
    return record.group_id ? trimmedView(*record.group_id) : std::string_view();
}

// The written rows of one look at the log, by what the records take from
// them.
struct ChangedRows {
    RentalIds rentals;
    std::vector<std::string> items;
    std::vector<std::string> clients;
    std::vector<std::string> bikes;
    bool points = false;
};

ChangedRows changedRowsOf(const std::vector<EntityCacheWrittenRow>& rows) {
    ChangedRows changed;
    for (const EntityCacheWrittenRow& row : rows) {
        if (row.entityType == "rentals") changed.rentals.insert(trimText(row.entityId));
        if (row.entityType == "rental_items") changed.items.push_back(trimText(row.entityId));
        if (row.entityType == "clients") changed.clients.push_back(row.entityId);
        if (row.entityType == "bikes") changed.bikes.push_back(row.entityId);
        if (row.entityType == "rental_points") changed.points = true;
    }
    return changed;
}

// The changed rentals and the rentals of the changed items: an item names
// its rental now, the kept records name the rental it belonged to (it may
// have moved or gone).
RentalIds rentalsOfChangedRows(EntityCacheStore& store, const RentalRecordList& kept, ChangedRows& changed) {
    RentalIds rentalIds = std::move(changed.rentals);
    if (!changed.items.empty()) {
        for (const CachedEntityRecord& item : loadCachedEntitiesByIds(store, "rental_items", changed.items)) {
            const std::string rentalId = trimmedPayloadText(item, "rental_id");
            if (!rentalId.empty()) rentalIds.insert(rentalId);
        }
        const std::unordered_set<std::string> items(changed.items.begin(), changed.items.end());
        for (const RentalRecord& record : kept) {
            if (record.local_rental_item_id && record.group_id &&
                items.count(trimText(*record.local_rental_item_id)) > 0) {
                rentalIds.insert(trimText(*record.group_id));
            }
        }
    }
    rentalIds.erase(std::string());
    return rentalIds;
}

// The points give every record what they gave it: the same ids, numbers and
// names.
bool samePoints(const CachedPointsMap& a, const CachedPointsMap& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.id == y.second.id && x.second.name == y.second.name &&
               x.second.external_id == y.second.external_id;
    });
}

// The lookups hold ids as the rows write them; a changed id with blanks
// around it is not found by id.
bool foundById(const std::vector<std::string>& ids) {
    return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return !id.empty() && trimText(id) == id; });
}

// The point name a record takes from its bike when its rental has no named
// point of its own.
std::string pointNameThroughBike(const CachedBikesMap& bikes, const std::string& id) {
    const InventoryItemRecord* bike = findInMap(bikes, id);
    return bike != nullptr ? bike->point_name : std::string();
}

// The lookups with the changed clients and bikes read again, and what the
// kept records hold of those: the client numbers the earlier lookups gave
// them, the bike ids.
struct ChangedLookups {
    std::shared_ptr<const RentalLookups> lookups;
    std::unordered_set<std::int64_t> clientNumbers;
    std::unordered_set<std::string> bikeIds;
};

// None when the lookups cannot be brought up to date by id: a changed id
// with blanks around it, a client of the lookups gone (the map keeps what it
// decoded), or, for one point's list, a bike whose point changed (rentals
// placed by it come and go).
std::optional<ChangedLookups> changedLookupsOf(EntityCacheStore& store, const RentalLookups& kept,
                                               const ChangedRows& changed, bool onePoint) {
    if (!foundById(changed.clients) || !foundById(changed.bikes)) return std::nullopt;
    auto lookups = std::make_shared<RentalLookups>(kept);
    ChangedLookups result;
    for (const std::string& id : changed.clients) {
        result.clientNumbers.insert(referencedClientNumber(kept.clients.find(id), id));
    }
    std::unordered_set<std::string> cached;
    for (const CachedEntityRecord& row : loadCachedEntitiesByIds(store, "clients", changed.clients)) {
        cached.insert(row.entity_id);
        lookups->clients.insert(row.entity_id, projectClientRecord(row));
    }
    for (const std::string& id : changed.clients) {
        if (cached.count(id) == 0 && kept.clients.find(id) != nullptr) return std::nullopt;
    }
    for (const std::string& id : changed.bikes) {
        lookups->bikes.erase(id);
        result.bikeIds.insert(id);
    }
    for (const CachedEntityRecord& row : loadCachedEntitiesByIds(store, "bikes", changed.bikes)) {
        lookups->bikes[row.entity_id] = projectInventoryItemRecord(row, lookups->points);
    }
    if (onePoint) {
        for (const std::string& id : changed.bikes) {
            if (pointNameThroughBike(kept.bikes, id) != pointNameThroughBike(lookups->bikes, id)) return std::nullopt;
        }
    }
    result.lookups = std::move(lookups);
    return result;
}

// The kept rentals with a record that names a changed client or bike.
RentalIds rentalsNaming(const RentalRecordList& kept, const ChangedLookups& changed) {
    RentalIds rentals;
    for (const RentalRecord& record : kept) {
        const bool names = (record.client_id && changed.clientNumbers.count(*record.client_id) > 0) ||
                           (record.local_inventory_id && changed.bikeIds.count(*record.local_inventory_id) > 0);
        if (names && !rentalOf(record).empty()) rentals.emplace(rentalOf(record));
    }
    return rentals;
}

// The records built again of one rental, taken one by one where its kept
// records stand.
struct RebuiltRental {
    std::vector<RentalRecordList::Shared> records;
    std::size_t taken = 0;
};
using RebuiltRentals = std::map<std::string, RebuiltRental, std::less<>>;

// The rentals whose records, built again with the new lookups, differ from
// the kept ones. Only the lookups changed, so each record stands where its
// kept record stands: none when they do not match record for record (an item
// more or less, another order or recency).
std::optional<RebuiltRentals> rebuiltInPlace(const RentalRecordList& kept, const RentalIds& rebuilt,
                                             std::vector<RentalRecord> records) {
    std::map<std::string, std::vector<const RentalRecord*>, std::less<>> before;
    for (const RentalRecord& record : kept) {
        if (rebuilt.find(rentalOf(record)) != rebuilt.end()) before[std::string(rentalOf(record))].push_back(&record);
    }
    RebuiltRentals now;
    for (RentalRecordList::Shared& record : shareRentalRecords(std::move(records))) {
        now[std::string(rentalOf(*record))].records.push_back(std::move(record));
    }
    if (now.size() != before.size()) return std::nullopt;
    for (auto rental = now.begin(); rental != now.end();) {
        const auto found = before.find(rental->first);
        if (found == before.end() || found->second.size() != rental->second.records.size()) return std::nullopt;
        bool differs = false;
        for (std::size_t i = 0; i < found->second.size(); ++i) {
            const RentalRecord& old = *found->second[i];
            const RentalRecord& fresh = *rental->second.records[i];
            if (old.local_rental_item_id != fresh.local_rental_item_id ||
                compareRentalRecordsByRecency(old, fresh) != 0) {
                return std::nullopt;
            }
            differs = differs || !(old == fresh);
        }
        rental = differs ? std::next(rental) : now.erase(rental);
    }
    return now;
}

}  // namespace

KeptPointRentals::Rentals KeptPointRentals::rentalsOf(const EntityCacheListReader& reader,
                                                      const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    EntityCacheStore& store = reader.store();
    const std::string pointKey = keyOfPoint(point);
    if (!rentals_ || store_ != &store || pointKey_ != pointKey) return readWhole(reader, point, memo);
    const std::optional<EntityCacheChanges> changes =
        EntityCacheChangeLog::changesSince(store, position_, 4 * kKeptRentalsMostChanged);
    if (!changes) return readWhole(reader, point, memo);
    if (!changes->rows.empty()) {
        const RentalRecordList* previous = rentals_.get();
        std::optional<Rentals> fresh = updated(reader, point, changes->rows);
        if (!fresh) return readWhole(reader, point, memo);
        rentals_ = std::move(*fresh);
        if (rentals_.get() != previous)
            change_ = std::make_shared<const RentalListChange>(RentalListChange{previous, changedRentals_});
    }
    position_ = changes->position;
    EntityCacheChangeLog::trim(store, position_);
    return rentals_;
}

KeptPointRentals::Rentals KeptPointRentals::readWhole(const EntityCacheListReader& reader,
                                                      const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    EntityCacheStore& store = reader.store();
    // The position comes first: a write during the read shows as a change.
    position_ = EntityCacheChangeLog::start(store);
    EntityQueryMemo own = reader.newMemo();
    EntityQueryMemo& pass = memo != nullptr ? *memo : own;
    // What the list shows on its first open, in the list's order.
    RentalsWithLookups read = readShownRentalsOfPoint(reader, point, &pass);
    rentals_ = std::make_shared<const RentalRecordList>(sortedByOrder(std::move(read.records), comesFirst));
    lookups_ = std::move(read.lookups);
    change_.reset();
    store_ = &store;
    pointKey_ = keyOfPoint(point);
    ++fullReads_;
    EntityCacheChangeLog::trim(store, position_);
    return rentals_;
}

std::optional<KeptPointRentals::Rentals> KeptPointRentals::updated(const EntityCacheListReader& reader,
                                                                   const std::optional<RentalPoint>& point,
                                                                   const std::vector<EntityCacheWrittenRow>& rows) {
    ChangedRows changed = changedRowsOf(rows);
    if (changed.points && !samePoints(reader.mapCachedPointsById(), lookups_->points)) return std::nullopt;
    // The rentals whose records only the changed clients and bikes touch.
    RentalIds rebuilt;
    if (!changed.clients.empty() || !changed.bikes.empty()) {
        const bool onePoint = point && !trimText(point->name).empty();
        std::optional<ChangedLookups> lookups = changedLookupsOf(reader.store(), *lookups_, changed, onePoint);
        if (!lookups) return std::nullopt;
        rebuilt = rentalsNaming(*rentals_, *lookups);
        // Every record read from here on looks them up; a whole read, when
        // this ends in none, reads its own.
        lookups_ = std::move(lookups->lookups);
    }
    const RentalIds rentalIds = rentalsOfChangedRows(reader.store(), *rentals_, changed);
    for (const std::string& id : rentalIds) rebuilt.erase(id);
    if (rentalIds.empty() && rebuilt.empty()) return rentals_;
    if (rentalIds.size() + rebuilt.size() > kKeptRentalsMostChanged) return std::nullopt;

    std::vector<std::string> ids(rentalIds.begin(), rentalIds.end());
    ids.insert(ids.end(), rebuilt.begin(), rebuilt.end());
    std::vector<RentalRecord> fresh;
    std::vector<RentalRecord> again;
    for (RentalRecord& record : listCachedRecordsOfRentals(reader, point, lookups_, ids)) {
        (rebuilt.find(rentalOf(record)) != rebuilt.end() ? again : fresh).push_back(std::move(record));
    }
    rentalsReadAgain_ += ids.size();
    // Each rental's records in the list's order.
    std::stable_sort(fresh.begin(), fresh.end(), comesFirst);
    std::stable_sort(again.begin(), again.end(), comesFirst);
    std::optional<RebuiltRentals> inPlace = rebuiltInPlace(*rentals_, rebuilt, std::move(again));
    if (!inPlace) return std::nullopt;

    changedRentals_ = rentalIds;
    for (const auto& [id, records] : *inPlace) changedRentals_.insert(id);
    // The kept records of other rentals in their order, merged with the
    // fresh ones, which go first among equals; a rental built again for its
    // lookups keeps its places.
    const auto isReadAgain = [&](const RentalRecord& record) {
        return rentalIds.find(rentalOf(record)) != rentalIds.end();
    };
    // Rentals of other points changed, or no record took anything new: the
    // list stays the same object.
    if (fresh.empty() && inPlace->empty() && std::none_of(rentals_->begin(), rentals_->end(), isReadAgain)) {
        return rentals_;
    }
    const std::vector<RentalRecordList::Shared> shared = shareRentalRecords(std::move(fresh));
    std::vector<RentalRecordList::Shared> merged;
    merged.reserve(rentals_->size() + shared.size());
    auto next = shared.begin();
    for (const RentalRecordList::Shared& kept : rentals_->entries()) {
        if (isReadAgain(*kept)) continue;
        const auto rebuiltRental = inPlace->find(rentalOf(*kept));
        const RentalRecordList::Shared& record =
            rebuiltRental == inPlace->end() ? kept : rebuiltRental->second.records[rebuiltRental->second.taken++];
        while (next != shared.end() && !comesFirst(*record, **next)) merged.push_back(*next++);
        merged.push_back(record);
    }
    merged.insert(merged.end(), next, shared.end());
    return std::make_shared<const RentalRecordList>(std::move(merged));
}

}  // namespace nurv
