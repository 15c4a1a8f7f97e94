#pragma once
// What a repair's status words and marks say: open, finished, cancelled,
// reopened, warranty.

#include "cache/records/repair_record.h"

#include <string_view>

namespace nurv {

bool isWarrantyRepair(const RepairRecord& repair);
// reopen_count of 1 or more, else a non-blank reopened_at.
bool isReopenedRepair(const RepairRecord& repair);
// "cancelled" or "canceled" (trimmed, any case); the Russian word is not.
bool isCancelledRepair(const RepairRecord& repair);
// "issued", "closed", "completed", "done" and their Russian words.
bool isFinishedRepairStatus(std::string_view status);
// The empty status, and every status that is not finished, cancelled or
// "paid".
bool isOpenRepairStatus(std::string_view status);

}  // namespace nurv
