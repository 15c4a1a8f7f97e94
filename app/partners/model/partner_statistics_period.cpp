/*
 * Turns a chosen statistics period into local calendar bounds, and a server answer into feature
 * flags. The current moment first becomes a local date, month arithmetic runs on that date, and
 * localMidnight converts the result back to a moment. An empty bound leaves the period open on
 * that side. Nothing is stored between calls, and a day that cannot be converted ends in
 * ArgumentError.
 */
#include "partners/model/partner_statistics_period.h"

#include "core/base/errors.h"
#include "partners/client/partner_rentals_api_client.h"

#include <QDate>

namespace nurv {

namespace {

// Midnight of the local day.
Instant localMidnight(const QDate& day) {
    CalendarFields fields;
    fields.year = day.year();
    fields.month = day.month();
    fields.day = day.day();
    const std::optional<Instant> instant = Instant::fromLocalFields(fields);
    if (!instant) throw ArgumentError("Unsupported statistics day");
    return *instant;
}

QDate localToday(const Instant& now) {
    const CalendarFields fields = now.toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

Instant monthStart(const Instant& now, int monthsBack) {
    const QDate today = localToday(now);
    // Moving to day 1 before subtracting keeps addMonths from clamping the day in a shorter month.
    // For 15 January 2025 and monthsBack 2 the result is 1 November 2024 at 00:00.
    return localMidnight(QDate(today.year(), today.month(), 1).addMonths(-monthsBack));
}

}  // namespace

std::pair<std::optional<Instant>, std::optional<Instant>> partnerStatisticsPeriodRange(
    PartnerStatisticsPeriod period, const Instant& now, const std::optional<PartnerCustomRange>& custom) {
    switch (period) {
        case PartnerStatisticsPeriod::thisMonth:
            return {monthStart(now, 0), std::nullopt};
        case PartnerStatisticsPeriod::lastMonth:
            return {monthStart(now, 1), monthStart(now, 0)};
        case PartnerStatisticsPeriod::quarter:
            // The current month and the two before it: on 20 May the range starts on 1 March.
            return {monthStart(now, 2), std::nullopt};
        case PartnerStatisticsPeriod::year:
            // Eleven months back plus the current one make twelve: in May 2025 the range starts on
            // 1 June 2024.
            return {monthStart(now, 11), std::nullopt};
        case PartnerStatisticsPeriod::all:
            return {std::nullopt, std::nullopt};
        case PartnerStatisticsPeriod::custom:
            break;
    }
    // A custom period without a chosen range is unbounded on both sides, the same as all.
    if (!custom) return {std::nullopt, std::nullopt};
    const QDate first(custom->first.year, custom->first.month, custom->first.day);
    const QDate last(custom->last.year, custom->last.month, custom->last.day);
    // QDate reports an impossible date such as 31 February as invalid, so it is refused before any
    // day arithmetic.
    if (!first.isValid() || !last.isValid()) throw ArgumentError("Unsupported statistics range");
    // A choice of 1 to 5 March gives 1 March 00:00 and 6 March 00:00, so the whole of 5 March lies
    // before the end bound.
    return {localMidnight(first), localMidnight(last.addDays(1))};
}

std::pair<Instant, Instant> currentMonthToNow(const Instant& now) { return {monthStart(now, 0), now}; }

PartnerCapabilities readPartnerCapabilities(const Json& answer) {
    PartnerCapabilities capabilities;
    capabilities.odometer = partnerCapabilityPresent(answer, "odometer_version");
    capabilities.fleetStatistics = partnerCapabilityPresent(answer, "fleet_statistics_version");
    capabilities.agreements = partnerCapabilityPresent(answer, "partner_agreement_version");
    capabilities.withdrawalRequests = partnerCapabilityPresent(answer, "withdrawal_requests_version");
    capabilities.statisticsWithPayoutHistory = partnerCapabilityPresent(answer, "statistics_dashboard_version") &&
                                               partnerCapabilityPresent(answer, "payout_history_version");
    capabilities.payoutReadiness = partnerCapabilityPresent(answer, "payout_readiness_version");
    return capabilities;
}

}  // namespace nurv
