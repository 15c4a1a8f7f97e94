/*
 * Turns cached rental rows into rental records, one page of ended rentals at a time or all running
 * ones at once. Both paths read timeline slices from the store first, then load the clients those
 * rows name, then join rows, items and lookups in buildRentalRecordsWithItems. When a point is
 * chosen, the filter over the slices already reads some items, and it passes them on so that the
 * join does not read them again. The lookups must be complete before the join, since records are
 * filled from them.
 */
#include "cache/lists/rental_timelines.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/lists/timeline_reads.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"
#include "core/words/record_status_words.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

// The label given to the records is the category key itself. The function object is built once, on
// the first call, and handed out by reference afterwards.
const InventoryCategoryLabelOf& categoryLabel() {
    static const InventoryCategoryLabelOf kLabel = [](const InventoryItemRecord& bike) {
        return inventoryCategoryKeyOfItem(bike);
    };
    return kLabel;
}

// Trimmed and lower-cased, so " North " and "north" count as the same point name.
std::string foldedName(std::string_view name) { return toLowerText(trimText(name)); }

TimelineRead rentalRead(const char* lifecycle) { return {"rentals", lifecycle, {}, kRentalTimelineMissingCursor}; }

// The live rows of the slice that belong to `point`: by their own point id
// when it names a cached point, else by a live item whose bike is cached
// (and stands at the point when the point has a name). The items read for
// that land in `prefetched`.
std::vector<CachedEntityRecord> rowsAtPoint(EntityCacheStore& store, const std::vector<CachedEntityRecord>& slice,
                                            const RentalPoint& point, const RentalLookups& lookups,
                                            PrefetchedRentalItems& prefetched) {
    std::vector<const CachedEntityRecord*> live;
    std::unordered_set<std::string> kept;
    std::vector<std::string> unresolved;
    for (const CachedEntityRecord& row : slice) {
        if (!isLiveRow(row)) continue;
        live.push_back(&row);
        const RentalPoint* own = findInMap(lookups.points, trimmedPayloadText(row, "point_id"));
        if (own == nullptr) {
            // The rental's own point id is empty or names no cached point, so its items have to
            // decide. A row whose own point is cached but is a different one is dropped without
            // looking at its items.
            unresolved.push_back(row.entity_id);
        } else if (isSameRentalPoint(*own, point)) {
            kept.insert(row.entity_id);
        }
    }
    if (!unresolved.empty()) {
        const std::string pointName = foldedName(point.name);
        for (CachedEntityRecord& item : loadCachedChildRows(store, "rental_items", unresolved)) {
            std::string rentalId = trimmedPayloadText(item, "rental_id");
            if (rentalId.empty()) continue;
            // This test and the bike lookup must come before the item is moved into `prefetched`
            // below. `bike` points into the lookups, so it stays valid after the move.
            const bool counts = !isDeletedRow(item) && isNotCancelledRow(item);
            const InventoryItemRecord* bike = findInMap(lookups.bikes, trimmedPayloadText(item, "bike_id"));
            std::vector<CachedEntityRecord>& items = prefetched[rentalId];
            // Stored before the checks, so deleted and cancelled items are kept too: the join
            // takes an id found in `prefetched` as fully read and would never fetch an item left
            // out here.
            items.push_back(std::move(item));
            if (!counts || bike == nullptr) continue;
            if (!pointName.empty() && foldedName(bike->point_name) != pointName) continue;
            kept.insert(std::move(rentalId));
        }
    }
    std::vector<CachedEntityRecord> passing;
    // Walking `live` again, rather than `kept`, which has no order, keeps the rows in the order of
    // the slice.
    for (const CachedEntityRecord* row : live) {
        if (kept.count(row->entity_id) > 0) passing.push_back(*row);
    }
    return passing;
}

}  // namespace

RentalLookups loadRentalLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    RentalLookups lookups;
    // Points come first because the bikes are mapped with them.
    lookups.points = reader.mapCachedPointsById(memo);
    lookups.clients = reader.mapCachedClientsById(memo);
    lookups.bikes = reader.mapCachedBikesById(lookups.points, memo);
    return lookups;
}

