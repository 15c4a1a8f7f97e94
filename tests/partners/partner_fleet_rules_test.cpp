// The pure rules of the partner fleet, statistics and cabinet views as
// tables: status words, money and distance texts, the ranking values, the
// month chart's scale, geometry, labels and tooltips, payout details and
// states, settlement tiles, rental labels, account candidates and the bike
// picker's filter.

#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_cabinet_rows.h"
#include "partners/states/partners_page_state.h"

#include "core/text/money.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nurv::testing {
namespace {

using S = PartnerFleetStatus;

TEST(PartnerFleetRulesTest, StatusWordsFirstRuleWins) {
    // Words are trimmed and matched without regard to case, in English and Russian. Some texts fit
    // two rules, and the order decides: "rented_repair" is repair and not rented,
    // "reserved_for_rent" is reserved and not rented. Empty, missing and unfamiliar texts are
    // unknown.
    const std::vector<std::pair<std::optional<std::string>, S>> cases{{"  Available ", S::free},
                                                                      {"Свободен", S::free},
                                                                      {"sold_out", S::sold},
                                                                      {"списан", S::writtenOff},
                                                                      {"rental", S::rented},
                                                                      {"на ремонте", S::repair},
                                                                      {"rented_repair", S::repair},
                                                                      {"reserved_for_rent", S::reserved},
                                                                      {"", S::unknown},
                                                                      {std::nullopt, S::unknown},
                                                                      {"transferred", S::transferred},
                                                                      {"writeoff", S::writtenOff},
                                                                      {"В прокате", S::rented},
                                                                      {"busy", S::rented},
                                                                      {"мастерская", S::repair},
                                                                      {"booking", S::reserved},
                                                                      {"sale", S::sold},
                                                                      {"что-то", S::unknown}};
    for (const auto& [text, status] : cases) EXPECT_EQ(partnerFleetStatusOf(text), status) << text.value_or("<none>");
    // The second argument tells whether the partner still owns the bike. When it is false, the
    // result is transferred whatever the status says, even for an empty one.
    for (const char* text : {"available", "rented", "", "продан"})
        EXPECT_EQ(partnerFleetStatusOf(std::optional<std::string>(text), std::optional<bool>(false)), S::transferred)
            << text;
    EXPECT_EQ(partnerFleetStatusOf(Json("free"), Json(true)), S::free);
    EXPECT_EQ(partnerFleetStatusOf(Json("free"), Json(false)), S::transferred);
}

TEST(PartnerFleetRulesTest, MoneyAndDistanceTexts) {
    // Whole rubles lose their kopecks, while any others are shown with two digits: 3499.5 becomes
    // 3 499,50. Text that is no number is shown as it is, and a missing value as a dash. The
    // spaces are non-breaking, so a comparison with ordinary ones fails.
    EXPECT_EQ(formatRubleOrDash(Json("1500.00")), "1\u00a0500\u00a0₽");
    EXPECT_EQ(formatRubleOrDash(Json("3499.5")), "3\u00a0499,50\u00a0₽");
    EXPECT_EQ(formatRubleOrDash(Json("сверка")), "сверка ₽");
    EXPECT_EQ(formatRubleOrDash(Json()), "— ₽");
    // Fractions are rounded to one decimal, which stays even when it is zero: 12.96 gives 13,0. A
    // whole number gets no decimal, a missing value counts as 0, and a number sent as text is read
    // like any other.
    const std::vector<std::pair<Json, std::string>> distances{{Json(12.34), "12,3 км"},
                                                              {Json(12.96), "13,0 км"},
                                                              {Json(7), "7 км"},
                                                              {Json(), "0 км"},
                                                              {Json("4.26"), "4,3 км"}};
    for (const auto& [value, text] : distances) EXPECT_EQ(formatDistanceKm(value), text) << value.dump();
}

TEST(PartnerFleetRulesTest, RankingValuesBeforeAndAfterReconciliation) {
    const Json bike{{"completed_rentals", 21}, {"paid_rent_net", "1234.50"}, {"rental_minutes", 90}};
    EXPECT_EQ(bikeRankingValue(BikeRankingMetric::rentals, false, bike), 21);
    // Until the second argument is true, revenue ranks as 0 whatever the server sent, and its text
    // is a word instead of a sum, so an unconfirmed amount is not shown. The number of rentals
    // does not depend on it.
    EXPECT_EQ(bikeRankingValue(BikeRankingMetric::revenue, false, bike), 0);
    EXPECT_EQ(bikeRankingValue(BikeRankingMetric::revenue, true, bike), 1234.5);
    // 90 minutes / 60 = 1.5 hours.
    EXPECT_EQ(bikeRankingValue(BikeRankingMetric::hours, true, bike), 1.5);
    // Russian plural rules: 21 takes the singular form, 0 takes the genitive plural.
    EXPECT_EQ(bikeRankingValueText(BikeRankingMetric::rentals, false, bike), "21 прокат");
    EXPECT_EQ(bikeRankingValueText(BikeRankingMetric::revenue, false, bike), "сверка");
    EXPECT_EQ(bikeRankingValueText(BikeRankingMetric::revenue, true, bike),
              formatRublesExact(Money::fromKopecks(123450)));
    EXPECT_EQ(bikeRankingValueText(BikeRankingMetric::hours, true, bike), "1,5 ч");
    EXPECT_EQ(bikeRankingValueText(BikeRankingMetric::rentals, true, Json::object()), "0 прокатов");
}

TEST(PartnerFleetRulesTest, OverviewSortsByStatusThenNumberAndCounts) {
    // The numbers mix text and integers on purpose, and the last bike says "rented" but is no
    // longer the partner's.
    const std::vector<Json> bikes{{{"inventory_number", "10"}, {"status", "free"}},
                                  {{"inventory_number", 9}, {"status", "free"}},
                                  {{"inventory_number", "A-3"}, {"status", "free"}},
                                  {{"inventory_number", 1}, {"status", "rented"}, {"current_owner", false}}};
    const std::vector<Json> sorted = sortFleetOverviewBikes(bikes);
    std::vector<std::string> order;
    for (const Json& bike : sorted) order.push_back(partnerValueText(bike.at("inventory_number")));
    // The three free bikes come before the transferred one, although that has the lowest number.
    // Among the free ones the non-numeric "A-3" leads, and 9 precedes 10 because they are compared
    // as numbers: as text, "10" would come first.
    EXPECT_EQ(order, (std::vector<std::string>{"A-3", "9", "10", "1"}));
    const auto counts = fleetStatusCounts(bikes);
    EXPECT_EQ(counts.at(S::free), 3);
    // The bike with the status "rented" is counted as transferred, because ownership wins here
    // too.
    EXPECT_EQ(counts.at(S::rented), 0);
    EXPECT_EQ(counts.at(S::transferred), 1);
    // Two statuses are present even without bikes, which is why at(S::rented) above finds a zero
    // and does not throw.
    EXPECT_EQ(fleetStatusCounts({}).size(), 2U);
    // The columns change exactly at widths 620 and 1000, so each limit is tested together with the
    // pixel before it.
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{619, 1}, {620, 2}, {999, 2}, {1000, 3}})
        EXPECT_EQ(fleetOverviewColumns(width), columns) << width;
}

