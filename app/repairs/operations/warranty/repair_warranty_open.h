#pragma once
// A warranty claim opened from an issued, fully paid repair
// (repair_warranty_open.v1): a new free repair linked to its source, which
// itself is not changed.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/store/business_operation_store.h"

#include <string>

namespace nurv {

struct RepairWarrantyOpenInputs {
    EmployeeRecord master;
    std::string operationId;
    EmployeeRecord operatorEmployee;
    RentalPoint point;
    std::string description;
    std::string newRepairId;
    RepairRecord source;
};

// The source repair's server id, or "#" and its local number without one.
std::string warrantySourceReference(const RepairRecord& source);

void buildRepairWarrantyOpenCommand(BusinessOperationStore& store, const RepairWarrantyOpenInputs& inputs);

}  // namespace nurv