// With a memo the lookups are asked for under one fixed key, and `build` runs only through it.
// Without a memo each call builds its own set.
std::shared_ptr<const RentalLookups> sharedRentalLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    const auto build = [&] { return loadRentalLookups(reader, memo); };
    if (memo) return memo->derivedValue<RentalLookups>("rental lookups", build);
    return std::make_shared<const RentalLookups>(build());
}

// Leaves `clients` empty. The callers here fill it with just the clients their rows name, which
// they can do only once the rows are read and must do before building records.
RentalLookups rentalLookupsWithoutClients(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    RentalLookups lookups;
    lookups.points = reader.mapCachedPointsById(memo);
    lookups.bikes = reader.mapCachedBikesById(lookups.points, memo);
    return lookups;
}

void appendRentalRecords(const CachedEntityRecord& rental, std::span<const CachedEntityRecord> items,
                         const RentalLookups& lookups, std::vector<RentalRecord>& out) {
    // A cancelled item is no longer the rental's, unless the whole rental is
    // annulled: its records keep their bikes.
    std::vector<CachedEntityRecord> kept;
    const Json* annulment = findMember(rental.payload, "annulment");
    // An empty item list passes all_of, so nothing is copied for it, nor when no item is
    // cancelled.
    if ((annulment == nullptr || !isAnnulmentInEffect(*annulment)) &&
        !std::all_of(items.begin(), items.end(), isNotCancelledRow)) {
        for (const CachedEntityRecord& item : items)
            if (isNotCancelledRow(item)) kept.push_back(item);
        // `items` now views `kept`, which is why `kept` is declared outside this block: it has to
        // live until the records are appended.
        items = kept;
    }
    // Prices are allocated after the filter, so with three items of which one is cancelled, and no
    // annulment in effect, only the remaining two take part. A rental without items skips the
    // allocation but is still passed on, with no prices.
    const std::vector<Money> prices = items.empty() ? std::vector<Money>() : allocateRentalItemPrices(rental, items);
    appendRentalItemRecords(out, rental, items, prices, lookups.points, lookups.clients, lookups.bikes,
                            categoryLabel());
}

std::vector<RentalRecord> buildRentalRecordsWithItems(EntityCacheStore& store,
                                                      const std::vector<CachedEntityRecord>& rows,
                                                      const RentalLookups& lookups,
                                                      const PrefetchedRentalItems& prefetched) {
    std::vector<const CachedEntityRecord*> live;
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const CachedEntityRecord& row : rows) {
        if (!isLiveRow(row)) continue;
        live.push_back(&row);
        // Ids are unique so that items are gathered once per rental, while `live` keeps a repeated
        // row and gives its records again.
        if (seen.insert(row.entity_id).second) ids.push_back(row.entity_id);
    }
    if (live.empty()) return {};

    std::vector<std::string> missing;
    // With rentals A, B and C and only B in `prefetched`, A and C are read from the store in one
    // call, and B's items come before theirs in `items`.
    for (const std::string& id : ids) {
        if (prefetched.count(id) == 0) missing.push_back(id);
    }
    std::vector<const CachedEntityRecord*> items;
    for (const std::string& id : ids) {
        const auto found = prefetched.find(id);
        if (found == prefetched.end()) continue;
        for (const CachedEntityRecord& item : found->second) items.push_back(&item);
    }
    // `items` points into this vector, so it has to outlive the grouping below.
    const std::vector<CachedEntityRecord> read =
        missing.empty() ? std::vector<CachedEntityRecord>() : loadCachedChildRows(store, "rental_items", missing);
    for (const CachedEntityRecord& item : read) items.push_back(&item);

    CachedRowsByParent byRental;
    for (const CachedEntityRecord* item : items) {
        // Cancelled items are not singled out here; appendRentalRecords decides on them, because
        // that depends on the rental's annulment.
        if (isLiveRow(*item)) byRental.add("rental_id", CachedEntityRecord(*item));
    }
    byRental.group();

    std::vector<RentalRecord> records;
    records.reserve(live.size());
    for (const CachedEntityRecord* rental : live) {
        // Records follow the order of `rows`, whatever order the items were read in.
        appendRentalRecords(*rental, byRental.rowsOf(trimmedView(rental->entity_id)), lookups, records);
    }
    return records;
}