TEST(PartnerFleetRulesTest, MonthChartScaleAndBars) {
    // With nothing to show the top line is 0 but the scale is 1, so that the bar height is never
    // divided by zero.
    const std::vector<Json> zeros{{{"month", "2025-01"}, {"paid_rent_net", 0}, {"accrued", "0"}, {"paid_out", 0}}};
    EXPECT_EQ(monthChartScale(zeros).top, Money());
    EXPECT_EQ(monthChartScale(zeros).scale, 1);
    EXPECT_EQ(monthChartBarHeight(0, 1), 2);
    EXPECT_EQ("верхняя линия — " + formatRublesExact(Money::fromKopecks(0)),
              "верхняя линия — 0\u00a0₽");
    // The top is the largest of the month's three amounts, 1000 rubles or 100000 kopecks. It takes
    // the full 170 pixels, so 300 gets 300 / 1000 * 170 = 51.
    const std::vector<Json> one{{{"month", "2025-03"}, {"paid_rent_net", 1000}, {"accrued", "300"}, {"paid_out", 0}}};
    const MonthChartScale scale = monthChartScale(one);
    EXPECT_EQ(scale.top, Money::fromKopecks(100000));
    EXPECT_EQ(monthChartBarHeight(1000, scale.scale), 170);
    EXPECT_EQ(monthChartBarHeight(300, scale.scale), 51);
    EXPECT_EQ(monthChartBarHeight(0, scale.scale), 2);
    // 1 of 100000 would come to a tiny fraction of a pixel. A positive amount gets at least 3,
    // while zero and negative ones get 2, so a small sum still stands out from nothing.
    EXPECT_EQ(monthChartBarHeight(1, 100000), 3);
    EXPECT_EQ(monthChartBarHeight(-500, 1000), 2);
    // Refunds do not pull the top below zero.
    const std::vector<Json> refund{{{"month", "2025-03"}, {"paid_rent_net", -500}, {"accrued", -10}, {"paid_out", -1}}};
    EXPECT_EQ(monthChartScale(refund).top, Money());
}

