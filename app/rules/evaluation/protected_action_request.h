#pragma once
// The context of one protected rental or repair action as the guard builds
// it for the rule evaluator.

#include "core/base/instant.h"
#include "core/enums/enums_rules.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ProtectedActionRequest {
    RuleDomain domain = RuleDomain::rental;
    std::string action;  // as the guard gives it, at most 256 characters
    std::string role;    // lower-cased and trimmed
    std::string status;  // lower-cased and trimmed
    Instant time;        // the UTC instant the action concerns
    std::optional<std::string> point_id;
    std::vector<std::string> permissions;  // sorted, lower-cased and trimmed, at most 128
};

}  // namespace nurv