RentalTimelinePage loadTerminalRentalTimelinePage(const EntityCacheListReader& reader,
                                                  const std::optional<RentalPoint>& point, EntityQueryMemo* memo,
                                                  const std::optional<RentalTimelineCursor>& cursor) {
    RentalLookups lookups = rentalLookupsWithoutClients(reader, memo);
    std::optional<TimelineCursor> position;
    if (cursor) position = cursor->cursor;
    const TimelineRead read = rentalRead("terminal");

    if (!point) {
        // The page size counts rental rows, not records: a rental can give several records, and a
        // row that is not live gives none.
        const EntityTimelineSlice slice =
            reader.store().queryEntityTimelineSlice(read.entityType, position, read.lifecycle, kTimelinePageSize);
        std::optional<RentalTimelineCursor> next;
        if (slice.next_cursor) next = RentalTimelineCursor{*slice.next_cursor};
        lookups.clients = loadClientsNamedByRows(reader.store(), slice.rows);
        return RentalTimelinePage(slice.has_more, buildRentalRecordsWithItems(reader.store(), slice.rows, lookups),
                                  std::move(next));
    }

    PrefetchedRentalItems prefetched;
    const RentalPoint& selected = *point;
    EntityCacheStore& store = reader.store();
    // The filter runs on slices and adds to the same `prefetched` each time. It can end up holding
    // items of rentals that did not pass, which does no harm, as the join looks up only the ids of
    // the page's rows.
    const FilteredTimelineRows page =
        readFilteredTimelinePage(storeTimelineSlices(store, read), read.missingCursorMessage, position,
                                 [&](const std::vector<CachedEntityRecord>& slice) {
                                     return rowsAtPoint(store, slice, selected, lookups, prefetched);
                                 });
    std::optional<RentalTimelineCursor> next;
    if (page.nextCursor) next = RentalTimelineCursor{*page.nextCursor};
    lookups.clients = loadClientsNamedByRows(reader.store(), page.rows);
    return RentalTimelinePage(page.hasMore, buildRentalRecordsWithItems(store, page.rows, lookups, prefetched),
                              std::move(next));
}

std::vector<RentalRecord> loadAllOpenRentals(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    // The wider read keeps the returned items of a running rental; this one drops them again,
    // record by record.
    return openRentalRecordsOf(loadAllOpenRentalsWithTheirItems(reader, memo));
}

std::vector<RentalRecord> openRentalRecordsOf(const std::vector<RentalRecord>& records) {
    std::vector<RentalRecord> open;
    for (const RentalRecord& record : records)
        if (isOpenCachedRental(record)) open.push_back(record);
    return open;
}

std::vector<RentalRecord> loadAllOpenRentalsWithTheirItems(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    // The slices first: without a running rental the points, clients and
    // bikes (a season's clients are most of the cost) are not read at all.
    std::vector<std::vector<CachedEntityRecord>> slices;
    const TimelineRead read = rentalRead("open");
    walkOpenTimeline(storeTimelineSlices(reader.store(), read), read.missingCursorMessage,
                     [&](const std::vector<CachedEntityRecord>& rows) {
                         // The rows are copied because they are needed after the walk has ended.
                         if (!rows.empty()) slices.push_back(rows);
                     });
    std::vector<RentalRecord> open;
    if (slices.empty()) return open;
    RentalLookups lookups = rentalLookupsWithoutClients(reader, memo);
    std::vector<CachedEntityRecord> running;
    for (const std::vector<CachedEntityRecord>& rows : slices) running.insert(running.end(), rows.begin(), rows.end());
    // All slices are joined first so that the clients are read in one call instead of one per
    // slice.
    lookups.clients = loadClientsNamedByRows(reader.store(), running);
    for (const std::vector<CachedEntityRecord>& rows : slices) {
        std::vector<RentalRecord> records = buildRentalRecordsWithItems(reader.store(), rows, lookups);
        // A rental runs while one of its items is out.
        std::set<std::string> running;
        for (const RentalRecord& record : records)
            if (isOpenCachedRental(record)) running.insert(record.group_id.value_or(std::to_string(record.id)));
        // A second pass is needed because an item that is out may come after a returned one. With
        // two items, one returned and one out, both records are kept.
        for (RentalRecord& record : records)
            if (running.contains(record.group_id.value_or(std::to_string(record.id))))
                open.push_back(std::move(record));
    }
    return open;
}

}  // namespace nurv