TEST(PartnerFleetRulesTest, MonthChartGeometry) {
    // 600 / 12 would leave 50 per month, less than the minimum of 64, so the columns stay at 64.
    // The chart becomes 12 * 64 = 768 wide, more than the 600 available, and has to scroll.
    const MonthChartGeometry twelve = monthChartGeometry(600, 12);
    EXPECT_EQ(twelve.columnWidth, 64);
    EXPECT_EQ(twelve.chartWidth, 768);
    EXPECT_TRUE(twelve.scrolls);
    EXPECT_NEAR(twelve.barWidth, 10.67, 0.01);
    // 900 / 3 = 300 fits without scrolling. The bar stops at 28, where growing in step with the
    // column would have given 50.
    const MonthChartGeometry three = monthChartGeometry(900, 3);
    EXPECT_EQ(three.columnWidth, 300);
    EXPECT_EQ(three.barWidth, 28);
    EXPECT_FALSE(three.scrolls);
}

TEST(PartnerFleetRulesTest, MonthLabelsAndTooltips) {
    const std::vector<Json> span{{{"month", "2024-12"}}, {{"month", "2025-01"}}};
    // Counts calendar years and not elapsed time: two neighbouring months already span two. With
    // more than one year the labels carry its last two digits.
    EXPECT_EQ(monthChartScale(span).years, 2);
    EXPECT_EQ(monthChartLabel("2024-12", 2), "дек 24");
    EXPECT_EQ(monthChartLabel("2025-03", 2), "мар 25");
    EXPECT_EQ(monthChartLabel("2025-03", 1), "мар");
    // A month outside 1 to 12 is moved to the nearest end, and unreadable text becomes January, so
    // a bad answer still gives a label.
    EXPECT_EQ(monthChartLabel("2025-13", 1), "дек");
    EXPECT_EQ(monthChartLabel("2025-00", 1), "янв");
    EXPECT_EQ(monthChartLabel("2025-xx", 1), "янв");
    // Amounts arrive as text or as numbers, and both must give exact kopecks: "-120.50" is -12050
    // and 300 is 30000. Month 13 is shown as December here too.
    const Json month{{"month", "2025-13"},
                     {"paid_rent_net", "-120.50"},
                     {"accrued", 300},
                     {"paid_out", 0},
                     {"completed_rentals", 21}};
    EXPECT_EQ(monthChartTooltip(month, true),
              "Декабрь 2025\nВыручка: " + formatRublesExact(Money::fromKopecks(-12050)) +
                  "\nНачислено мне: " + formatRublesExact(Money::fromKopecks(30000)) +
                  "\nВыплачено мне: " + formatRublesExact(Money::fromKopecks(0)) + "\nПрокатов: 21");
    // A find() result of 0 means that the tooltip starts with this text. The flag switches the
    // wording between the partner's own view and the staff's, and a missing count of rentals reads
    // as 0.
    EXPECT_EQ(monthChartTooltip(Json{{"month", "2025-02"}}, false).find("Февраль 2025\nВыручка: "), 0U);
    EXPECT_NE(monthChartTooltip(Json{{"month", "2025-02"}}, false).find("Начислено партнёру: "), std::string::npos);
    EXPECT_NE(monthChartTooltip(Json{{"month", "2025-02"}}, false).find("\nПрокатов: 0"), std::string::npos);
}

