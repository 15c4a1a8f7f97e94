#pragma once
// Which protected action a repair status change from the list is audited
// as: an issue when the new status is issued or closed, a status change of
// an open repair, else a reopening.

#include "cache/records/repair_record.h"
#include "rules/guard/protected_action_model.h"

#include <string>

namespace nurv {

ProtectedAction repairStatusChangeAction(const RepairRecord& repair, const std::string& newStatus);

}  // namespace nurv
