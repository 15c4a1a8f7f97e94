/*
 * Builds the list of rentals shown for a point, together with the lookups that go with it. The
 * running rentals are loaded for all points and narrowed here by point name, whereas the closed
 * page is already read for the point and is appended as it comes. The clients are looked up last,
 * since they depend on which rentals ended up in the list.
 */
#include "cache/lists/shown_rentals.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/rental_timelines.h"
#include "core/base/text.h"

#include <memory>
#include <string>
#include <utility>

namespace nurv {

std::vector<RentalRecord> shownRentalsAtPoint(const std::vector<RentalRecord>& runningWhole,
                                              const std::vector<RentalRecord>& closedPage,
                                              const std::optional<RentalPoint>& point) {
    // Names are compared trimmed and in lower case, so " North " matches "north". An empty result
    // switches the filter off.
    const std::string pointName = point ? toLowerText(trimText(point->name)) : std::string();
    std::vector<RentalRecord> shown;
    shown.reserve(runningWhole.size() + closedPage.size());
    for (const RentalRecord& rental : runningWhole) {
        if (pointName.empty() || toLowerText(trimText(rental.point_name)) == pointName) shown.push_back(rental);
    }
    shown.insert(shown.end(), closedPage.begin(), closedPage.end());
    return shown;
}

RentalsWithLookups readShownRentalsOfPoint(const EntityCacheListReader& reader, const std::optional<RentalPoint>& point,
                                           EntityQueryMemo* memo) {
    RentalsWithLookups read;
    read.records = shownRentalsAtPoint(loadAllOpenRentalsWithTheirItems(reader, memo),
                                       loadTerminalRentalTimelinePage(reader, point, memo).items, point);
    // Held as non-const for now, because the clients are filled in below before the lookups are
    // handed to the result.
    auto lookups = std::make_shared<RentalLookups>(rentalLookupsWithoutClients(reader, memo));
    std::vector<std::string> rentalIds;
    rentalIds.reserve(read.records.size());
    for (const RentalRecord& record : read.records) {
        // A record without a group id adds nothing to the client lookup but stays in the list.
        if (record.group_id) rentalIds.push_back(*record.group_id);
    }
    lookups->clients =
        loadClientsNamedByRows(reader.store(), loadCachedEntitiesByIds(reader.store(), "rentals", rentalIds));
    read.lookups = std::move(lookups);
    return read;
}

}  // namespace nurv
