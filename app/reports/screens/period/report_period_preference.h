#pragma once
// The reports period as the UI preferences keep it: "reports.date.from" and
// "reports.date.to" as YYYY-MM-DD of the local date, an open bound as the
// empty text.

#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

class UiPreferenceStore;

// The year padded to four digits, month and day to two; empty when open.
std::string formatReportPeriodPreferenceDate(const std::optional<Instant>& date);

void storeReportPeriod(UiPreferenceStore& store, const std::optional<Instant>& from, const std::optional<Instant>& to);

}  // namespace nurv
