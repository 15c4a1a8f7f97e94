/*
 * Checks how period bounds are turned into text and back, and that periods saved through the
 * preference store return in a loaded WorkspaceState. The fixture adds a fake clock and a state to
 * the inherited store. Its main test binds a user, persists both periods, looks at the kept text,
 * then runs load() and compares the state.
 */
#include "navigation/workspace/period_preferences.h"
#include "navigation/workspace/period_preference_date.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "preference_store_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/child_process.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

TEST(PeriodPreferenceDate, ReadsAStoredDateOrDateTimeAsItsDate) {
    // The time and the zone suffix are dropped without conversion, so 23:59:59.500Z stays 1 March.
    // 2026-02-30 has the right shape but is no real day, so it gives no date, like "abc" and the
    // empty text.
    const std::pair<const char*, std::optional<QDate>> cases[] = {
        {"2026-03-01T10:15:00", QDate(2026, 3, 1)},
        {"2026-03-01", QDate(2026, 3, 1)},
        {"2026-03-01T23:59:59.500Z", QDate(2026, 3, 1)},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"2026-02-30", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(parseStoredDate(text), date) << text;
}

TEST(PeriodPreferenceDate, WritesPaddedDatesAndEmptyOpenBounds) {
    struct Case {
        std::optional<QDate> date;
        std::string text;
    };
    // Years below 1000 are padded to four digits, and an invalid QDate() is written like an absent
    // one.
    const std::vector<Case> cases = {
        {QDate(2026, 3, 5), "2026-03-05"}, {QDate(987, 12, 31), "0987-12-31"}, {std::nullopt, ""}, {QDate(), ""}};
    for (const Case& c : cases) EXPECT_EQ(formatPeriodPreferenceDate(c.date), c.text);
}

class PeriodPreferencesTest : public testing::PreferenceStoreTest {
protected:
    void load() { testing::runTask(loadUserWorkspacePreferences(store.get(), &state, &clock, {})); }

    testing::FakeClock clock{Instant::fromMillisSinceEpoch(1767225600000)};  // 2026-01-01
    WorkspaceState state;
};

TEST_F(PeriodPreferencesTest, TheKeptPeriodsReturnAtTheNextSignInAndAClearedBoundStaysOpen) {
    bindPreferenceUser(*store, "7");
    // The open upper bound is kept as an empty text, not left out. That lets the load tell a bound
    // the user cleared from one that was never stored.
    persistAnalyticsPeriod(store.get(), QDate(2025, 12, 1), std::nullopt);
    persistReportPeriod(store.get(), QDate(2025, 11, 3), QDate(2025, 11, 9));
    EXPECT_EQ(store->readListFilterValue(kAnalyticsDateFromKey), "2025-12-01");
    EXPECT_EQ(store->readListFilterValue(kAnalyticsDateToKey), "");
    EXPECT_EQ(store->readListFilterValue(kReportsDateToKey), "2025-11-09");
    load();
    EXPECT_EQ(state.analyticsDateFrom, QDate(2025, 12, 1));
    EXPECT_FALSE(state.analyticsDateTo.has_value());
    EXPECT_EQ(state.reportsDateFrom, QDate(2025, 11, 3));
    EXPECT_EQ(state.reportsDateTo, QDate(2025, 11, 9));

    // Kept in memory only: the settings table holds no period.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QString::fromStdString(database->open()->path().string()),
                                             QStringLiteral("SELECT count(*) FROM app_meta WHERE key LIKE '%date.%'")});
    // The output is complete only once the process has ended, so a failed wait stops the test
    // here.
    ASSERT_TRUE(testing::waitUntilEnded(sqlite));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), QStringLiteral("0"));

    // Without a store nothing is kept, and nothing fails.
    persistAnalyticsPeriod(nullptr, QDate(2020, 1, 1), QDate(2020, 1, 2));
    EXPECT_EQ(store->readListFilterValue(kAnalyticsDateFromKey), "2025-12-01");
}

}  // namespace
}  // namespace nurv
