#pragma once
// The legacy data mode's change of a repair's payment method and status:
// folded into the repair's waiting "repair.create", else queued as a
// "repair.patch", and written to its repair_cache row, in one transaction.

#include "cache/records/repair_record.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"

#include <string>

namespace nurv {

void patchLegacyRepairPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const std::string& paymentStatus, const std::string& method, const RepairRecord& repair);

}  // namespace nurv
