#pragma once
// The labour and parts split that the repair editor writes as the first line
// of a repair's work description: "KR_REPAIR_SPLIT labor=<amount>
// parts=<amount>", followed by the note itself.

#include <string>
#include <string_view>

namespace nurv {

struct RepairSplitNote {
    double labor_amount = 0;
    double parts_amount = 0;
    std::string note;
    bool has_marker = false;
};

// Pure, never fails. An amount that is missing, unreadable, negative or not
// finite reads as 0; commas count as points.
RepairSplitNote parseRepairSplitNote(std::string_view description);

}  // namespace nurv
