// The protected action a status change from the repairs list is audited as.

#include "repairs/screens/workspace/repair_status_audit.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Runs a table of status changes through repairStatusChangeAction. The next status decides first:
// " Closed " and "ISSUED" are an issue whatever their case and blanks, even from issued. Otherwise
// the current status decides: issued to new is a reopening, in_progress to ready a plain change.
TEST(RepairStatusAudit, IssuedOrClosedIsAnIssueElseAChangeOfAnOpenRepairElseAReopening) {
    struct Case {
        const char* current;
        const char* next;
        ProtectedAction action;
    };
    const Case cases[] = {
        {"issued", "new", ProtectedAction::repairReopen},
        {"in_progress", "ready", ProtectedAction::repairStatusChange},
        {"in_progress", " Closed ", ProtectedAction::repairIssue},
        {"ready", "ISSUED", ProtectedAction::repairIssue},
        {"issued", "closed", ProtectedAction::repairIssue},
    };
    for (const Case& c : cases) {
        RepairRecord repair;
        repair.status = c.current;
        EXPECT_EQ(repairStatusChangeAction(repair, c.next), c.action) << c.current << " -> " << c.next;
    }
}

}  // namespace
}  // namespace nurv
