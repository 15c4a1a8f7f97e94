#pragma once
// Local calendar fields of a moment in the time zone as the C library last
// loaded it. Qt and the C library's local-time conversions (mktime) reload
// the zone and check its file on every call; right after one of them the
// zone as loaded is the current one, and this conversion spares the check.

#include "core/base/instant.h"

#include <optional>

namespace nurv {

// The fields from 1970 to 2037, where Qt itself takes them from the C
// library; nothing for other moments (and on Windows).
std::optional<CalendarFields> localFieldsInLoadedZone(const Instant& moment);

}  // namespace nurv
