#pragma once
// The version of this build and the comparison that decides whether a
// published version is newer.

#include <string_view>

namespace nurv {

inline constexpr const char* installedAppVersion = "3.0.42";

// Compares the runs of decimal digits position by position (a missing
// position counts as 0, a run too long for 64 bits as 0). With all numbers
// equal the candidate is newer only when its text differs from the installed
// one after a leading "v" and trailing ".0" groups are set aside on both, so
// "v3.0.42" and "3.0.42.0" are the installed build while "3.0.42-hotfix" is
// newer.
bool isNewerThanInstalled(std::string_view candidate, std::string_view installed = installedAppVersion);

}  // namespace nurv