TEST(PartnerFleetRulesTest, PayoutDetailsByViewAndStates) {
    const Json card{{"payment_method", "card"}, {"point_name", "Набережная"}, {"actor_name", "Орлов И. Н."}};
    // Who paid is added when the flag is true and left out otherwise.
    EXPECT_EQ(partnerPayoutDetails(card, true), "Карта · Набережная · выплатил Орлов И. Н.");
    EXPECT_EQ(partnerPayoutDetails(card, false), "Карта · Набережная");
    // A name made of spaces is dropped together with its separator. A withdrawal request id adds
    // the note about the partner's request, but a null id counts as none.
    const Json bare{{"point_name", "   "}, {"withdrawal_request_id", "w-1"}};
    EXPECT_EQ(partnerPayoutDetails(bare, true), "Способ не указан · по заявке партнёра");
    EXPECT_EQ(partnerPayoutDetails(Json{{"withdrawal_request_id", nullptr}}, true), "Способ не указан");
    // An unfamiliar or missing state asks for reconciliation, so it is never presented as a
    // completed payout.
    const std::vector<std::pair<Json, std::string>> states{{Json("cancelled"), "Отменена"},
                                                           {Json("applied"), "Проведена"},
                                                           {Json("pending"), "Требует сверки"},
                                                           {Json(), "Требует сверки"}};
    for (const auto& [state, label] : states) EXPECT_EQ(partnerPayoutStateLabel(state), label) << state.dump();
}

TEST(PartnerFleetRulesTest, SharesTilesAndDates) {
    // Basis points / 100, with decimals shown when they are not zero: 3000 gives 30, while 1005
    // gives 10,05 and keeps its inner zero.
    const std::vector<std::pair<std::int64_t, std::string>> shares{{2550, "Доля 25,50% · Действует"},
                                                                   {3000, "Доля 30% · Действует"},
                                                                   {1005, "Доля 10,05% · Действует"},
                                                                   {0, "Доля 0% · Действует"}};
    for (const auto& [bps, text] : shares) EXPECT_EQ(partnerListSubtitle(PartnerListEntry{"p", "n", bps, true}), text);
    EXPECT_EQ(partnerListSubtitle(PartnerListEntry{"p", "n", 5000, false}), "Доля 50% · Неактивен");
    // Text with digits before the point and exactly two after it is formatted as money. "1234.5"
    // and "-.50" do not have that form and are shown as they came.
    const std::vector<std::pair<std::string, std::string>> tiles{{"1234.50", "1\u00a0234,50\u00a0₽"},
                                                                 {"-80.00", "-80\u00a0₽"},
                                                                 {"1234.5", "1234.5"},
                                                                 {"—", "—"},
                                                                 {"-.50", "-.50"}};
    for (const auto& [text, shown] : tiles) EXPECT_EQ(settlementTileValue(text), shown) << text;
    EXPECT_EQ(formatIsoDate(Json("2026-03-05T10:00:00")), "05.03.2026");
    EXPECT_EQ(formatIsoDate(Json("вчера")), "—");
    EXPECT_EQ(formatIsoDate(Json()), "—");
}

