#pragma once
// The context menu of a rental row: which entries a rental offers, when they
// can be chosen, and where a chosen entry goes. The operations themselves
// belong to the shell; an operation it does not hand over hides its entry.

#include "rentals/operations/rules/rental_group.h"
#include "rentals/screens/list/rentals_screen_config.h"
#include "session/access/section_access.h"
#include "ui/kit/row_context_action.h"

#include <vector>

namespace nurv {

std::vector<RowContextAction> buildRentalRowActions(const RentalsScreenConfig& config, const RentalGroup& group);
void dispatchRentalRowAction(const RentalsScreenConfig& config, const RentalGroup& group, const QString& id);

// "Удалить " + noun when allowed (or refused without a reason), else the
// refusal's own label.
QString rentalDeleteActionLabel(const AccessDecision& decision, const QString& noun);
QString rentalDeleteActionHint(const AccessDecision& decision);

}  // namespace nurv
