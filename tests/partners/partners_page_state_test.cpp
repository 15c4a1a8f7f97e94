// The partners page's state against the fake server: the staff load's
// requests in order (the all-time settlements with limit 1, the period
// ending at the start of the day after its last day), the cabinet's load
// without settings, partner list or partner_id, the selection kept or
// replaced, paging of bikes, the settings change resent unchanged after a
// failure, the account link and its removal, and a slower older load that
// never overwrites a newer one.

#include "partners/states/partners_page_state.h"

#include "partner_fixture.h"
#include "support/partner_routes.h"
#include "support/settle_task.h"

#include <algorithm>

namespace nurv::testing {
namespace {

// The two ids differ only in their last character, so a mix-up of the partners shows only when
// whole ids are compared.
constexpr const char* kNorthId = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e61";
constexpr const char* kSouthId = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e62";

// The amounts are decimal strings that agree with each other: 500.00 accrued less 200.00 paid out
// leaves 300.00 outstanding, and an opening balance of 0.00 ends at 300.00. The flag and the count
// move together: a complete answer has 0 unreconciled, an incomplete one 2.
Json settlementAnswer(bool complete) {
    return Json{{"currency", "RUB"},
                {"paid_rent_net", "1000.00"},
                {"accrued", "500.00"},
                {"paid_out", "200.00"},
                {"outstanding", "300.00"},
                {"opening_outstanding", "0.00"},
                {"closing_outstanding", "300.00"},
                {"unreconciled_count", complete ? 0 : 2},
                {"complete", complete},
                {"items", Json::array()},
                {"total", 0}};
}

// Numbers the items from `first`: fleetPage(30, 100) gives b-100 to b-129 with offset 100. The
// limit stays 100 whatever the count, so 100 items make a full page and 3 or 30 a short one. A
// count of 0 gives an empty list, which also serves as the rentals answer.
Json fleetPage(int count, int first = 0) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(
            Json{{"id", "b-" + std::to_string(first + i)}, {"inventory_number", first + i}, {"name", "Stels"}});
    return Json{{"items", items}, {"limit", 100}, {"offset", first}};
}

// Expected query values are built from local calendar days through this helper and only then
// turned to UTC, so the tests don't depend on the time zone of the machine. The result is
// dereferenced unchecked: pass only a day and hour that exist.
Instant localDay(int year, int month, int day, int hour = 0) {
    CalendarFields fields{year, month, day};
    fields.hour = hour;
    return *Instant::fromLocalFields(fields);
}

// Without a query, find gives npos and substr returns the whole target, so both forms of a request
// compare by path alone.
std::string pathOf(const RecordedRequest& request) { return request.target.substr(0, request.target.find('?')); }

// The dialog hooks are plain lambdas that return the task of this coroutine. The answer is a
// by-value parameter, so it lives in the coroutine frame and needs nothing from the lambda that
// started it.
QCoro::Task<std::optional<PartnerCustomRange>> chosenRange(std::optional<PartnerCustomRange> range) { co_return range; }
QCoro::Task<std::optional<std::string>> chosenAccount(std::optional<std::string> id) { co_return id; }

class PartnersPageStateTest : public PartnerClientTest {
protected:
    void SetUp() override {
        PartnerClientTest::SetUp();
        // Midday on 20 March makes the default period run from the start of 1 March to the start
        // of 21 March; the expected bounds below follow from this date.
        clock.setNow(localDay(2026, 3, 20, 12));
        server.route("GET", "/api/partner-rentals/capabilities",
                     FakeResponse::json(200, Json{{"fleet_statistics_version", 1},
                                                  {"payout_readiness_version", 1},
                                                  {"statistics_dashboard_version", 1},
                                                  {"payout_history_version", 1}}));
        server.route("GET", "/api/partner-rentals/settings",
                     FakeResponse::json(200, Json{{"enabled", false}, {"revision", 4}}));
        // North stands first in the list. The tests that expect a selection nobody asked for rely
        // on this order.
        routePartnerList(
            server, {partnerRouteRecord(kNorthId, "Велопрокат Север"), partnerRouteRecord(kSouthId, "Велопрокат Юг")});
        // Readiness fails for the whole suite, so a staff load here has to finish without it.
        server.route("GET", "/api/partner-rentals/payout-readiness", FakeResponse::json(500, Json::object()));
        server.route("GET", "/api/partner-rentals/bikes", FakeResponse::json(200, fleetPage(3)));
        server.route("GET", "/api/partner-rentals/rentals", FakeResponse::json(200, fleetPage(0)));
        server.route("GET", "/api/partner-rentals/settlements", FakeResponse::json(200, settlementAnswer(true)));
        // The cabinet's profile has a shorter name than the same partner in the list, so the name
        // tells which route it came from.
        server.route("GET", "/api/partner-rentals/me", FakeResponse::json(200, partnerRouteRecord(kNorthId, "Север")));
    }
    std::shared_ptr<PartnersPageState> page(bool staff) {
        auto state = makePartnersPageState("k", client.get(), actor, staff, &clock);
        int n = 0;
        // Operation ids become predictable. The counter is captured by value in a mutable lambda,
        // so each page counts for itself and its first operation is op-1.
        state->newId = [n]() mutable { return "op-" + std::to_string(++n); };
        return state;
    }
    // The latest settlements request with (or without) a period.
    RecordedRequest settlementsRequest(bool withPeriod) const {
        const auto& requests = server.requests();
        // Walks from the newest request back, so after several loads the answer belongs to the
        // last one.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            // An empty `from` marks the all-time request. With withPeriod true and `from` filled,
            // the test reads false != true and matches; an all-time request gives true != true and
            // is passed over.
            if (pathOf(*it) == "/api/partner-rentals/settlements" &&
                partnerQueryValue(*it, "from").empty() != withPeriod)
                return *it;
        }
        // Marks the test as failed but lets it go on with an empty request, since a helper that
        // returns a value can't use ASSERT.
        ADD_FAILURE() << "no settlements request";
        return {};
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const RecordedRequest& request : server.requests()) list.push_back(pathOf(request));
        return list;
    }
};

