/*
 * Checks how a report request gets its identity and how a newer request displaces an older one.
 * Optional dates are first resolved into a period of whole local days against a fixed clock. That
 * period and the chosen point then give a text key, unless the caller names a consumer, whose name
 * alone becomes the key. The service hands out a number for each key, and a request is current
 * only while its number is the latest one held under its key.
 */
#include "analytics/reports/report_request_keys.h"
#include "analytics/analytics_facts_service.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <chrono>

namespace nurv {
namespace {

// Local time in the tests is Moscow (UTC+3).
Instant local(const char* text) { return *Instant::parseIso8601(text); }

class ReportRequestKeysTest : public ::testing::Test {
protected:
    // The time is mid-afternoon, so a period that kept the clock's hours instead of cutting to
    // midnight would show.
    nurv::testing::FakeClock clock{local("2025-06-20T15:30:00")};
};

TEST_F(ReportRequestKeysTest, PeriodsAreWholeLocalDaysInOrder) {
    // With no dates the period is today. The end is the midnight that begins the last day, and
    // endExclusive is the midnight after it.
    const ReportPeriod today = resolveReportPeriod(std::nullopt, std::nullopt, clock);
    EXPECT_EQ(today.start, local("2025-06-20T00:00:00"));
    EXPECT_EQ(today.end, local("2025-06-20T00:00:00"));
    EXPECT_EQ(today.endExclusive, local("2025-06-21T00:00:00"));
    EXPECT_EQ(today.label, "Сегодня");

    // The dates come in reverse order: the 16th and the 10th are swapped, then cut to their days.
    const ReportPeriod swapped = resolveReportPeriod(local("2025-06-16T18:00:00"), local("2025-06-10T09:00:00"), clock);
    EXPECT_EQ(swapped.start, local("2025-06-10T00:00:00"));
    EXPECT_EQ(swapped.end, local("2025-06-16T00:00:00"));
    EXPECT_EQ(swapped.label, "Период");

    const ReportPeriod oneDay = resolveReportPeriod(local("2025-03-05T10:00:00"), std::nullopt, clock);
    EXPECT_EQ(oneDay.start, local("2025-03-05T00:00:00"));
    EXPECT_EQ(oneDay.end, oneDay.start);
    EXPECT_EQ(oneDay.label, "05.03.2025");

    // A UTC instant counts by its local day: 22:30Z is already the next day.
    const ReportPeriod utc = resolveReportPeriod(local("2025-03-04T22:30:00Z"), std::nullopt, clock);
    EXPECT_EQ(utc.label, "05.03.2025");

    // With only an end date, today is the other bound. An end of 25 June gives 20 to 25 June,
    // while an end of 1 June lies before today and the two are swapped to 1 to 20 June.
    const ReportPeriod untilJune = resolveReportPeriod(std::nullopt, local("2025-06-25T12:00:00"), clock);
    EXPECT_EQ(untilJune.start, local("2025-06-20T00:00:00"));
    EXPECT_EQ(untilJune.end, local("2025-06-25T00:00:00"));
    const ReportPeriod beforeToday = resolveReportPeriod(std::nullopt, local("2025-06-01T12:00:00"), clock);
    EXPECT_EQ(beforeToday.start, local("2025-06-01T00:00:00"));
    EXPECT_EQ(beforeToday.end, local("2025-06-20T00:00:00"));

    EXPECT_EQ(reportDayLabel(local("2025-06-20T23:59:00"), local("2025-06-20T00:00:00")), "Сегодня");
    // The year keeps its four digits, with the leading zero.
    EXPECT_EQ(reportDayLabel(local("0987-01-02T10:00:00"), local("2025-06-20T00:00:00")), "02.01.0987");
}

TEST_F(ReportRequestKeysTest, TimesAtThePeriodBounds) {
    // The range is half-open: the last microsecond of the 11th is inside and midnight of the 12th
    // is not. A row without a time is never inside.
    const ReportPeriod period = resolveReportPeriod(local("2025-06-10T12:00:00"), local("2025-06-11T12:00:00"), clock);
    EXPECT_TRUE(isInReportPeriod(period, local("2025-06-10T00:00:00")));
    EXPECT_TRUE(isInReportPeriod(period, local("2025-06-11T23:59:59.999999")));
    EXPECT_FALSE(isInReportPeriod(period, local("2025-06-12T00:00:00")));
    EXPECT_FALSE(isInReportPeriod(period, local("2025-06-09T23:59:59")));
    EXPECT_FALSE(isInReportPeriod(period, std::nullopt));
}

TEST_F(ReportRequestKeysTest, KeysOfPointsAndRequests) {
    // A trimmed external id wins over the local id and name. A blank one counts as absent, and
    // then the local id and the trimmed, lower-cased name make the key.
    EXPECT_EQ(pointScopeKey({3, "Любая", " abc "}), "external:abc");
    EXPECT_EQ(pointScopeKey({7, "  Центр ", std::nullopt}), "local:7:центр");
    EXPECT_EQ(pointScopeKey({7, "", "  "}), "local:7:");

    const ReportPeriod period = resolveReportPeriod(local("2025-03-05T10:00:00"), local("2025-03-07T10:00:00"), clock);
    // A consumer's key holds neither period nor point, so its next request displaces the last one
    // even when the dates have changed. A blank consumer falls back to the query key, which ends
    // with the last day's midnight, not endExclusive.
    EXPECT_EQ(reportRequestKey(" analytics-current ", period, std::nullopt), "report-consumer:analytics-current");
    EXPECT_EQ(reportRequestKey("   ", period, std::nullopt),
              "report-query:all:2025-03-05T00:00:00.000:2025-03-07T00:00:00.000");
    EXPECT_EQ(reportRequestKey(std::nullopt, period, RentalPoint{7, "Центр", std::nullopt}),
              "report-query:local:7:центр:2025-03-05T00:00:00.000:2025-03-07T00:00:00.000");
}

TEST_F(ReportRequestKeysTest, PointScopesMatchByExternalIdIdOrName) {
    const RentalPoint only{1, "Центр", "srv-1"};
    EXPECT_TRUE(isSamePointScope(std::nullopt, std::nullopt));
    EXPECT_FALSE(isSamePointScope(std::nullopt, only));
    EXPECT_FALSE(isSamePointScope(only, std::nullopt));
    // One match is enough. Equal external ids match whatever the names, equal local ids match even
    // with different external ids, and names match without regard to case and outer spaces.
    EXPECT_TRUE(isSamePointScope(only, RentalPoint{9, "Другая", " srv-1 "}));
    EXPECT_TRUE(isSamePointScope(only, RentalPoint{1, "Другая", "srv-2"}));
    EXPECT_TRUE(isSamePointScope(only, RentalPoint{5, " центр ", std::nullopt}));
    EXPECT_FALSE(isSamePointScope(only, RentalPoint{5, "Парк", "srv-5"}));
}

TEST_F(ReportRequestKeysTest, ANewerRequestWithTheSameKeySupersedesTheOlder) {
    AnalyticsFactsService service;
    const std::string key = "report-consumer:analytics-current";
    const std::int64_t first = service.beginReportRequest(key);
    EXPECT_NO_THROW(ensureReportRequestCurrent(service, key, first));
    const std::int64_t second = service.beginReportRequest(key);
    // Numbers are kept per key, so this request displaces nothing under the first key.
    const std::int64_t other = service.beginReportRequest("report-consumer:analytics-previous");
    try {
        ensureReportRequestCurrent(service, key, first);
        ADD_FAILURE() << "the first request is still current";
    } catch (const ReportRequestSuperseded& superseded) {
        EXPECT_EQ(superseded.reason(), key);
    }
    // The first one ends and leaves the second one's entry in place.
    service.finishReportRequest(key, first);
    EXPECT_EQ(service.latestReportRequest(key), second);
    EXPECT_NO_THROW(ensureReportRequestCurrent(service, key, second));
    EXPECT_NO_THROW(ensureReportRequestCurrent(service, "report-consumer:analytics-previous", other));
    service.finishReportRequest(key, second);
    // Once the latest request ends, its entry is gone, and even its own number no longer counts as
    // current.
    EXPECT_EQ(service.latestReportRequest(key), std::nullopt);
    EXPECT_THROW(ensureReportRequestCurrent(service, key, second), ReportRequestSuperseded);
}

}  // namespace
}  // namespace nurv
