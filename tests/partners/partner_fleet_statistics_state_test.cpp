// The fleet statistics loading against the fake server, in the tests' zone
// (Europe/Moscow): the period chips' bounds as UTC text, a cancelled custom
// period that sends nothing, the selected bike's rentals without the period
// and page by page, and a quick second change whose answer alone is applied.

#include "partners/states/partner_fleet_statistics_state.h"

#include "partner_fixture.h"
#include "support/settle_task.h"

namespace nurv::testing {
namespace {

// Dereferences the conversion result unchecked, so pass only fields that name a local time that
// exists.
Instant fleetLocalAt(int year, int month, int day, int hour, int minute = 0) {
    CalendarFields fields{year, month, day, hour, minute};
    return *Instant::fromLocalFields(fields);
}

// Gives the text expected for a period bound: local midnight turned into UTC, then percent-encoded
// because it is compared with the raw request target. Midnight of 2 March 2026 in Moscow is 21:00
// UTC on 1 March, so the encoded date is a day earlier than the arguments.
std::string fleetEncodedUtc(int year, int month, int day) {
    const std::string text = fleetLocalAt(year, month, day, 0).toUtc().toIso8601();
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// Stands in for the date picker. The range is taken by value, so the coroutine keeps its own copy
// and a later change to the fixture's field does not reach a task already made. An empty optional
// means the picker was cancelled.
QCoro::Task<std::optional<PartnerCustomRange>> fleetPickedRange(std::optional<PartnerCustomRange> range) {
    co_return range;
}

// Builds one page with running ids: from 200 with count 50 gives r-200 to r-249. The total is
// passed separately, because it describes the whole list and not this page.
Json fleetRentalsPage(int from, int count, int total) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) items.push_back(Json{{"id", "r-" + std::to_string(from + i)}});
    return Json{{"items", items}, {"total", total}};
}

// Connects the state to the fake server, the fixture's clock and a scripted picker. Tests steer it
// through `picked` and read back in `offered` the bounds the picker was opened with.
class PartnerFleetStatisticsTest : public PartnerClientTest {
protected:
    void SetUp() override {
        PartnerClientTest::SetUp();
        server.route("GET", "/api/partner-rentals/fleet",
                     FakeResponse::json(200, Json{{"items", Json::array({Json{{"id", "bike-1"}}})}}));
        state = makePartnerFleetStatisticsState(client.get(), std::string(kPartnerId));
        // The state keeps a pointer to the fixture's clock, so each later setNow moves what the
        // state takes for today.
        state->clock = &clock;
        state->pickDateRange = [this](CalendarFields first, CalendarFields last) {
            offered = {first, last};
            return fleetPickedRange(picked);
        };
    }
    // Searches from the newest request backwards, since a load with a selected bike also sends a
    // rentals request after the fleet one. Returns empty text when no fleet request was sent.
    std::string fleetTarget() const {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->path == "/api/partner-rentals/fleet") return it->target;
        return {};
    }

    std::shared_ptr<PartnerFleetStatisticsState> state;
    std::optional<PartnerCustomRange> picked;
    std::optional<PartnerCustomRange> offered;
};

TEST_F(PartnerFleetStatisticsTest, PeriodChipsSendLocalDaysAsUtc) {
    const std::string base = std::string("/api/partner-rentals/fleet?partner_id=") + kPartnerId;
    // Sunday 2026-03-08: the week began on Monday the 2nd.
    clock.setNow(fleetLocalAt(2026, 3, 8, 15));
    // The upper bound is exclusive: with the clock on the 8th, the period ends at midnight of the
    // 9th, so the whole of today is counted.
    run(selectFleetPeriod(state, "Неделя"));
    EXPECT_EQ(fleetTarget(), base + "&from=" + fleetEncodedUtc(2026, 3, 2) + "&to=" + fleetEncodedUtc(2026, 3, 9) +
                                 "&limit=100&offset=0");
    EXPECT_EQ(state->period, "Неделя");
    // A minute before midnight still belongs to the 8th, so today's bounds must not slip to the
    // next day.
    clock.setNow(fleetLocalAt(2026, 3, 8, 23, 59));
    run(selectFleetPeriod(state, "Сегодня"));
    EXPECT_EQ(fleetTarget(), base + "&from=" + fleetEncodedUtc(2026, 3, 8) + "&to=" + fleetEncodedUtc(2026, 3, 9) +
                                 "&limit=100&offset=0");
    // The month runs from its 1st to the end of today, not to the end of the calendar month.
    run(selectFleetPeriod(state, "Месяц"));
    EXPECT_EQ(fleetTarget(), base + "&from=" + fleetEncodedUtc(2026, 3, 1) + "&to=" + fleetEncodedUtc(2026, 3, 9) +
                                 "&limit=100&offset=0");

    // A cancelled custom period changes and sends nothing.
    const std::size_t sent = server.requestCount();
    // `picked` is still empty here, so the picker answers as cancelled and the period stays on the
    // month chosen before.
    run(selectFleetPeriod(state, "Произвольный"));
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_EQ(state->period, "Месяц");
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->first.year, 2020);
    EXPECT_EQ(offered->last.day, 9);
    // Both picked ends are inclusive. Choosing 3 February twice means one whole day, sent as 3
    // February to 4 February.
    picked = PartnerCustomRange{CalendarFields{2026, 2, 3}, CalendarFields{2026, 2, 3}};
    run(selectFleetPeriod(state, "Произвольный"));
    EXPECT_EQ(fleetTarget(), base + "&from=" + fleetEncodedUtc(2026, 2, 3) + "&to=" + fleetEncodedUtc(2026, 2, 4) +
                                 "&limit=100&offset=0");
    // All time leaves both bounds out of the request and also clears the ones kept from the custom
    // period.
    run(selectFleetPeriod(state, "Всё время"));
    EXPECT_EQ(fleetTarget(), base + "&limit=100&offset=0");
    EXPECT_FALSE(state->from.has_value());
}

