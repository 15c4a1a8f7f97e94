#pragma once
// Opening the record a journal entry or a schedule view refers to: found
// among the workspace's loaded lists, after a reload, or (next backend,
// administrator) in the whole entity cache; otherwise the shell reports that
// it is not in the local list yet.

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct RecordReference {
    std::string entityType;  // rentals, rental_items, repairs, parts, bikes, inventory
    std::string entityId;
};

// The workspace's lists and handlers the lookup uses.
struct ReferencedRecordSources {
    std::function<std::vector<PartStockRecord>()> loadedParts;
    std::function<std::vector<InventoryItemRecord>()> loadedBikes;
    std::function<std::vector<RepairRecord>()> loadedRepairs;
    std::function<std::vector<RentalRecord>()> loadedRentalItems;
    // The workspace reload with its second pass.
    std::function<QCoro::Task<void>()> reloadWorkspace;
    // Next backend and an administrator role name: the cache may be read whole.
    std::function<bool()> mayReadWholeCache;
    std::function<std::vector<PartStockRecord>()> cachedParts;
    std::function<std::vector<InventoryItemRecord>()> cachedBikes;
    std::function<std::vector<RepairRecord>()> cachedRepairs;
    std::function<std::vector<RentalRecord>()> cachedRentalItems;

    std::function<void(const PartStockRecord&)> openPart;
    std::function<void(const InventoryItemRecord&)> openBike;
    std::function<void(const RepairRecord&)> openRepair;
    std::function<void(const std::vector<RentalRecord>&)> openRentalItems;
    // The shell's operation error report: title and message.
    std::function<void(const std::string&, const std::string&)> reportNotFound;
};

// Failures of the reload or of the cache reads reach the caller.
QCoro::Task<void> openRecordByReference(RecordReference reference, ReferencedRecordSources sources);

}  // namespace nurv
