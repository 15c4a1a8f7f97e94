#pragma once
// The lookup maps by which the projections of cached rentals, bookings and
// repairs resolve the entities a payload refers to. The list reader builds
// them once per pass and hands them to every projection of that pass.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/projections/cached_clients_map.h"
#include "cache/records/projections/rental_points_map.h"
#include "cache/records/service_record.h"

#include <functional>
#include <map>
#include <string>

namespace nurv {

// Rental points by trimmed external id (mapCachedPointsById).
using CachedPointsMap = RentalPointsByExternalId;
// Records by entity id (the clients map: cached_clients_map.h).
using CachedBikesMap = std::map<std::string, InventoryItemRecord>;
using CachedEmployeesMap = std::map<std::string, EmployeeRecord>;
using CachedPartsMap = std::map<std::string, PartStockRecord>;
using CachedServicesMap = std::map<std::string, ServiceRecord>;

// The category label of a bike as the screens show and group it; the
// inventory catalog supplies it.
using InventoryCategoryLabelOf = std::function<std::string(const InventoryItemRecord&)>;

// The entry under `key`, or null.
template <typename Map>
const typename Map::mapped_type* findInMap(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace nurv
