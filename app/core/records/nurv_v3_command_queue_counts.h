#pragma once
// How many commands of the command pipeline wait for delivery and how many
// need attention; shown by the top bar and the home dashboard.

#include "core/base/value_equality.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace nurv {

struct NurvV3CommandQueueCounts {
    std::int64_t waiting = 0;
    std::int64_t attention = 0;

    bool operator==(const NurvV3CommandQueueCounts&) const = default;
    std::size_t hash() const { return hashFields(waiting, attention); }
    std::string toString() const {
        return "NurvV3CommandQueueCounts(waiting: " + std::to_string(waiting) +
               ", attention: " + std::to_string(attention) + ")";
    }
};

inline std::ostream& operator<<(std::ostream& out, const NurvV3CommandQueueCounts& counts) {
    return out << counts.toString();
}

}  // namespace nurv