TEST(PartnerFleetRulesTest, RentalLabels) {
    const std::vector<Json> bikes{{{"id", "b-1"}, {"inventory_number", 12}, {"name", " Stels "}},
                                  {{"id", "b-2"}, {"name", ""}}};
    EXPECT_EQ(partnerRentalBikeLabel(Json{{"bike_id", "b-1"}}, bikes), "№ 12 · Stels");
    // The bike is known but has neither number nor name, so the label is empty. The id is used
    // when the bike is not in the list at all, and then just its first eight characters.
    EXPECT_EQ(partnerRentalBikeLabel(Json{{"bike_id", "b-2"}}, bikes), "");
    EXPECT_EQ(partnerRentalBikeLabel(Json{{"bike_id", "5f1c2d3e-aaaa-4bbb-8ccc-000000000001"}}, bikes),
              "Велосипед · 5f1c2d3e");
    EXPECT_EQ(partnerRentalBikeLabel(Json::object(), bikes), "Велосипед");
    // The state of the single item wins over that of the whole rental: "returned" is shown
    // although the rental is closed. Without an end time the period ends in a dash.
    const PartnerCabinetRental returned = mapCabinetRental(
        Json{{"item_status", "returned"}, {"status", "closed"}, {"start_time", "2026-03-05T10:00:00"}}, bikes);
    EXPECT_EQ(returned.statusLabel, "Возвращён");
    EXPECT_EQ(returned.title, "Прокат от 05.03.2026");
    EXPECT_EQ(returned.period, "05.03.2026 — —");
    // A blank item state counts as missing, so the rental's own status is used.
    EXPECT_EQ(mapCabinetRental(Json{{"item_status", " "}, {"status", "closed"}}, bikes).statusLabel, "Завершён");
    EXPECT_EQ(partnerRentalStatusLabel("maintenance"), "На обслуживании");
    // An unfamiliar code is shown unchanged, so it stays visible to the reader, and an empty one
    // becomes a dash.
    EXPECT_EQ(partnerRentalStatusLabel("lost"), "lost");
    EXPECT_EQ(partnerRentalStatusLabel(""), "—");
    EXPECT_EQ(mapCabinetBike(Json{{"name", "Stels"}}).inventoryNumber, "—");
}

// By default a partner login not linked to anyone, which is a valid candidate. Each check then
// changes one detail.
UserRecord account(const std::string& ref, const std::string& role = "partner",
                   std::optional<std::string> partner = std::nullopt) {
    UserRecord user;
    user.username = "login-" + ref;
    user.fullname = "Имя " + ref;
    user.role = role;
    user.local_ref = ref;
    user.partner_id = std::move(partner);
    return user;
}

TEST(PartnerFleetRulesTest, AccountCandidates) {
    PartnerProfile selected;
    selected.id = "p-1";
    selected.user_id = "u-mine";
    PartnerProfile other;
    other.id = "p-2";
    other.user_id = "u-taken";
    const std::vector<PartnerProfile> partners{selected, other};
    EXPECT_TRUE(partnerAccountCandidate(account("u-free"), "p-1", partners));
    // An account already linked to the selected partner stays a candidate, whether the link is on
    // the partner's side or, as in the next line, on the account's. The same link to another
    // partner rules it out.
    EXPECT_TRUE(partnerAccountCandidate(account("u-mine"), "p-1", partners));
    EXPECT_TRUE(partnerAccountCandidate(account("u-own", "partner", "p-1"), "p-1", partners));
    EXPECT_FALSE(partnerAccountCandidate(account("u-taken"), "p-1", partners));
    EXPECT_FALSE(partnerAccountCandidate(account("u-else", "partner", "p-2"), "p-1", partners));
    EXPECT_FALSE(partnerAccountCandidate(account("u-admin", "admin"), "p-1", partners));
    UserRecord employee = account("u-emp");
    // An employee is refused even with the partner role and no link to any partner.
    employee.employee_id = 4;
    EXPECT_FALSE(partnerAccountCandidate(employee, "p-1", partners));
    // A link needs the account's reference, so an account with an empty one cannot be chosen.
    EXPECT_FALSE(partnerAccountCandidate(account(""), "p-1", partners));
}

TEST(PartnerFleetRulesTest, BikePickerFilter) {
    InventoryItemRecord bike;
    bike.name = "Stels Navigator";
    bike.inventory_number = 17;
    bike.local_ref = "b-17";
    EXPECT_TRUE(bikePickerMatches(bike, ""));
    EXPECT_TRUE(bikePickerMatches(bike, "17"));
    EXPECT_TRUE(bikePickerMatches(bike, "navi"));
    // The number and the name are searched together and without regard to case, so one query may
    // contain both.
    EXPECT_TRUE(bikePickerMatches(bike, "17 stels"));
    EXPECT_FALSE(bikePickerMatches(bike, "forward"));
    // Without a reference the bike cannot be picked, so even the empty query, which otherwise
    // matches, leaves it out.
    bike.local_ref.reset();
    EXPECT_FALSE(bikePickerMatches(bike, ""));
}

}  // namespace
}  // namespace nurv::testing