TEST_F(PartnersPageStateTest, StaffLoadAsksEverythingForTheFirstPartner) {
    auto state = page(true);
    run(loadPartnersPage(state));
    // The four reads of the partner's data run together, in any order.
    std::vector<std::string> asked = paths();
    // Four requests in a fixed order plus four side by side. This has to be an ASSERT: the sort
    // below starts at the fifth element and would run past the end of a shorter list.
    ASSERT_EQ(asked.size(), 8U);
    // Only the tail is sorted, so the order of capabilities, settings, partners and readiness is
    // still checked. The tail then reads bikes, rentals, settlements, settlements.
    std::sort(asked.begin() + 4, asked.end());
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/api/partner-rentals/capabilities", "/api/partner-rentals/settings",
                                        "/api/partner-rentals/partners", "/api/partner-rentals/payout-readiness",
                                        "/api/partner-rentals/bikes", "/api/partner-rentals/rentals",
                                        "/api/partner-rentals/settlements", "/api/partner-rentals/settlements"}));
    ASSERT_TRUE(state->selected);
    EXPECT_EQ(state->selected->id, kNorthId);
    // A failed readiness leaves none and no error.
    EXPECT_FALSE(state->readiness);
    EXPECT_FALSE(state->error);
    EXPECT_FALSE(state->busy);
    EXPECT_EQ(state->bikes.size(), 3U);
    // Three bikes against a limit of 100 are a short page, so there is nothing more to offer.
    EXPECT_FALSE(state->moreBikes);
    const RecordedRequest period = settlementsRequest(true);
    EXPECT_EQ(partnerQueryValue(period, "limit"), "100");
    EXPECT_EQ(partnerQueryValue(period, "partner_id"), kNorthId);
    // The end is exclusive: to take in all of 20 March, the request ends at the start of the 21st.
    EXPECT_EQ(partnerQueryValue(period, "to"), localDay(2026, 3, 21).toUtc().toIso8601());
    EXPECT_EQ(partnerQueryValue(period, "from"), localDay(2026, 3, 1).toUtc().toIso8601());
    const RecordedRequest allTime = settlementsRequest(false);
    EXPECT_EQ(partnerQueryValue(allTime, "limit"), "1");
    EXPECT_EQ(partnerQueryValue(allTime, "partner_id"), kNorthId);
    EXPECT_EQ(state->settings, (Json{{"enabled", false}, {"revision", 4}}));
}

