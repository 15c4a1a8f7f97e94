/*
 * Chooses the protected action under which a repair's status change is audited.
 */
#include "repairs/screens/workspace/repair_status_audit.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"

namespace nurv {

ProtectedAction repairStatusChangeAction(const RepairRecord& repair, const std::string& newStatus) {
    // " Issued " becomes "issued" and counts as an issue, whether or not the order is open.
    const std::string status = toLowerText(trimText(newStatus));
    if (status == "issued" || status == "closed") return ProtectedAction::repairIssue;
    return isRepairOrderOpen(repair) ? ProtectedAction::repairStatusChange : ProtectedAction::repairReopen;
}

}  // namespace nurv
