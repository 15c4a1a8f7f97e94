#pragma once
// The labour and parts split that the repair editor writes as the first line
// of a repair's work description: "KR_REPAIR_SPLIT labor=<amount>
// parts=<amount>", followed by the note itself.

#include "core/text/money.h"

#include <string>
#include <string_view>

namespace nurv {

struct RepairSplitNote {
    Money labor_amount;
    Money parts_amount;
    std::string note;
    bool has_marker = false;
};

// Pure, never fails. An amount that is missing, unreadable, negative, not
// finite or past the bound of money reads as 0; commas count as points; an
// amount reads to the kopeck (exactMoneyOf).
RepairSplitNote parseRepairSplitNote(std::string_view description);

}  // namespace nurv