TEST_F(PartnersPageStateTest, CabinetAsksNoSettingsPartnersOrPartnerId) {
    auto state = page(false);
    run(loadPartnersPage(state));
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_NE(pathOf(request), "/api/partner-rentals/settings");
        EXPECT_NE(pathOf(request), "/api/partner-rentals/partners");
        // Searches the raw target, so the parameter is found wherever it stands in the query.
        EXPECT_EQ(request.target.find("partner_id"), std::string::npos) << request.target;
    }
    ASSERT_TRUE(state->selected);
    EXPECT_EQ(state->selected->name, "Север");
    EXPECT_FALSE(state->settings);
}

TEST_F(PartnersPageStateTest, SelectionKeptOrReplacedAndEmptyListLoadsNothingElse) {
    auto state = page(true);
    PartnerProfile south;
    south.id = kSouthId;
    // The wished-for profile carries nothing but its id, so the id is all the load can match it
    // by.
    run(loadPartnersPage(state, false, south));
    EXPECT_EQ(state->selected->id, kSouthId);
    // No partner is asked for this time; South stays selected although North is first in the list.
    run(loadPartnersPage(state));
    EXPECT_EQ(state->selected->id, kSouthId);
    // South is gone from the list, so the selection falls back to the first partner left.
    routePartnerList(server, {partnerRouteRecord(kNorthId, "Велопрокат Север")});
    run(loadPartnersPage(state));
    EXPECT_EQ(state->selected->id, kNorthId);
    routePartnerList(server, {});
    const std::size_t before = server.requests().size();
    run(loadPartnersPage(state));
    EXPECT_FALSE(state->selected);
    // Capabilities, settings and partners are the three; with no partner left the load stops
    // before readiness and the four data reads.
    EXPECT_EQ(server.requests().size(), before + 3);
    EXPECT_TRUE(state->bikes.empty());
}

TEST_F(PartnersPageStateTest, PeriodOfFirstToFifteenthEndsOnTheSixteenth) {
    auto state = page(true);
    std::optional<PartnerCustomRange> offered;
    // The hook stands in for the picker and checks what it is offered: bounds from 2020 to January
    // 2027 while the clock says March 2026, and the current period as the initial choice.
    state->dialogs.pickRange = [&offered](CalendarFields first, CalendarFields last,
                                          std::optional<PartnerCustomRange> initial, std::string) {
        EXPECT_EQ(first.year, 2020);
        EXPECT_EQ(last.year, 2027);
        EXPECT_EQ(last.month, 1);
        offered = initial;
        return chosenRange(PartnerCustomRange{CalendarFields{2026, 3, 1}, CalendarFields{2026, 3, 15}});
    };
    // No load comes before this: choosing a period sends the requests by itself.
    run(choosePartnersPeriod(state));
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->first.day, 1);
    // The picker gets the last day itself, the 20th, while a request for the same period ends on
    // the 21st. Mixing the two forms would shift the period by a day.
    EXPECT_EQ(offered->last.day, 20);
    const RecordedRequest period = settlementsRequest(true);
    EXPECT_EQ(partnerQueryValue(period, "from"), localDay(2026, 3, 1).toUtc().toIso8601());
    EXPECT_EQ(partnerQueryValue(period, "to"), localDay(2026, 3, 16).toUtc().toIso8601());
    // The journal of the period names it by its first and last day.
    const std::shared_ptr<PartnerSettlementsJournalState> journal = openSettlementsJournal(*state);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->periodText, "01.03.2026 — 15.03.2026");
    // A dismissed picker changes nothing and sends nothing.
    const std::size_t before = server.requests().size();
    state->dialogs.pickRange = [](CalendarFields, CalendarFields, std::optional<PartnerCustomRange>, std::string) {
        return chosenRange(std::nullopt);
    };
    run(choosePartnersPeriod(state));
    EXPECT_EQ(server.requests().size(), before);
}

