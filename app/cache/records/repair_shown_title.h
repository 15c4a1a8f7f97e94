#pragma once
// The title a person reads for a repair of the entity cache, wherever it is
// named by its cached payload (the search palette, the saved issue dialogs).

#include "core/base/json.h"

#include <string>

namespace nurv {

// "Ремонт " and its number; a server's identifier is no number anyone knows
// the repair by, so "Ремонт: " and the work, else the problem text (white
// space collapsed), else "Ремонт".
std::string repairShownTitle(const Json& payload, const std::string& id);

}  // namespace nurv
