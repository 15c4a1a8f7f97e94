#pragma once
// The evening report: the plain text of one report snapshot that staff copy
// at the end of the day, built in memory only.

#include "cache/lists/report_snapshot.h"
#include "core/base/clock.h"
#include "core/base/instant.h"

#include <string>

namespace nurv {

// Whole roubles (wholeRoublesText: counted in kopecks, then halves away
// from zero), no grouping, a leading minus when negative, then " ₽": 1234.5
// gives "1235 ₽", -80.4 gives "-80 ₽". The report's differences and sums of
// figures are taken in kopecks before they are shown.
std::string formatEveningReportMoney(double amount);

// The moment's local "DD.MM.YYYY, HH:MM" (the year unpadded).
std::string formatReportStampTime(const Instant& moment);

// The report's lines joined by "\n", no line feed after the last; the last
// line is the clock's now as formatReportStampTime.
std::string buildEveningReportText(const ReportSnapshot& snapshot, const Clock& clock = Clock::system());

}  // namespace nurv
