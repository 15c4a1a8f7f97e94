// The statistics page's dashboard loading against the fake server: the
// period's bounds as UTC text (the bare path without any), a failed refresh
// that keeps the figures shown, and an older answer that arrives after a
// newer load, dropped.

#include "partners/states/partner_statistics_state.h"

#include "partner_fixture.h"
#include "support/settle_task.h"

namespace nurv::testing {
namespace {

Instant statisticsLocalNoon(int year, int month, int day) {
    CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = 12;
    return *Instant::fromLocalFields(fields);
}

std::string statisticsUtcOfLocalDay(int year, int month, int day) {
    CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    const std::string text = Instant::fromLocalFields(fields)->toUtc().toIso8601();
    QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(text));
    return encoded.toStdString();
}

class PartnerStatisticsStateTest : public PartnerClientTest {
protected:
    std::shared_ptr<PartnerStatisticsState> page(std::optional<std::string> partnerId) {
        auto state = makePartnerStatisticsState(client.get(), std::move(partnerId), !partnerId.has_value());
        state->clock = &clock;
        return state;
    }
    std::string lastTarget() const { return server.requests().back().target; }
};

// The least dashboard the page takes: the four objects it reads.
Json dashboardWith(Json fields) {
    Json made{{"totals", Json::object()},
              {"balance", Json::object()},
              {"fleet", Json::object()},
              {"partner", Json::object()}};
    if (fields.is_object()) made.update(fields);
    return made;
}

TEST_F(PartnerStatisticsStateTest, PeriodsAreSentAsUtcBoundsOrNotAtAll) {
    server.route("GET", "/api/partner-rentals/dashboard", FakeResponse::json(200, dashboardWith({{"complete", true}})));
    auto own = page(std::nullopt);
    run(loadPartnerStatistics(own));
    EXPECT_EQ(lastTarget(), "/api/partner-rentals/dashboard");
    EXPECT_EQ(own->dashboard, dashboardWith({{"complete", true}}));
    EXPECT_FALSE(own->loading);

    clock.setNow(statisticsLocalNoon(2026, 1, 15));
    auto staff = page(std::string(kPartnerId));
    staff->period = PartnerStatisticsPeriod::lastMonth;
    run(loadPartnerStatistics(staff));
    EXPECT_EQ(lastTarget(), std::string("/api/partner-rentals/dashboard?partner_id=") + kPartnerId + "&from=" +
                                statisticsUtcOfLocalDay(2025, 12, 1) + "&to=" + statisticsUtcOfLocalDay(2026, 1, 1));

    clock.setNow(statisticsLocalNoon(2026, 3, 10));
    staff->period = PartnerStatisticsPeriod::year;
    run(loadPartnerStatistics(staff));
    EXPECT_EQ(lastTarget(), std::string("/api/partner-rentals/dashboard?partner_id=") + kPartnerId +
                                "&from=" + statisticsUtcOfLocalDay(2025, 4, 1));

    staff->period = PartnerStatisticsPeriod::custom;
    run(loadPartnerStatistics(staff));
    EXPECT_EQ(lastTarget(), std::string("/api/partner-rentals/dashboard?partner_id=") + kPartnerId);
    staff->customRange = PartnerCustomRange{CalendarFields{2026, 3, 3}, CalendarFields{2026, 3, 3}};
    run(loadPartnerStatistics(staff));
    EXPECT_EQ(lastTarget(), std::string("/api/partner-rentals/dashboard?partner_id=") + kPartnerId + "&from=" +
                                statisticsUtcOfLocalDay(2026, 3, 3) + "&to=" + statisticsUtcOfLocalDay(2026, 3, 4));
}

TEST_F(PartnerStatisticsStateTest, AFailedRefreshKeepsTheFiguresAndOnlyTheLatestLoadCounts) {
    server.route("GET", "/api/partner-rentals/dashboard", FakeResponse::json(200, dashboardWith({{"complete", true}})));
    auto own = page(std::nullopt);
    run(loadPartnerStatistics(own));
    server.route("GET", "/api/partner-rentals/dashboard", FakeResponse::json(502, Json::object()));
    run(loadPartnerStatistics(own));
    EXPECT_EQ(own->dashboard, dashboardWith({{"complete", true}}));
    EXPECT_EQ(own->message, "Статистика не загрузилась. Проверь подключение и нажми «Обновить».");
    EXPECT_FALSE(own->loading);

    // The first answer comes two seconds late, after the second load's.
    int asked = 0;
    server.route("GET", "/api/partner-rentals/dashboard", [&asked](const RecordedRequest&) {
        ++asked;
        if (asked == 1) return FakeResponse::json(200, dashboardWith({{"load", 1}})).withDelay(std::chrono::seconds(2));
        return FakeResponse::json(200, dashboardWith({{"load", 2}}));
    });
    QCoro::Task<void> older = loadPartnerStatistics(own);
    QCoro::Task<void> newer = loadPartnerStatistics(own);
    settleOnClock(clock, std::move(newer));
    EXPECT_EQ(own->dashboard, dashboardWith({{"load", 2}}));
    EXPECT_FALSE(own->loading);
    EXPECT_FALSE(own->message.has_value());
    settleOnClock(clock, std::move(older));
    EXPECT_EQ(own->dashboard, dashboardWith({{"load", 2}}));
}

TEST_F(PartnerStatisticsStateTest, AMalformedDashboardFailsTheLoadAndKeepsTheFigures) {
    server.route("GET", "/api/partner-rentals/dashboard", FakeResponse::json(200, dashboardWith({{"complete", true}})));
    auto own = page(std::nullopt);
    run(loadPartnerStatistics(own));
    const std::optional<Json> shown = own->dashboard;
    Json withoutTotals = dashboardWith({});
    withoutTotals.erase("totals");
    const std::vector<Json> malformed{
        withoutTotals, dashboardWith({{"fleet", Json::array()}}), dashboardWith({{"partner", "p-1"}}),
        dashboardWith({{"months", Json::array({Json::object(), 3})}}), dashboardWith({{"bikes", Json::object()}})};
    for (const Json& answer : malformed) {
        server.route("GET", "/api/partner-rentals/dashboard", FakeResponse::json(200, answer));
        own->message.reset();
        run(loadPartnerStatistics(own));
        EXPECT_EQ(own->dashboard, shown) << answer.dump();
        EXPECT_EQ(own->message, "Статистика не загрузилась. Проверь подключение и нажми «Обновить».") << answer.dump();
    }
    EXPECT_THROW(requirePartnerDashboardShape(Json::array()), FormatError);
}

}  // namespace
}  // namespace nurv::testing