// The default period, the month up to today, follows the day: a page left
// open past midnight loads again before its journal opens, which then ends
// after today; a chosen period stays as chosen.
TEST_F(PartnersPageStateTest, TheDefaultPeriodFollowsMidnightAndAChosenOneStays) {
    clock.setNow(localDay(2026, 3, 20, 23) + std::chrono::minutes(50));
    auto state = page(true);
    run(loadPartnersPage(state));
    EXPECT_EQ(partnerQueryValue(settlementsRequest(true), "to"), localDay(2026, 3, 21).toUtc().toIso8601());
    // Ten to midnight plus twenty minutes is 00:10 on 21 March, so the default period now has to
    // end at the start of the 22nd.
    clock.advance(std::chrono::minutes(20));
    run(followPartnersDefaultPeriod(state));
    EXPECT_EQ(partnerQueryValue(settlementsRequest(true), "to"), localDay(2026, 3, 22).toUtc().toIso8601());
    const std::shared_ptr<PartnerSettlementsJournalState> journal = openSettlementsJournal(*state);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->periodText, "01.03.2026 — 21.03.2026");
    // The same day again loads nothing more.
    const std::size_t before = server.requests().size();
    run(followPartnersDefaultPeriod(state));
    EXPECT_EQ(server.requests().size(), before);

    state->dialogs.pickRange = [](CalendarFields, CalendarFields, std::optional<PartnerCustomRange>, std::string) {
        return chosenRange(PartnerCustomRange{CalendarFields{2026, 3, 1}, CalendarFields{2026, 3, 15}});
    };
    run(choosePartnersPeriod(state));
    // The clock now stands at 00:10 on 22 March, a day on which a default period would end at the
    // start of the 23rd.
    clock.advance(std::chrono::hours(24));
    run(followPartnersDefaultPeriod(state));
    // A plain load sends a fresh settlements request, so the bound below is checked on a request
    // made after the day changed.
    run(loadPartnersPage(state));
    EXPECT_EQ(partnerQueryValue(settlementsRequest(true), "to"), localDay(2026, 3, 16).toUtc().toIso8601());
}

TEST_F(PartnersPageStateTest, FullFleetPageOffersTheNextFromItsEnd) {
    server.route("GET", "/api/partner-rentals/bikes", [](const RecordedRequest& request) {
        // Offset 0 gets the full page and any other offset the last 30 bikes, numbered from 100.
        const bool first = partnerQueryValue(request, "offset") == "0";
        return FakeResponse::json(200, first ? fleetPage(100) : fleetPage(30, 100));
    });
    auto state = page(true);
    run(loadPartnersPage(state));
    EXPECT_TRUE(state->moreBikes);
    run(loadMorePartnerFleet(state, "bikes"));
    // The next offset equals the number of bikes already held.
    EXPECT_EQ(partnerQueryValue(server.requests().back(), "offset"), "100");
    EXPECT_EQ(state->bikes.size(), 130U);
    EXPECT_FALSE(state->moreBikes);
    server.route("GET", "/api/partner-rentals/rentals", FakeResponse::json(503, Json::object()));
    run(loadMorePartnerFleet(state, "rentals"));
    EXPECT_EQ(state->error, std::string("Не удалось загрузить следующую страницу."));
    // A failed page of rentals leaves the bikes loaded earlier as they were.
    EXPECT_EQ(state->bikes.size(), 130U);
}

TEST_F(PartnersPageStateTest, FailedSettingChangeIsResentUnchanged) {
    auto state = page(true);
    run(loadPartnersPage(state));
    server.route("PUT", "/api/partner-rentals/settings", FakeResponse::json(503, Json::object()));
    run(togglePartnerRentalsSettings(state, true));
    EXPECT_EQ(state->error, std::string("Настройка не подтверждена. Повтори сохранённый запрос."));
    // Kept as a value: back() will name another request once the change is sent again.
    const Json sent = server.requests().back().json();
    // The revision is the 4 from the loaded settings, and op-1 is the first id of this page's
    // counter.
    EXPECT_EQ(sent, (Json{{"operation_id", "op-1"}, {"expected_revision", 4}, {"enabled", true}}));
    ASSERT_TRUE(state->pendingSettingsChange);
    server.route("PUT", "/api/partner-rentals/settings",
                 FakeResponse::json(200, Json{{"enabled", true}, {"revision", 5}}));
    // The switch flipped back meanwhile: the pending body goes unchanged.
    run(togglePartnerRentalsSettings(state, false));
    EXPECT_EQ(server.requests().back().json(), sent);
    EXPECT_FALSE(state->pendingSettingsChange);
    // The settings follow the server's answer to the resent body, so they read enabled although
    // the last call asked for false.
    EXPECT_EQ(state->settings, (Json{{"enabled", true}, {"revision", 5}}));
    EXPECT_FALSE(state->busy);
}

