#pragma once
// The periods of the partner statistics and cabinet as local bounds, and the
// server's partner capabilities as flags.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/enums/enums_business.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace nurv {

// A custom choice: its first and last local day (only year, month and day
// are read).
struct PartnerCustomRange {
    CalendarFields first;
    CalendarFields last;
};

// The date range dialog of the partner screens: (first day offered, last
// day offered, the range it starts from, its help text) → the chosen range,
// none when cancelled.
using PartnerRangeDialog = std::function<QCoro::Task<std::optional<PartnerCustomRange>>(
    CalendarFields first, CalendarFields last, std::optional<PartnerCustomRange> initial, std::string help)>;

// (from, to) as local date-times; none where the period has no bound. Month
// arithmetic rolls over the year; a custom range ends at the start of the
// day after its last day.
std::pair<std::optional<Instant>, std::optional<Instant>> partnerStatisticsPeriodRange(
    PartnerStatisticsPeriod period, const Instant& now, const std::optional<PartnerCustomRange>& custom);

// The first day of the current local month at 00:00, and now.
std::pair<Instant, Instant> currentMonthToNow(const Instant& now);

// The newer server features, each present only when its value is the
// number 1.
struct PartnerCapabilities {
    bool odometer = false;
    bool fleetStatistics = false;
    bool agreements = false;
    bool withdrawalRequests = false;
    // statistics_dashboard_version and payout_history_version both.
    bool statisticsWithPayoutHistory = false;
    bool payoutReadiness = false;
    bool operator==(const PartnerCapabilities&) const = default;
};
PartnerCapabilities readPartnerCapabilities(const Json& answer);

}  // namespace nurv
