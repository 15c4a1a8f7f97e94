// The server row readers and the projections of cached rows over arbitrary
// JSON rows: the document (or each object of a list) is read as a legacy
// server row, as a stored next_entity_cache row and as a cached payload.
// None of these readers may fail on any value, but the readers of local
// table rows, which refuse a column of the wrong kind with RowValueTypeError.

#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/employee_projection.h"
#include "cache/records/projections/inventory_item_projection.h"
#include "cache/records/projections/local_part_overrides.h"
#include "cache/records/projections/part_stock_projection.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/projections/repair_split_note.h"
#include "cache/records/projections/service_projection.h"
#include "cache/records/server_rows/server_cash_rows.h"
#include "cache/records/server_rows/server_rental_rows.h"
#include "cache/records/server_rows/server_repair_rows.h"
#include "cache/records/server_rows/server_staff_rows.h"
#include "cache/records/table_rows/client_record_row.h"
#include "cache/records/table_rows/rental_point_row.h"
#include "cache/records/values/strict_row_values.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_row_projection.h"
#include "cache/store/timeline_cursor.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"

#include "fuzz_support.h"

#include <span>

namespace nurv {
namespace {

void readServerRow(const Json& row) {
    parseShiftRow(row);
    parseExpenseRow(row);
    parseIncomeRow(row);
    parseRentalRow(row);
    parseBookingRow(row);
    parseInventoryItemRow(row);
    parseRepairRow(row);
    parseServiceRow(row);
    parsePartStockRow(row);
    parseClientRow(row);
    parseUserRow(row);
    parseEmployeeRow(row);
    timelineCursorFromRow(row);
    // The readers of local table rows refuse a column of the wrong kind.
    try {
        clientRecordFromRow(row);
    } catch (const RowValueTypeError&) {
    }
}

std::optional<RentalPoint> readPointRow(const Json& row) {
    try {
        return parseRentalPointRow(row);
    } catch (const RowValueTypeError&) {
        return std::nullopt;
    }
}

// Every projection of one cached row, the row standing in for its own
// lines, items and lookups.
void projectCachedRow(const CachedEntityRecord& record, const RentalPointsByExternalId& points) {
    const ClientRecord client = projectClientRecord(record, Money::fromRoubles(12.5));
    const InventoryItemRecord bike = projectInventoryItemRecord(record, points);
    const EmployeeRecord employee = projectEmployeeRecord(record, points);
    employeeCandidateOfRow(record, points);
    const PartStockRecord part = projectPartStockRecord(record, points, record.payload);
    const ServiceRecord service = projectServiceRecord(record);
    partMergeKey(part);
    rowChangeTime(record);
    timelineCursorFromRecord(record);

    CachedClientsMap clients;
    clients.insert(record.entity_id, client);
    const CachedBikesMap bikes{{record.entity_id, bike}};
    const CachedEmployeesMap employees{{record.entity_id, employee}};
    const CachedPartsMap parts{{record.entity_id, part}};
    const CachedServicesMap services{{service.name, service}};
    const InventoryCategoryLabelOf label = [](const InventoryItemRecord& item) { return item.name; };
    const std::vector<Money> prices = allocateRentalItemPrices(record, {record, record});
    projectRentalRecord(record, &record, 2, points, clients, prices.empty() ? Money() : prices.front(), bikes, label);
    projectRentalRecord(record, nullptr, 0, points, clients, Money(), bikes, label);
    const std::span<const CachedEntityRecord> one(&record, 1);
    projectRepairRecord(record, one, one, points, clients, employees, parts, services, services);

    const std::optional<std::string> cachedAt = record.cached_at_text;
    for (const std::string_view type : {std::string_view("cash_operations"), std::string_view("cash/shifts"),
                                        std::string_view("rentals"), std::string_view(record.entity_type)}) {
        cashRowBusinessKey(cachedAt, record.changed_at, type, record.payload);
        const EntityTimelineProjection timeline =
            businessTimestampCandidates(cachedAt, record.changed_at, type, record.payload);
        lifecycleKeyOf(type, record.payload, timeline.status_key);
    }
    lastEffectiveCloseTime(record.payload, {"closed_at", "completed_at", "issued_at"});
    parseRepairSplitNote(jsonTextForm(record.payload.value("description", Json())));
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    decodeLocalPartOverrides(std::string(fuzz::inputText(data, size)));
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    // Rows are objects (the readers get them from lists of objects and from
    // SQL rows); their values may be anything.
    std::vector<Json> rows = jsonObjectList(*document);
    if (document->is_object()) rows.push_back(*document);
    RentalPointsByExternalId points;
    for (const Json& row : rows) {
        const std::optional<RentalPoint> point = readPointRow(row);
        if (point && point->external_id) points.emplace(*point->external_id, *point);
    }
    for (const Json& row : rows) {
        readServerRow(row);
        // As a stored row, then with the row itself as the cached payload.
        projectCachedRow(decodeEntityCacheRow(row), points);
        CachedEntityRecord record;
        record.entity_type = jsonTextForm(row.value("entity_type", Json()));
        record.entity_id = jsonTextForm(row.value("id", Json()));
        record.payload = row;
        projectCachedRow(record, points);
    }
    return 0;
}
