#pragma once
// The evening report: the plain text of one report snapshot that staff copy
// at the end of the day, built in memory only.

#include "cache/lists/report_snapshot.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <string>

namespace nurv {

// The report's money in the text every screen shows (formatRublesExact):
// kopecks after a decimal comma, thousands grouped, then U+00A0 and "₽":
// 1234.5 gives "1 234,50 ₽", -1500 "-1 500 ₽". The report's differences
// and sums of figures are taken in kopecks before they are shown.
std::string formatEveningReportMoney(Money amount);

// The moment's local "DD.MM.YYYY, HH:MM" (the year unpadded).
std::string formatReportStampTime(const Instant& moment);

// The report's lines joined by "\n", no line feed after the last; the last
// line is the clock's now as formatReportStampTime.
std::string buildEveningReportText(const ReportSnapshot& snapshot, const Clock& clock = Clock::system());

}  // namespace nurv
