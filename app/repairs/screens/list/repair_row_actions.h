#pragma once
// The row menu of the repairs list: its entries for one repair (shown,
// enabled, hints, marks) and the operation each chosen entry starts.

#include "repairs/screens/list/repairs_list_config.h"
#include "ui/kit/row_context_action.h"

#include <vector>

namespace nurv {

std::vector<RowContextAction> buildRepairRowActions(const RepairsListConfig& config, const RepairRecord& repair);

// Runs the entry's operation with the repair; an unknown id, an entry that
// is not enabled or an absent operation does nothing.
void dispatchRepairRowAction(const RepairsListConfig& config, const RepairRecord& repair, const QString& id);

}  // namespace nurv
