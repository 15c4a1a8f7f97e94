#pragma once
// The form of a version text that may stand in a file or folder name.

#include <string>
#include <string_view>

namespace nurv {

// The version trimmed, every character other than ASCII letters, digits,
// "_", "." and "-" replaced by "_"; "unknown" when nothing is left.
std::string sanitizedVersionText(std::string_view version);

}  // namespace nurv
