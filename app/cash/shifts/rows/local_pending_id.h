#pragma once
// The small texts of records made offline: the local id of a pending
// record and the business date texts.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/crypto/identifiers.h"

#include <QDate>

#include <string>

namespace nurv {

// "vantle_" + kind + "_" + milliseconds since the epoch (floor of the
// microseconds / 1000) + "_" + 8 random lower-case hexadecimal digits.
std::string makeLocalPendingId(const std::string& kind, Instant now);
std::string makeLocalPendingId(const std::string& kind, Instant now, const RandomSource& random);

// Year (its plain number), month and day with two digits, joined by "-".
std::string formatIsoDate(const QDate& date);
// formatIsoDate of the local calendar date of now.
std::string todayIsoDate(const Clock& clock);

}  // namespace nurv
