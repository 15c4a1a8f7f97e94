// The partner statistics periods as local bounds (month arithmetic over the
// year, a custom range ending the day after its last day) and the
// capabilities, present only for the number 1.

#include "partners/model/partner_statistics_period.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

Instant localAt(int year, int month, int day, int hour = 0) {
    CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    return *Instant::fromLocalFields(fields);
}

std::string text(const std::optional<Instant>& instant) { return instant ? instant->toUtc().toIso8601() : "none"; }

TEST(PartnerStatisticsPeriodTest, PeriodsRollOverTheYear) {
    const Instant january = localAt(2026, 1, 15, 12);
    struct Case {
        PartnerStatisticsPeriod period;
        std::optional<Instant> from;
        std::optional<Instant> to;
    };
    const std::vector<Case> cases{
        {PartnerStatisticsPeriod::thisMonth, localAt(2026, 1, 1), std::nullopt},
        {PartnerStatisticsPeriod::lastMonth, localAt(2025, 12, 1), localAt(2026, 1, 1)},
        {PartnerStatisticsPeriod::quarter, localAt(2025, 11, 1), std::nullopt},
        {PartnerStatisticsPeriod::year, localAt(2025, 2, 1), std::nullopt},
        {PartnerStatisticsPeriod::all, std::nullopt, std::nullopt},
        {PartnerStatisticsPeriod::custom, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto [from, to] = partnerStatisticsPeriodRange(c.period, january, std::nullopt);
        EXPECT_EQ(text(from), text(c.from)) << static_cast<int>(c.period);
        EXPECT_EQ(text(to), text(c.to)) << static_cast<int>(c.period);
    }
}

TEST(PartnerStatisticsPeriodTest, ACustomDayIsAskedWhole) {
    PartnerCustomRange range;
    range.first = CalendarFields{2026, 3, 3};
    range.last = CalendarFields{2026, 3, 3};
    const auto [from, to] = partnerStatisticsPeriodRange(PartnerStatisticsPeriod::custom, localAt(2026, 5, 1), range);
    EXPECT_EQ(text(from), text(localAt(2026, 3, 3)));
    EXPECT_EQ(text(to), text(localAt(2026, 3, 4)));
    range.last = CalendarFields{2026, 12, 31};
    EXPECT_EQ(text(partnerStatisticsPeriodRange(PartnerStatisticsPeriod::custom, localAt(2026, 5, 1), range).second),
              text(localAt(2027, 1, 1)));
    const auto [start, now] = currentMonthToNow(localAt(2026, 3, 17, 9));
    EXPECT_EQ(text(start), text(localAt(2026, 3, 1)));
    EXPECT_EQ(text(now), text(localAt(2026, 3, 17, 9)));
}

TEST(PartnerStatisticsPeriodTest, CapabilitiesArePresentOnlyForTheNumberOne) {
    const PartnerCapabilities some = readPartnerCapabilities(Json{{"payout_readiness_version", 2},
                                                                  {"withdrawal_requests_version", 1},
                                                                  {"statistics_dashboard_version", 1},
                                                                  {"fleet_statistics_version", "1"}});
    EXPECT_FALSE(some.payoutReadiness);
    EXPECT_TRUE(some.withdrawalRequests);
    EXPECT_FALSE(some.statisticsWithPayoutHistory);
    EXPECT_FALSE(some.fleetStatistics);
    const PartnerCapabilities both =
        readPartnerCapabilities(Json{{"statistics_dashboard_version", 1}, {"payout_history_version", 1.0}});
    EXPECT_TRUE(both.statisticsWithPayoutHistory);
    EXPECT_FALSE(readPartnerCapabilities(Json::array()).odometer);
}

}  // namespace
}  // namespace nurv::testing
