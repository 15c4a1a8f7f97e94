#pragma once
// The lines a repair save carries, from the editor's selection or from the
// lines cached for the repair, and the server id of the chosen client.

#include "cache/records/client_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/lines/repair_lines.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RepairLineSelection {
    std::map<std::int64_t, std::int64_t> partQuantities;  // part id -> chosen quantity
    std::vector<PartStockRecord> offeredParts;
    std::string repairId;
    bool partsFromSelection = false;
    bool servicesFromSelection = false;
    std::vector<ServiceRecord> catalog;
    std::vector<ServiceRecord> selectedServices;  // one entry per pick
};

// A line keeps its cached id while its service or part stays chosen; a
// service picked twice is one line of quantity 2.
RepairLineSet collectRepairLinesForSave(SqliteDatabase& db, const RepairLineSelection& selection);
RepairLineSet collectRepairLinesForSave(BusinessOperationStore& store, const RepairLineSelection& selection);
// The client's own server id, else the entity id of the first cached client
// (most recently changed first) sharing a phone key; empty when none.
std::string resolveRepairClientServerId(EntityCacheStore& cache, const std::optional<ClientRecord>& client);

}  // namespace nurv
