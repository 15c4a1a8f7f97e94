#pragma once
// The canonical UTC time texts of the rental authority documents:
// "YYYY-MM-DDTHH:MM:SS" with ".ffffff" only when the microsecond of the
// second is not zero, then "Z". A text is canonical only when it is exactly
// how its own instant is written back, so a 30 February (it reads as a day
// of March), an hour 24 or six zero fraction digits are not.

#include "core/base/instant.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

enum class CanonicalUtcTimeReading {
    canonical,
    notThePattern,    // not "YYYY-MM-DDTHH:MM:SS[.ffffff]Z"
    notATime,         // a month, day or clock field out of its range, or a year outside 1..9999
    notItsRendering,  // a real instant, written other than as it renders
};

struct CanonicalUtcTime {
    CanonicalUtcTimeReading reading = CanonicalUtcTimeReading::notThePattern;
    std::optional<Instant> instant;  // for a canonical text only
};

CanonicalUtcTime readCanonicalUtcTime(std::string_view text);
// The canonical text of the instant, taken in UTC.
std::string canonicalUtcTimeText(const Instant& instant);

}  // namespace nurv
