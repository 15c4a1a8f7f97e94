#pragma once
// The section the application opens first, from the "--section=" argument.

#include "core/enums/enums_navigation.h"

#include <string>
#include <vector>

namespace nurv {

// The first argument starting with "--section=" counts: the rest, trimmed and
// lower-cased, is looked up among the aliases; no argument or an unknown
// alias gives `home`.
AppSection parseStartSectionArgument(const std::vector<std::string>& arguments);

}  // namespace nurv
