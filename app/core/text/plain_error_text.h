#pragma once
// The plain text of a failure as people read it: the wrapper prefixes that
// error texts pick up on their way through the layers are dropped.

#include <string>
#include <string_view>

namespace nurv {

// The text trimmed; then, as long as it begins with "Bad state: " or
// "Exception: " (exact case), that prefix is removed and the rest trimmed
// again.
std::string plainErrorText(std::string_view text);

}  // namespace nurv
