#pragma once
// The choices the rentals list and the schedule board offer alike.

#include "ui/kit/row_context_action.h"

#include <vector>

namespace nurv {

// The status filter: all, active, late, unpaid, closed, annulled.
const std::vector<ChoiceOption>& rentalStatusFilterOptions();
// The view switch: the list, and the board where the screen offers it.
const std::vector<ChoiceOption>& rentalViewOptions(bool offersBoard);

}  // namespace nurv
