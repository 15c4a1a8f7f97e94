#pragma once
// The service and part lines of a repair command, each with the stable
// line id of its row in the entity cache.

#include "core/text/money.h"

#include <string>
#include <vector>

namespace nurv {

struct RepairServiceLine {
    std::string line_id;
    std::string service_id;
    std::string name;
    double qty = 0;
    Money price;  // a unit's
};

struct RepairPartLine {
    std::string line_id;
    std::string part_id;
    double qty = 0;
    Money price;  // a unit's
};

struct RepairLineSet {
    std::vector<RepairServiceLine> services;
    std::vector<RepairPartLine> parts;
};

}  // namespace nurv
