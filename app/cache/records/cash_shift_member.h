#pragma once
// One person who joined a cash shift (filled from cached cash shifts in the
// next data mode only).

#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

struct CashShiftMember {
    std::string employee_id;  // lower-cased; empty when absent
    std::string employee_name;
    std::optional<Instant> joined_at;
    std::optional<Instant> left_at;
    bool pending = false;
};

}  // namespace nurv
