#pragma once
// The choice of the workspace point after sign-in: the first candidate that
// the user may work at, else the only point the user may work at.

#include <string>
#include <vector>

namespace nurv {

// Accessible ids and candidates are trimmed; empty ones are skipped and the
// comparison is exact (case-sensitive). Empty when nothing fits.
std::string choosePreferredPoint(const std::vector<std::string>& accessiblePointIds, const std::string& first,
                                 const std::string& second, const std::string& third);

}  // namespace nurv
