#include "cache/lists/kept_point_rentals.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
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

// The types whose rows every record reads through the lookups.
bool isLookupType(const std::string& type) { return type == "clients" || type == "bikes" || type == "rental_points"; }

bool comesFirst(const RentalRecord& a, const RentalRecord& b) { return compareRentalRecordsByRecency(a, b) < 0; }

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
    rentals_ = std::make_shared<const RentalRecordList>(listCachedRentalsWithItems(reader, point, &pass));
    lookups_ = sharedRentalLookups(reader, &pass);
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
    std::unordered_set<std::string> rentalIds;
    std::vector<std::string> itemIds;
    for (const EntityCacheWrittenRow& row : rows) {
        if (isLookupType(row.entityType)) return std::nullopt;
        if (row.entityType == "rentals") rentalIds.insert(trimText(row.entityId));
        if (row.entityType == "rental_items") itemIds.push_back(trimText(row.entityId));
    }
    if (!itemIds.empty()) {
        // An item names its rental now; the kept records name the rental it
        // belonged to (it may have moved or gone).
        for (const CachedEntityRecord& item : loadCachedEntitiesByIds(reader.store(), "rental_items", itemIds)) {
            const std::string rentalId = trimmedPayloadText(item, "rental_id");
            if (!rentalId.empty()) rentalIds.insert(rentalId);
        }
        const std::unordered_set<std::string> items(itemIds.begin(), itemIds.end());
        for (const RentalRecord& record : *rentals_) {
            if (record.local_rental_item_id && record.group_id &&
                items.count(trimText(*record.local_rental_item_id)) > 0) {
                rentalIds.insert(trimText(*record.group_id));
            }
        }
    }
    rentalIds.erase(std::string());
    if (rentalIds.empty()) return rentals_;
    if (rentalIds.size() > kKeptRentalsMostChanged) return std::nullopt;

    changedRentals_ = std::set<std::string, std::less<>>(rentalIds.begin(), rentalIds.end());
    const std::vector<std::string> ids(rentalIds.begin(), rentalIds.end());
    std::vector<RentalRecord> fresh = listCachedRecordsOfRentals(reader, point, *lookups_, ids);
    std::stable_sort(fresh.begin(), fresh.end(), comesFirst);
    rentalsReadAgain_ += ids.size();

    // The kept records of other rentals in their order, merged with the
    // fresh ones, which go first among equals.
    const auto isChanged = [&](const RentalRecord& record) {
        return record.group_id && changedRentals_.find(trimmedView(*record.group_id)) != changedRentals_.end();
    };
    // Rentals of other points changed: the list stays the same object.
    if (fresh.empty() && std::none_of(rentals_->begin(), rentals_->end(), isChanged)) return rentals_;
    const std::vector<RentalRecordList::Shared> shared = shareRentalRecords(std::move(fresh));
    std::vector<RentalRecordList::Shared> merged;
    merged.reserve(rentals_->size() + shared.size());
    auto next = shared.begin();
    for (const RentalRecordList::Shared& record : rentals_->entries()) {
        if (isChanged(*record)) continue;
        while (next != shared.end() && !comesFirst(*record, **next)) merged.push_back(*next++);
        merged.push_back(record);
    }
    merged.insert(merged.end(), next, shared.end());
    return std::make_shared<const RentalRecordList>(std::move(merged));
}

}  // namespace nurv
