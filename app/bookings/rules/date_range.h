#pragma once
// Whether a record's date lies inside a list's date bounds, by local
// calendar day, both ends inclusive.

#include "core/base/clock.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// True without bounds. Otherwise the first of the texts that reads as a date
// (parseFlexibleDate) is the record's date; none reads: false. The date's
// local day must not lie before `from` nor after `to` (each when given).
bool isDateWithinRange(const std::vector<std::optional<std::string>>& texts, const std::optional<Instant>& from,
                       const std::optional<Instant>& to, const Clock& clock);

}  // namespace nurv