TEST_F(PartnersPageStateTest, AccountLinkAndItsRemoval) {
    auto state = page(true);
    run(loadPartnersPage(state));
    server.route("PATCH", std::string("/api/partner-rentals/partners/") + kNorthId,
                 FakeResponse::json(200, partnerRouteRecord(kNorthId, "Велопрокат Север")));
    std::vector<std::string> offered;
    state->shellUsers = {};
    state->dialogs.chooseAccount = [&offered](std::vector<UserRecord> candidates) {
        for (const UserRecord& user : candidates) offered.push_back(*user.local_ref);
        // This answer names no account, and the body then carries user_id null: the link is
        // removed.
        return chosenAccount(std::string());
    };
    run(linkPartnerAccount(state));
    const RecordedRequest* patch = nullptr;
    // Keeps the last PATCH. The pointer leads into the server's own list, so it is read before the
    // next action adds requests.
    for (const RecordedRequest& request : server.requests())
        if (request.method == "PATCH") patch = &request;
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->json().at("user_id"), Json(nullptr));
    EXPECT_EQ(patch->json().at("expected_revision"), Json(1));
    // Settlements come last because the page loads again after the link has changed.
    EXPECT_EQ(pathOf(server.requests().back()), "/api/partner-rentals/settlements");
    server.route("PATCH", std::string("/api/partner-rentals/partners/") + kNorthId,
                 FakeResponse::json(409, Json{{"detail", {{"code", "partner_revision_conflict"}}}}));
    state->dialogs.chooseAccount = [](std::vector<UserRecord>) { return chosenAccount(std::string("u-7")); };
    run(linkPartnerAccount(state));
    EXPECT_EQ(state->error, std::string("Доступ не подтверждён. Обнови данные партнёра и список аккаунтов."));
    EXPECT_FALSE(state->busy);
}

TEST_F(PartnersPageStateTest, OlderSlowerLoadNeverOverwritesTheNewer) {
    int capabilities = 0;
    server.route("GET", "/api/partner-rentals/capabilities", [&capabilities](const RecordedRequest&) {
        // The first capabilities answer, the older load's, comes two seconds late; the second
        // comes at once, so the newer load overtakes it.
        const Json answer{{"fleet_statistics_version", 1}};
        if (++capabilities == 1) return FakeResponse::json(200, answer).withDelay(std::chrono::seconds(2));
        return FakeResponse::json(200, answer);
    });
    int partners = 0;
    server.route("GET", "/api/partner-rentals/partners", [&partners](const RecordedRequest&) {
        // Names go by the order of arrival. Only the newer load should get here, so it takes the
        // first name; an older load that went on would bring the second and overwrite it.
        const char* name = ++partners == 1 ? "Новый" : "Старый";
        return FakeResponse::json(200,
                                  Json{{"items", Json::array({partnerRouteRecord(kNorthId, name)})}, {"limit", 100}});
    });
    auto state = page(true);
    // QCoro tasks start running when called, so the older load sends its request first although
    // neither task has been waited for yet.
    QCoro::Task<void> older = loadPartnersPage(state);
    QCoro::Task<void> newer = loadPartnersPage(state);
    settleOnClock(clock, std::move(newer));
    settleOnClock(clock, std::move(older));
    // The older load stops after its late answer and asks nothing more.
    EXPECT_EQ(partners, 1);
    ASSERT_EQ(state->partners.size(), 1U);
    EXPECT_EQ(state->partners.front().name, "Новый");
    EXPECT_FALSE(state->busy);
}

}  // namespace
}  // namespace nurv::testing
