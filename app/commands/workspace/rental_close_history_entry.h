#pragma once
// One entry of the protected rental close history: the close command's
// operation and its close mode.

#include "core/enums/enums_rentals.h"

#include <string>

namespace nurv {

struct RentalCloseHistoryEntry {
    std::string operationId;
    RentalCloseMode closeMode = RentalCloseMode::finalReturn;

    bool operator==(const RentalCloseHistoryEntry&) const = default;
};

}  // namespace nurv