TEST_F(PartnerFleetStatisticsTest, ABikesRentalsComeWithoutThePeriodPageByPage) {
    server.route("GET", "/api/partner-rentals/rentals", [](const RecordedRequest& request) {
        const std::string target = request.target;
        // Reads the number after the last equals sign, which works only while offset is the final
        // query parameter. With 250 rentals in total the pages then hold 100, 100 and 50.
        const int offset = std::stoi(target.substr(target.rfind('=') + 1));
        return FakeResponse::json(200, fleetRentalsPage(offset, std::min(100, 250 - offset), 250));
    });
    clock.setNow(fleetLocalAt(2026, 3, 8, 15));
    run(selectFleetPeriod(state, "Сегодня"));
    // Set directly on the state, so nothing is loaded until the explicit load below.
    state->selectedBike = "bike-1";
    run(loadPartnerFleet(state));
    // The fleet request carries both the bike and the period, while the rentals request that
    // follows carries the bike alone.
    EXPECT_NE(fleetTarget().find("bike_id=bike-1&from="), std::string::npos);
    EXPECT_EQ(server.requests().back().target, std::string("/api/partner-rentals/rentals?partner_id=") + kPartnerId +
                                                   "&bike_id=bike-1&limit=100&offset=0");
    EXPECT_EQ(state->rentalsLoaded, 100);
    EXPECT_TRUE(state->moreRentals);
    run(loadMoreBikeRentals(state));
    EXPECT_EQ(server.requests().back().target.substr(server.requests().back().target.size() - 10), "offset=100");
    run(loadMoreBikeRentals(state));
    EXPECT_EQ(server.requests().back().target.substr(server.requests().back().target.size() - 10), "offset=200");
    // 100 + 100 + 50 reaches the stated total of 250, which is what turns the flag for further
    // pages off.
    EXPECT_EQ(state->rentalsLoaded, 250);
    EXPECT_FALSE(state->moreRentals);

    // A failed next page keeps the rentals; a failed load clears the figures.
    state->moreRentals = true;
    // Only the rentals route fails from here on; the fleet route keeps answering 200. The flag was
    // raised by hand because all 250 rentals are already loaded.
    server.route("GET", "/api/partner-rentals/rentals", FakeResponse::json(502, Json::object()));
    run(loadMoreBikeRentals(state));
    EXPECT_EQ(state->message, "Не удалось загрузить следующую страницу.");
    EXPECT_EQ(state->bikeRentals.size(), 250u);
    // The fleet request itself succeeds in this load, yet its figures are cleared too: one failed
    // part fails the whole load.
    run(loadPartnerFleet(state));
    EXPECT_FALSE(state->fleet.has_value());
    EXPECT_TRUE(state->bikeRentals.empty());
    EXPECT_EQ(state->message, "Не удалось получить статистику. Проверь подключение и повтори загрузку.");
}

// Numbers the fleet answers in order of arrival and delays the first by two seconds, so the older
// change is answered after the newer one.
TEST_F(PartnerFleetStatisticsTest, OnlyTheLastOfTwoQuickChangesIsApplied) {
    int asked = 0;
    server.route("GET", "/api/partner-rentals/fleet", [&asked](const RecordedRequest&) {
        ++asked;
        const Json answer{{"items", Json::array({Json{{"id", "answer-" + std::to_string(asked)}}})}};
        if (asked == 1) return FakeResponse::json(200, answer).withDelay(std::chrono::seconds(2));
        return FakeResponse::json(200, answer);
    });
    clock.setNow(fleetLocalAt(2026, 3, 8, 15));
    // A QCoro task runs from the call to its first suspension, so both changes are under way, in
    // this order, before either is settled.
    QCoro::Task<void> first = selectFleetPeriod(state, "Сегодня");
    QCoro::Task<void> second = selectFleetPeriod(state, "Месяц");
    settleOnClock(clock, std::move(second));
    // The outdated task is also run to its end, so the checks see the state after its late answer
    // was dropped. It must neither replace the figures nor leave the busy flag set.
    settleOnClock(clock, std::move(first));
    ASSERT_TRUE(state->fleet.has_value());
    EXPECT_EQ(state->fleet->at("items").at(0).value("id", ""), "answer-2");
    EXPECT_EQ(state->period, "Месяц");
    EXPECT_FALSE(state->busy);
}

}  // namespace
}  // namespace nurv::testing
