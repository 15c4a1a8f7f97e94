// The repairs list's rules: counters, open and overdue repairs, the date
// bounds, the sort with its ties, the services and parts amounts, the row
// menu while busy and for warranty repairs, the stored preferences, the
// warranty eligibility, the status labels and the bike issue split.

#include "repairs/screens/list/repairs_list_rules.h"
#include "cache/records/repair_order_open.h"
#include "core/base/shared_rows.h"
#include "core/text/flexible_date.h"
#include "repairs/screens/card/repair_card.h"
#include "repairs/screens/list/bike_issue_dialog.h"
#include "repairs/screens/list/repair_row_actions.h"
#include "repairs/screens/list/repairs_list_rows.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/status_labels.h"

#include "repair_fixture.h"
#include "support/application_font_scope.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace nurv::testing {
namespace {

// Builds the smallest record the list rules accept: an id, a status and an acceptance time, with
// the other fields left at their defaults. The default time is two hours before the fixture's
// clock, so a repair made without a date is neither overdue nor outside a "today" range. Tests
// that need a price, a closing time or a client set them afterwards.
RepairRecord repairOf(std::int64_t id, const std::string& status, const char* created = "2026-03-10T10:00:00") {
    RepairRecord repair;
    repair.id = id;
    repair.status = status;
    repair.created_at = std::string(created);
    return repair;
}

// Turns positions into repair ids while keeping the shown order, so one comparison checks both
// which rows are shown and how they are sorted. The positions are used unchecked, so they must
// come from the same vector, with no rows removed since.
std::vector<std::int64_t> idsOf(const std::vector<RepairRecord>& repairs, const std::vector<std::size_t>& shown) {
    std::vector<std::int64_t> ids;
    for (const std::size_t i : shown) ids.push_back(repairs[i].id);
    return ids;
}

// GoogleTest builds a new fixture object for each test, so a filter, sort or price set in one test
// cannot reach the next.
class RepairsListRulesTest : public ::testing::Test {
protected:
    // Time stands still at noon on 10 March 2026. The overdue hours, the "today" filter and the
    // default acceptance time of repairOf are all chosen around this moment, so moving it means
    // recalculating those dates.
    FakeClock clock{Instant::parseIso8601("2026-03-10T12:00:00").value()};
    // Empty unless a test fills it; the tests of filters and order pass it on because the row
    // selection takes the catalogue prices as an argument.
    RepairCataloguePrices prices;
    RepairsListScreenState state;  // no dates, no sort
};

// Ids 1 to 4 are open, and 5 to 10 are issued with a closing time. The open number is counted over
// the whole list and handed to the subtitle separately from the number of shown rows, so a search
// can change the second without touching the first.
TEST_F(RepairsListRulesTest, CountersCountEveryRepairAndTheOpenOnesUnfiltered) {
    std::vector<RepairRecord> repairs;
    for (int i = 1; i <= 10; ++i) repairs.push_back(repairOf(i, i <= 4 ? "in_progress" : "issued"));
    // Ids start at 1 and positions at 0, hence the minus one: id 5 sits at position 4.
    for (int i = 5; i <= 10; ++i) repairs[i - 1].closed_at = "2026-03-10T11:00:00";
    const auto open = static_cast<std::size_t>(
        std::count_if(repairs.begin(), repairs.end(), [](const RepairRecord& r) { return isRepairOrderOpen(r); }));
    EXPECT_EQ(open, 4u);
    EXPECT_EQ(repairsListSubtitle(10, open, shownRepairIndexes(repairs, state, prices, clock.now(), clock).size()),
              "всего 10 · открыто 4");
    // Positions 0, 5 and 7 are ids 1, 6 and 8, of which only the first is open. The subtitle
    // therefore moves to "3 из 10" while "открыто 4" stays, which shows that the open count
    // ignores the search.
    repairs[0].client_name = repairs[5].client_name = repairs[7].client_name = "Кузнецов";
    state.searchText = "Кузнецов";
    const std::size_t shown = shownRepairIndexes(repairs, state, prices, clock.now(), clock).size();
    EXPECT_EQ(repairsListSubtitle(10, open, shown), "3 из 10 · открыто 4");
}

TEST_F(RepairsListRulesTest, StatusFiltersAndNormalStatuses) {
    // The closing time outweighs the stored status here: a "pending" repair with closed_at set is
    // not open, reads as "issued" and is labelled "выдан".
    RepairRecord pendingClosed = repairOf(1, "pending");
    pendingClosed.closed_at = "2026-03-09T18:00:00";
    EXPECT_FALSE(isRepairOrderOpen(pendingClosed));
    EXPECT_EQ(normalizeRepairStatus(pendingClosed), "issued");
    EXPECT_EQ(repairsListStatusLabel(pendingClosed), "выдан");
    struct Case {
        const char* status;
        const char* normal;
        const char* label;
    };
    // Case, the trailing space and the "repair_" prefix do not matter, so "Repair_Ready " becomes
    // "ready". An empty status falls back to "in_progress" instead of giving an empty label.
    for (const Case& c : {Case{"Repair_Ready ", "ready", "готов"}, Case{"cancelled", "cancelled", "отменён"},
                          Case{"in_progress", "in_progress", "в работе"}, Case{"", "in_progress", "в работе"}}) {
        const RepairRecord repair = repairOf(2, c.status);
        EXPECT_EQ(normalizeRepairStatus(repair), c.normal) << c.status;
        EXPECT_EQ(repairsListStatusLabel(repair), c.label) << c.status;
    }

    // 71 hours are not overdue, 73 are; a closed repair never is.
    const RepairRecord hours71 = repairOf(3, "in_progress", "2026-03-07T13:00:00");
    // From 11:00 on 7 March to noon on 10 March is three days and one hour, 73 hours; the row
    // above, accepted at 13:00, has 71. The two values stand one hour either side of 72.
    const RepairRecord hours73 = repairOf(4, "in_progress", "2026-03-07T11:00:00");
    // Copied from the overdue repair so that the acceptance time is the same and only the closing
    // makes the difference.
    RepairRecord closed73 = hours73;
    closed73.status = "issued";
    closed73.closed_at = "2026-03-08T10:00:00";
    EXPECT_FALSE(repairPassesStatusFilter(hours71, "overdue", clock.now()));
    EXPECT_TRUE(repairPassesStatusFilter(hours73, "overdue", clock.now()));
    EXPECT_FALSE(repairPassesStatusFilter(closed73, "overdue", clock.now()));

    // Three copies differ in one field each: a price of 100 roubles without payment counts as
    // unpaid, the same price marked "paid" does not, and a price of zero does not either, because
    // there is nothing to pay.
    RepairRecord unpaid = repairOf(5, "in_progress");
    unpaid.price = Money::fromKopecks(10000);
    RepairRecord paid = unpaid;
    paid.payment_status = "paid";
    RepairRecord free = unpaid;
    free.price = Money::fromKopecks(0);
    EXPECT_TRUE(repairPassesStatusFilter(unpaid, "unpaid", clock.now()));
    EXPECT_FALSE(repairPassesStatusFilter(paid, "unpaid", clock.now()));
    EXPECT_FALSE(repairPassesStatusFilter(free, "unpaid", clock.now()));
}

// Each bound covers its whole local day: with 09.03 to 10.03 the repair of 23:59 on the 10th is in
// and the one of 23:30 on the 8th is out.
TEST_F(RepairsListRulesTest, DateBoundsAreInclusiveAndAnUnreadableOneSetsNone) {
    std::vector<RepairRecord> repairs = {
        repairOf(1, "in_progress", "2026-03-08T23:30:00"), repairOf(2, "in_progress", "2026-03-09T00:10:00"),
        repairOf(3, "in_progress", "2026-03-10T23:59:00"), repairOf(4, "in_progress", "вчера"),
        // Days away from the bounds.
        repairOf(5, "in_progress", "2026-02-01T10:00:00"), repairOf(6, "in_progress", "2026-04-01T10:00:00")};
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::int64_t> ids;
    };
    // Repair 4 has an unreadable acceptance time. It is shown while no bound is in force, and an
    // unreadable bound counts as no bound, but one readable bound is enough to drop it: "когда-то"
    // to 09.03.2026 leaves 1, 2 and 5.
    for (const Case& c : {Case{"", "", {1, 2, 3, 4, 5, 6}}, Case{"09.03.2026", "10.03.2026", {2, 3}},
                          Case{"когда-то", "", {1, 2, 3, 4, 5, 6}}, Case{"когда-то", "09.03.2026", {1, 2, 5}},
                          Case{"10.03.2026", "10.03.2026", {3}}, Case{"01.02.2026", "01.02.2026", {5}},
                          Case{"09.03.2026", "", {2, 3, 6}}}) {
        state.dateFrom = c.from;
        state.dateTo = c.to;
        EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)), c.ids)
            << c.from << " .. " << c.to;
    }
}

// The bounds leave out a time stamp far from them by the day it opens
// with: the shown repairs are those whose time stamp, read whole, falls on
// a local day within the bounds, for stamps of every shape and offset on
// the days around both bounds.
TEST_F(RepairsListRulesTest, TheDateBoundsShowTheRepairsOfTheirLocalDays) {
    // The offsets push a stamp off the day it is written with. "2026-03-10T00:30:00+14:00" is
    // 10:30 UTC on the 9th, and "2026-03-10T23:59:59.999-23:59" falls late on the 11th in UTC. A
    // shortcut that trusts the first ten characters near a bound would misplace such rows. The
    // last two tails put text after the date that is not a time.
    const std::vector<std::string> tails = {"T00:10:00",       "T23:50:00", "T12:00:00Z", "T00:30:00+14:00",
                                            "T23:30:00-12:00", " 08:15",    "",           "T23:59:59.999-23:59",
                                            "T00:00:00+23:59", "Tвечер",    "x"};
    std::vector<RepairRecord> repairs;
    // Starting at noon UTC and stepping by 24 hours gives one calendar date per step, from 20
    // February to 31 March, so the ranges below have stamps on both sides of their bounds.
    const Instant first = Instant::parseIso8601("2026-02-20T12:00:00Z").value();
    for (int day = 0; day < 40; ++day) {
        const std::string date = formatDateDayMonthYear(first + std::chrono::hours(24 * day));
        // Reorders the formatted date by position: "10.03.2026" gives "2026", "03" and "10",
        // joined as "2026-03-10".
        const std::string iso = date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
        for (const std::string& tail : tails)
            repairs.push_back(
                repairOf(static_cast<std::int64_t>(repairs.size() + 1), "in_progress", (iso + tail).c_str()));
    }
    // Two shapes outside the generated pattern: a dotted date that does not open with the year,
    // and a day that February does not have. Whatever the parser makes of them, the expected list
    // below follows the same parser.
    repairs.push_back(repairOf(static_cast<std::int64_t>(repairs.size() + 1), "in_progress", "09.03.2026"));
    repairs.push_back(repairOf(static_cast<std::int64_t>(repairs.size() + 1), "in_progress", "2026-02-30T10:00:00"));
    // Year, month and day in that order make the tuple compare like a date: (2026, 2, 28) is less
    // than (2026, 3, 1). The conversion to local time must come first, since the bounds mean local
    // days.
    const auto localDay = [](const Instant& moment) {
        const CalendarFields f = moment.toLocal().fields();
        return std::tuple(f.year, f.month, f.day);
    };
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"10.03.2026", "10.03.2026"}, {"01.03.2026", "05.03.2026"}, {"", "28.02.2026"}, {"20.03.2026", ""}}) {
        state.dateFrom = from;
        state.dateTo = to;
        // The expected ids are worked out the slow way, with every stamp parsed in full. They are
        // gathered in list order, which matches the result because the state has no sort key.
        std::vector<std::int64_t> expected;
        for (const RepairRecord& repair : repairs) {
            const std::optional<Instant> created = parseFlexibleDate(std::string_view(*repair.created_at), clock);
            // Each range below has at least one readable bound, so a repair whose time cannot be
            // read belongs to none of them.
            if (!created) continue;
            // The bound is dereferenced without a check, which holds because the table's non-empty
            // bounds are all readable dates. An unreadable one added there would need a check
            // first.
            if (!from.empty() && localDay(*created) < localDay(*parseFlexibleDate(std::string_view(from), clock)))
                continue;
            // The operands are swapped compared with the lower bound: a repair is left out when
            // the upper bound's day comes before its own, so a repair on the bound's day stays in.
            if (!to.empty() && localDay(*parseFlexibleDate(std::string_view(to), clock)) < localDay(*created)) continue;
            expected.push_back(repair.id);
        }
        // Guards against a comparison that proves little: if the generated stamps stopped reaching
        // a range, two nearly empty lists would still agree.
        ASSERT_GE(expected.size(), 5U) << from << " .. " << to;
        EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)), expected)
            << from << " .. " << to;
    }
}

// "Иванов" and "иванов " are equal for the sort, which ignores case and outer spaces, so ids 9 and
// 3 tie.
TEST_F(RepairsListRulesTest, SortTiesKeepIdOrderInBothDirections) {
    std::vector<RepairRecord> repairs = {repairOf(9, "in_progress"), repairOf(3, "in_progress"),
                                         repairOf(5, "in_progress")};
    repairs[0].client_name = "Иванов";
    repairs[1].client_name = "иванов ";
    repairs[2].client_name = "Алексеев";
    state.sortKey = "client";
    state.ascending = true;
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)),
              (std::vector<std::int64_t>{5, 3, 9}));
    // Reversing the whole ascending result would give 9, 3, 5. The expected 3, 9, 5 shows that the
    // direction turns the names around while the tied ids still run upwards.
    state.ascending = false;
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)),
              (std::vector<std::int64_t>{3, 9, 5}));
    // Without a key the workspace's order stays.
    state.sortKey.clear();
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)),
              (std::vector<std::int64_t>{9, 3, 5}));
    // An unreadable acceptance time counts as 1970.
    repairs[0].created_at = "никогда";
    // The other two rows share a March 2026 time, so a row counted as 1970 must come first in
    // ascending order. Id 9 is also the largest, so the tie rule alone could not put it there.
    state.sortKey = "accepted";
    state.ascending = true;
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)).front(), 9);
}

// A tap on a new column picks that column's starting direction, descending for the acceptance time
// and ascending for the client; a second tap on the same column flips it.
TEST_F(RepairsListRulesTest, HeaderTapsAndQuickFilters) {
    applyRepairSortClick(state, "accepted");
    EXPECT_EQ(state.sortKey, "accepted");
    EXPECT_FALSE(state.ascending) << "newest first";
    applyRepairSortClick(state, "accepted");
    EXPECT_TRUE(state.ascending);
    applyRepairSortClick(state, "client");
    EXPECT_EQ(state.sortKey, "client");
    EXPECT_TRUE(state.ascending);

    state.searchText = "Stels";
    state.employeeFilter = "ольга";
    state.statusFilter = "unpaid";
    // A quick filter replaces the other filters instead of adding to them. The search, employee
    // and status set above are all cleared, and the flag for today sets both bounds to the clock's
    // day.
    applyRepairQuickFilter(state, "", true, clock.now());
    EXPECT_EQ(state.searchText, "");
    EXPECT_EQ(state.employeeFilter, "");
    EXPECT_EQ(state.statusFilter, "");
    EXPECT_EQ(state.dateFrom, "10.03.2026");
    EXPECT_EQ(state.dateTo, "10.03.2026");
    // Without the today flag the bounds are emptied, so the range from the previous quick filter
    // does not carry over.
    applyRepairQuickFilter(state, "issued", false, clock.now());
    EXPECT_EQ(state.statusFilter, "issued");
    EXPECT_EQ(state.dateFrom, "");
    EXPECT_EQ(state.sortKey, "client") << "the sort stays";
}

// The catalogue holds service 3 at 500 roubles, service 5 at 250 and part 7 at 200. Both amounts
// are worked out from the repair's own sums first or from these prices, depending on which fields
// are filled.
TEST_F(RepairsListRulesTest, ServicesAndPartsAmounts) {
    prices = repairCataloguePrices({ServiceRecord{3, "Настройка", Money::fromKopecks(50000)},
                                    ServiceRecord{5, "Смазка", Money::fromKopecks(25000)}},
                                   {PartStockRecord{7, "Камера"}});
    // The stock record above carries only an id and a name, so the part's price is put into the
    // lookup table directly.
    prices.parts[7] = Money::fromKopecks(20000);
    struct Case {
        const char* what;
        double labour;
        double parts;
        double price;
        const char* servicesIds;
        const char* serviceIds;
        const char* partsIds;
        double services;
        double partsShown;
    };
    // With parts stored as 300 and a price of 1000, services show 700, while the parts column
    // shows 200 from the catalogue. Services count once per id across both id fields: "3, 3,5" and
    // "5" give 500 + 250 = 750. Parts count per mention, so "7,7" is 400, and entries such as "x",
    // "-7" and "0" are skipped. With neither labour nor stored parts, services are the price less
    // the catalogue parts: 1000 - 400 = 600.
    for (const Case& c : {
             Case{"split given by parts", 0, 300, 1000, "", "", "7", 700, 200},
             Case{"labour given", 650, 0, 1000, "", "", "", 650, 0},
             Case{"distinct services once", 0, 0, 0, "3, 3,5", "5", "", 750, 0},
             Case{"parts per unit", 0, 0, 0, "", "", "7,7", 0, 400},
             Case{"catalogue parts below the price", 0, 0, 1000, "", "", "7, 7 ,x,-7,0", 600, 400},
             Case{"nothing known: the price", 0, 0, 900, "", "", "", 900, 0},
             Case{"unknown ids", 0, 0, 0, "44", "", "45", 0, 0},
         }) {
        RepairRecord repair = repairOf(1, "in_progress");
        repair.labor_amount = Money::fromRoubles(c.labour);
        repair.parts_amount = Money::fromRoubles(c.parts);
        repair.price = Money::fromRoubles(c.price);
        repair.services_ids = c.servicesIds;
        repair.service_ids = c.serviceIds;
        repair.parts_ids = c.partsIds;
        EXPECT_EQ(repairServicesAmount(repair, prices), Money::fromRoubles(c.services)) << c.what;
        EXPECT_EQ(repairPartsAmount(repair, prices), Money::fromRoubles(c.partsShown)) << c.what;
    }
}

// Employees are grouped by trimmed, lower-cased name, so " Ольга " and "ольга" share one option,
// whose visible text here is the second row's spelling. A repair with no name but an employee id
// gets its number as the key and a numbered label.
TEST_F(RepairsListRulesTest, EmployeeOptionsAndFilter) {
    std::vector<RepairRecord> repairs = {repairOf(1, "in_progress"), repairOf(2, "in_progress"),
                                         repairOf(3, "in_progress"), repairOf(4, "in_progress")};
    repairs[0].admin_name = " Ольга ";
    repairs[1].admin_name = "ольга";
    repairs[2].employee_id = 12;
    repairs[3].admin_name = "Борис";
    EXPECT_EQ(repairEmployeeOptions(repairs),
              (std::vector<RepairEmployeeOption>{
                  {"", "Все сотрудники"}, {"борис", "Борис"}, {"ольга", "ольга"}, {"12", "Сотрудник #12"}}));
    state.employeeFilter = "ольга";
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)),
              (std::vector<std::int64_t>{1, 2}));
    // The filter value is the option's key and not its label, so "12" finds the repair through
    // employee_id.
    state.employeeFilter = "12";
    EXPECT_EQ(idsOf(repairs, shownRepairIndexes(repairs, state, prices, clock.now(), clock)),
              (std::vector<std::int64_t>{3}));
}

// Gives the menu tests a configuration with the rights granted and harmless callbacks in place.
// Each test then replaces or switches off single fields, so a change in the menu can be traced to
// that field.
RepairsListConfig everyAction() {
    RepairsListConfig config;
    const RepairAction any = [](const RepairRecord&) {};
    config.startNewRepair = [] {};
    config.openNewRepairDraft = config.openWarranty = config.cancel = config.takePrepayment = config.issue = any;
    // Agrees for every repair, so when the warranty entry is absent in a test, the repair itself
    // is the cause and not this answer.
    config.canStartWarrantyReturn = [](const RepairRecord&) { return true; };
    config.changeRepairStatusAudited = [](const RepairRecord&, const std::string&) {};
    config.changePayment = [](const RepairRecord&, const std::string&, const std::string&) {};
    config.refresh = [] {};
    config.canEditRepairs = config.administrator = config.canEditRepairsAsAdmin = true;
    return config;
}

// Keeps apart two states that look alike to a user: an entry that is not offered has no key, so
// count gives 0, while a disabled one is present with false. Reading a missing id with at throws,
// which fails the test.
std::map<std::string, bool> enabledById(const std::vector<RowContextAction>& actions) {
    std::map<std::string, bool> out;
    for (const RowContextAction& action : actions) out[action.id.toStdString()] = action.enabled;
    return out;
}

TEST_F(RepairsListRulesTest, WhileBusyOnlyNewAndRefreshStayEnabled) {
    RepairsListConfig config = everyAction();
    RepairRecord repair = repairOf(1, "in_progress");
    repair.price = Money::fromKopecks(100000);
    // The same repair is first checked while idle; otherwise the disabled entries below might be
    // disabled for another reason than the busy flag.
    const std::map<std::string, bool> idle = enabledById(buildRepairRowActions(config, repair));
    EXPECT_TRUE(idle.at("issue_bike"));
    EXPECT_TRUE(idle.at("repair_prepayment"));
    EXPECT_TRUE(idle.at("payment_paid_card"));
    config.busy = true;
    // The comparison works in both directions: every other entry has to be disabled, and "new" and
    // "refresh" have to be enabled.
    for (const auto& [id, enabled] : enabledById(buildRepairRowActions(config, repair)))
        EXPECT_EQ(enabled, id == "new" || id == "refresh") << id;
    // A busy list starts nothing from a chosen entry.
    int issued = 0;
    config.issue = [&issued](const RepairRecord&) { ++issued; };
    dispatchRepairRowAction(config, repair, QStringLiteral("issue_bike"));
    EXPECT_EQ(issued, 0);
    // The identical call now reaches the callback, which shows that the busy flag, and not a wrong
    // action id, held it back before.
    config.busy = false;
    dispatchRepairRowAction(config, repair, QStringLiteral("issue_bike"));
    EXPECT_EQ(issued, 1);
}

TEST_F(RepairsListRulesTest, MenuEntriesByRepair) {
    RepairsListConfig config = everyAction();
    // A warranty repair has a source repair and can neither start another warranty return nor take
    // a prepayment, even though it is open and has a price of 500 roubles.
    RepairRecord warranty = repairOf(1, "in_progress");
    warranty.price = Money::fromKopecks(50000);
    warranty.warranty_source_repair_id = "5b1d0000-0000-4000-8000-000000000051";
    const std::map<std::string, bool> forWarranty = enabledById(buildRepairRowActions(config, warranty));
    EXPECT_EQ(forWarranty.count("open_warranty"), 0u);
    EXPECT_EQ(forWarranty.count("repair_prepayment"), 0u);

    // A fully prepaid repair offers the prepayment disabled; a closed one
    // not at all, and its method entries follow the administrator login.
    RepairRecord prepaid = repairOf(2, "in_progress");
    prepaid.price = Money::fromKopecks(50000);
    // A stored 499,997 is read to the kopeck: 500,00.
    prepaid.paid_amount = Money::fromRoubles(499.997);
    EXPECT_FALSE(enabledById(buildRepairRowActions(config, prepaid)).at("repair_prepayment"));
    RepairRecord issued = repairOf(3, "issued");
    issued.closed_at = "2026-03-09T10:00:00";
    // Two separate rights are at play. Dropping administrator disables the payment method entries
    // of the closed repair, while canEditRepairsAsAdmin is still true and keeps the return to work
    // enabled.
    config.administrator = false;
    std::map<std::string, bool> closed = enabledById(buildRepairRowActions(config, issued));
    EXPECT_EQ(closed.count("repair_prepayment"), 0u);
    EXPECT_FALSE(closed.at("payment_paid_cash"));
    EXPECT_FALSE(closed.at("issue_bike"));
    EXPECT_TRUE(closed.at("status_in_progress")) << "Вернуть в работу for an administrator editor";
    config.administrator = true;
    closed = enabledById(buildRepairRowActions(config, issued));
    EXPECT_TRUE(closed.at("payment_paid_cash"));
    EXPECT_FALSE(closed.at("payment_unpaid"));

    // The labels and what they start: a closed repair's «Оплата: Карта» is
    // paid, an open one's method change keeps it unpaid.
    std::vector<std::string> calls;
    // Records id, method word and payment status in one string, so the final comparison checks the
    // arguments and the order of the calls together.
    config.changePayment = [&calls](const RepairRecord& r, const std::string& label, const std::string& status) {
        calls.push_back(std::to_string(r.id) + ":" + label + ":" + status);
    };
    dispatchRepairRowAction(config, issued, QStringLiteral("payment_paid_card"));
    dispatchRepairRowAction(config, prepaid, QStringLiteral("payment_paid_transfer"));
    // Marking a repair unpaid passes on the method it already has, so with "Карта" stored the call
    // reads "2:Карта:unpaid".
    prepaid.payment_type = "Карта";
    dispatchRepairRowAction(config, prepaid, QStringLiteral("payment_unpaid"));
    EXPECT_EQ(calls, (std::vector<std::string>{"3:Карта:paid", "2:Перевод:unpaid", "2:Карта:unpaid"}));
    for (const RowContextAction& action : buildRepairRowActions(config, issued)) {
        if (action.id == QLatin1String("payment_paid_card")) {
            EXPECT_EQ(action.label, QStringLiteral("Оплата: Карта"));
        }
    }

    // Without an operation its entry is not offered.
    config.deleteRepair = nullptr;
    // Earlier this repair showed the prepayment entry disabled because it is fully prepaid.
    // Without the callback the entry disappears altogether.
    config.takePrepayment = nullptr;
    const std::map<std::string, bool> fewer = enabledById(buildRepairRowActions(config, prepaid));
    EXPECT_EQ(fewer.count("delete"), 0u);
    EXPECT_EQ(fewer.count("repair_prepayment"), 0u);
    EXPECT_EQ(fewer.count("kassa_refund"), 0u);
}

// The source starts out eligible: issued, priced at 1 000 roubles, marked paid and paid in full.
// Each copy below breaks one condition, so a refusal points to that condition.
TEST_F(RepairsListRulesTest, WarrantyEligibility) {
    RepairRecord source = repairOf(1, "issued");
    source.closed_at = "2026-03-09T10:00:00";
    source.local_repair_id = "5b1d0000-0000-4000-8000-000000000061";
    source.price = Money::fromKopecks(100000);
    source.payment_status = "paid";
    // A stored 999,997 is read to the kopeck: 1 000,00.
    source.paid_amount = Money::fromRoubles(999.997);
    std::vector<RepairRecord> repairs = {source};
    EXPECT_TRUE(canStartWarrantyReturn(source, repairs, true));
    EXPECT_FALSE(canStartWarrantyReturn(source, repairs, false)) << "legacy data mode";
    // Still marked "paid", but with 990 of 1 000 roubles received. The amount is compared as well
    // as the status, so the mark alone is not enough.
    RepairRecord partly = source;
    partly.paid_amount = Money::fromKopecks(99000);
    EXPECT_FALSE(canStartWarrantyReturn(partly, repairs, true));
    RepairRecord capital = source;
    capital.status = "Issued ";
    EXPECT_TRUE(canStartWarrantyReturn(capital, repairs, true));
    RepairRecord working = source;
    // closed_at is still set from the copy, so it is the status that refuses the return.
    working.status = "in_progress";
    EXPECT_FALSE(canStartWarrantyReturn(working, repairs, true));
    // Price and payment are both zero, so the paid amount does cover the price; a free repair is
    // refused all the same.
    RepairRecord free = source;
    free.price = free.paid_amount = Money::fromKopecks(0);
    EXPECT_FALSE(canStartWarrantyReturn(free, repairs, true));

    RepairRecord claim = repairOf(2, "in_progress");
    // The leading space is deliberate: the claim must still be matched to its source, or a second
    // return could be started beside an open one.
    claim.warranty_source_repair_id = " 5b1d0000-0000-4000-8000-000000000061";
    repairs.push_back(claim);
    EXPECT_FALSE(canStartWarrantyReturn(source, repairs, true)) << "an open claim";
    repairs[1].status = "issued";
    repairs[1].closed_at = "2026-03-10T10:00:00";
    // Issued and closed, yet a claim whose local_state is "pending" still blocks the source.
    // Clearing that field below is the one change that makes the source eligible again.
    repairs[1].local_state = "pending";
    EXPECT_FALSE(canStartWarrantyReturn(source, repairs, true)) << "a queued claim";
    repairs[1].local_state.clear();
    EXPECT_TRUE(canStartWarrantyReturn(source, repairs, true)) << "an issued claim";
}

// The list reads its open warranty repairs once: over those ids every
// repair is judged as over the whole list (an open claim, a queued one, an
// issued one, a claim naming its source with spaces, a repair without an id).
TEST_F(RepairsListRulesTest, TheWarrantyTestOverTheListsOpenClaimsIsTheSame) {
    // Sets no closing time, so the eligible rows below also show that the status "issued" is
    // enough without one.
    const auto paidSource = [&](int id, const char* localId) {
        RepairRecord source = repairOf(id, "issued");
        source.local_repair_id = localId;
        source.price = Money::fromKopecks(100000);
        source.payment_status = "paid";
        source.paid_amount = Money::fromKopecks(100000);
        return source;
    };
    const auto claimOf = [&](int id, const char* sourceId, const char* status, const char* localState) {
        RepairRecord claim = repairOf(id, status);
        claim.warranty_source_repair_id = sourceId;
        claim.local_state = localState;
        return claim;
    };
    RepairRecord noId = paidSource(6, "");
    // Resets the optional so that the id is absent and not merely an empty string. No claim can
    // name such a repair, so nothing blocks it and it stays eligible.
    noId.local_repair_id.reset();
    const std::vector<RepairRecord> repairs = {paidSource(1, "src-open"),
                                               paidSource(2, "src-queued"),
                                               paidSource(3, "src-issued"),
                                               paidSource(4, "src-free"),
                                               paidSource(5, " src-spaced "),
                                               noId,
                                               claimOf(11, "src-open", "in_progress", ""),
                                               claimOf(12, "src-queued", "issued", "pending"),
                                               claimOf(13, "src-issued", "issued", ""),
                                               claimOf(14, "  src-spaced", "ready", "")};
    // The claim on "src-issued" is finished and leaves no entry, and "  src-spaced" is stored
    // trimmed. Source 5 must be trimmed in the same way when it is looked up, or its claim would
    // be missed.
    EXPECT_EQ(openWarrantySourceIds(repairs), (std::set<std::string>{"src-open", "src-queued", "src-spaced"}));
    const std::set<std::string> sources = openWarrantySourceIds(repairs);
    std::vector<std::int64_t> eligible;
    for (const RepairRecord& repair : repairs) {
        const bool overTheList = canStartWarrantyReturn(repair, repairs, true);
        // The overload taking the prepared ids has to agree with the one that scans the whole
        // list, for sources and claims alike.
        EXPECT_EQ(canStartWarrantyReturn(repair, sources, true), overTheList) << repair.id;
        EXPECT_FALSE(canStartWarrantyReturn(repair, sources, false)) << repair.id;
        if (overTheList) eligible.push_back(repair.id);
    }
    // Sources 1, 2 and 5 are blocked by their claims, and the claims themselves carry no price or
    // payment. That leaves the issued claim's source, the source without a claim and the repair
    // without an id.
    EXPECT_EQ(eligible, (std::vector<std::int64_t>{3, 4, 6}));
}

// The counts over every row are worked out once for each state of the rows
// and follow every change: an edit, an assignment, another list shown
// between, a copy of the rows; rows without a stamp are worked out anew.
TEST_F(RepairsListRulesTest, TheRowsSummaryIsWorkedOutOnceForEachStateOfTheRows) {
    const auto repairOfMaster = [&](int id, const char* status, const char* master) {
        RepairRecord repair = repairOf(id, status);
        repair.admin_name = master;
        return repair;
    };
    RepairRecord claim = repairOfMaster(3, "in_progress", "Анна");
    claim.warranty_source_repair_id = "src-1";
    SharedRows<RepairRecord> rows = std::vector<RepairRecord>{repairOfMaster(1, "in_progress", "Пётр"),
                                                              repairOfMaster(2, "issued", " Анна "), claim};
    // Works out each part again from the rows with the single functions, so a summary kept from an
    // older state of the rows shows up as a difference.
    const auto expectSummaryOf = [](const std::vector<RepairRecord>& repairs, const RepairRowsSummary& summary) {
        const auto open = static_cast<std::size_t>(
            std::count_if(repairs.begin(), repairs.end(), [](const RepairRecord& r) { return isRepairOrderOpen(r); }));
        EXPECT_EQ(summary.open, open);
        EXPECT_EQ(summary.employees, repairEmployeeOptions(repairs));
        EXPECT_EQ(summary.openWarrantySources, openWarrantySourceIds(repairs));
    };

    const std::shared_ptr<const RepairRowsSummary> first = repairRowsSummary(rows, rows.stamp());
    expectSummaryOf(rows, *first);
    EXPECT_EQ(first->open, 2u);
    EXPECT_EQ(first->openWarrantySources, (std::set<std::string>{"src-1"}));
    // Compares the pointers, not the contents: the same object must come back for an unchanged
    // stamp.
    EXPECT_EQ(repairRowsSummary(rows, rows.stamp()), first) << "the same rows were worked out again";

    rows.edit()[0].status = "issued";
    rows.edit()[0].closed_at = "2026-03-10T11:00:00";
    rows.edit()[2].admin_name = "Борис";
    // The stamp has to be read after the last edit. Repair 1 is now closed, so the open count
    // falls from 2 to 1, with the claim left, and the renamed master must appear among the
    // employees.
    const std::shared_ptr<const RepairRowsSummary> edited = repairRowsSummary(rows, rows.stamp());
    expectSummaryOf(rows, *edited);
    EXPECT_EQ(edited->open, 1u);

    const SharedRows<RepairRecord> copy = rows;
    // A copy holds the same rows under the same stamp, so it gets the existing summary and no new
    // calculation.
    EXPECT_EQ(repairRowsSummary(copy, copy.stamp()), edited);

    const SharedRows<RepairRecord> other = std::vector<RepairRecord>{repairOfMaster(9, "in_progress", "Вера")};
    expectSummaryOf(other, *repairRowsSummary(other, other.stamp()));
    // Asks for the first list again after another one was summarised. Only the contents are
    // checked here, so the summary may be worked out anew, but it must not be the other list's.
    expectSummaryOf(rows, *repairRowsSummary(rows, rows.stamp()));

    // Assignment replaces all the rows without going through edit, and this route must lead to a
    // fresh summary too.
    rows = std::vector<RepairRecord>{repairOfMaster(1, "in_progress", "Пётр")};
    expectSummaryOf(rows, *repairRowsSummary(rows, rows.stamp()));

    const std::vector<RepairRecord> unstamped = other;
    // Stamp 0 marks rows whose state cannot be recognised. The first result is kept alive in this
    // variable, so a second calculation cannot land at the same address and the pointer comparison
    // below is meaningful.
    const std::shared_ptr<const RepairRowsSummary> once = repairRowsSummary(unstamped, 0);
    expectSummaryOf(unstamped, *once);
    EXPECT_NE(repairRowsSummary(unstamped, 0), once);
}

// The columns are measured once for every list build, and again when what
// they are measured by changes: the window's own font in place of the
// platform's gives the client column another least width, and the
// platform's gives the first one back.
TEST_F(RepairsListRulesTest, TheColumnsFollowTheApplicationFont) {
    const int platform = repairTableColumns().front().minimumWidth;
    EXPECT_EQ(repairTableColumns().front().minimumWidth, platform);
    int own = 0;
    {
        // The scope ends with the inner block, and the last check depends on that: the platform's
        // font must be back before the columns are asked for again.
        const testing::ApplicationFontScope font;
        own = repairTableColumns().front().minimumWidth;
    }
    EXPECT_NE(own, platform);
    EXPECT_EQ(repairTableColumns().front().minimumWidth, platform);
}

// These labels follow other rules than the list's own. Local state "pending" wins over the status,
// an unknown status such as "in_repair" is shown as it stands, and a blank one gives "-", where
// the list's label for an empty status is "в работе".
TEST_F(RepairsListRulesTest, StatusLabelsOutsideTheList) {
    struct Case {
        const char* status;
        const char* localState;
        const char* label;
    };
    for (const Case& c : {Case{"in_progress", "pending", "очередь"}, Case{"In Work", "", "в работе"},
                          Case{"in_repair", "", "in_repair"}, Case{"  ", "", "-"}, Case{"canceled", "", "отменен"},
                          Case{"done", "", "закрыт"}}) {
        RepairRecord repair = repairOf(1, c.status);
        repair.local_state = c.localState;
        EXPECT_EQ(repairStatusLabel(repair), c.label) << c.status;
    }
    // The payment column shows a method's word, whether the row carries the
    // word or the code; an unknown word as it stands.
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"cash", "Наличные"}, {"Карта", "Карта"}, {"transfer", "Перевод"}, {"Сертификат", "Сертификат"}}) {
        RepairRecord paid = repairOf(2, "issued");
        paid.payment_status = "paid";
        paid.payment_type = stored;
        EXPECT_EQ(repairPaymentLabel(paid), shown) << stored;
    }
    RepairRecord repair = repairOf(1, "in_progress");
    repair.client_name = "Кузнецов Алексей";
    repair.bike_name = "Stels";
    repair.service_names = "Настройка";
    repair.payment_status = "paid";
    repair.price = Money::fromKopecks(150000);
    EXPECT_EQ(readOnlyRepairCardTitle(repair), "Ремонт · Кузнецов Алексей");
    EXPECT_EQ(readOnlyRepairCardLines(repair),
              (std::vector<std::string>{"Stels", "Настройка", "в работе", "оплачен · 1\u00a0500\u00a0₽"}));
}

// A point's one-word name reads whole in «Точка» by the delegate's own rule,
// in the application's own font as in the window, also where the list holds
// its columns at their minimums (in the 1 280 and 1 600 px windows «Заречье»
// had 53 to 55 of the 56 px it needs).
TEST(RepairsListColumns, APointsOneWordNameIsNotCut) {
    const testing::ApplicationFontScope font;
    const std::vector<WindowsTableColumn> columns = repairTableColumns();
    // One past the last position means "not found". The assertion after the loop stops the test
    // before this value could be used as an index.
    std::size_t point = columns.size();
    DataListRow row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        DataListCell cell;
        cell.flex = columns[i].flex;
        cell.minimumWidth = columns[i].minimumWidth;
        // Each cell takes its flex and minimum width from the real columns but has no text. With a
        // single cell filled below, a reported cut can come only from the point's name.
        row.cells.push_back(cell);
        if (columns[i].title == QStringLiteral("Точка")) point = i;
    }
    ASSERT_LT(point, columns.size());
    for (const QString& name : {QStringLiteral("Заречье"), QStringLiteral("Набережная"), QStringLiteral("Центр")}) {
        row.cells[point].content.text = name;
        // The cut check runs for a narrow, a middle and a wide row, because the widths the columns
        // receive depend on the row's width. Each cut word is reported with the room it needs and
        // the room it has.
        for (const int width : {800, 1000, 1300})
            for (const DataListCutWord& cut : dataListCutTexts(row, QRect(0, 0, width, 40), QFont()))
                ADD_FAILURE() << cut.word.toStdString() << " at " << width << " needs " << cut.needed << ", has "
                              << cut.room;
    }
}

// Each case gives typed amounts per method and the sum due, with cash passed as the default
// method. The expected value lists the method, then the error, then the split, and an error comes
// without a split.
TEST(BikeIssueSplit, ChecksTheAmountsAgainstTheDue) {
    using Amounts = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Amounts amounts;
        double due;
        BikeIssueSplitCheck check;
    };
    const std::string cash = "Наличные", card = "Карта", online = "Онлайн";
    // A split appears only when two amounts are above zero, and the larger names the method: 300
    // and 700 give card, while 500 and 500 keep the first. 300 of 1000 is short by 700, and 1200
    // is 200 over. A due of 0.004 roubles is zero in kopecks, so even "abc" passes. "1e3" is
    // refused although it would equal the due, and 999.99 with 0,006 is not rounded up to 1000.
    for (const Case& c : {
             Case{"split in two",
                  {{cash, "1000"}, {card, "500"}},
                  1500,
                  {cash, std::nullopt,
                   RepairPaymentSplit{{"cash", Money::fromKopecks(100000)}, {"card", Money::fromKopecks(50000)}}}},
             Case{"equal amounts: the first method",
                  {{cash, "500"}, {card, "500"}},
                  1000,
                  {cash, std::nullopt,
                   RepairPaymentSplit{{"cash", Money::fromKopecks(50000)}, {"card", Money::fromKopecks(50000)}}}},
             Case{"the larger names the method",
                  {{cash, "300"}, {card, "700"}},
                  1000,
                  {card, std::nullopt,
                   RepairPaymentSplit{{"cash", Money::fromKopecks(30000)}, {"card", Money::fromKopecks(70000)}}}},
             Case{"short", {{cash, "300"}}, 1000, {cash, "Не хватает 700\u00a0₽.", std::nullopt}},
             Case{"over",
                  {{cash, "1200"}},
                  1000,
                  {cash, "Больше остатка на 200\u00a0₽.", std::nullopt}},
             Case{"letters", {{cash, "12a"}, {card, "0"}}, 1000, {cash, "Введите суммы цифрами.", std::nullopt}},
             Case{"negative", {{cash, "-5"}}, 1000, {cash, "Введите суммы цифрами.", std::nullopt}},
             Case{"nothing due takes anything", {{cash, "abc"}}, 0.004, {cash, std::nullopt, std::nullopt}},
             Case{"online alone", {{cash, "0"}, {online, "1500"}}, 1500, {online, std::nullopt, std::nullopt}},
             Case{"online in a split",
                  {{cash, "1000"}, {online, "500"}},
                  1500,
                  {cash, "Делить можно только на наличные, карту и перевод.", std::nullopt}},
             Case{"grouping, comma and rouble sign",
                  {{cash, "1\u00a0000,50 ₽"}, {card, " 0 "}},
                  1000.5,
                  {cash, std::nullopt, std::nullopt}},
             Case{"a third decimal is refused",
                  {{cash, "999.99"}, {card, "0,006"}},
                  1000,
                  {cash, "Введите суммы цифрами.", std::nullopt}},
             Case{"an exponent is refused", {{cash, "1e3"}}, 1000, {cash, "Введите суммы цифрами.", std::nullopt}},
         }) {
        const BikeIssueSplitCheck got = checkBikeIssueSplit(c.amounts, cash, Money::fromRoubles(c.due));
        EXPECT_EQ(got.method, c.check.method) << c.what;
        EXPECT_EQ(got.split, c.check.split) << c.what;
        EXPECT_EQ(got.error, c.check.error) << c.what;
    }
    // The note depends on whether a split is present: without one it names the single method in
    // lower case, with one it says the sum is divided.
    EXPECT_EQ(bikeIssueSplitNote({cash, std::nullopt, std::nullopt}), "Вся сумма — наличные.");
    EXPECT_EQ(bikeIssueSplitNote({cash, std::nullopt, RepairPaymentSplit{{"cash", Money::fromKopecks(100)}}}),
              "Сумма разделена полностью.");
    EXPECT_EQ(readBikeIssueAmount("1 500,50"), Money::fromKopecks(150050));
    // An empty field reads as zero, so a method left blank adds nothing, whereas text that is not
    // an amount gives no value and can be reported as an error.
    EXPECT_EQ(readBikeIssueAmount(""), Money());
    EXPECT_EQ(readBikeIssueAmount("12a"), std::nullopt);
    EXPECT_EQ(readBikeIssueAmount("1500 ₽"), Money::fromKopecks(150000));
}

TEST(BikeIssueSplit, InputsOfARepair) {
    FakeClock clock(Instant::parseIso8601("2026-03-10T12:00:00").value());
    RepairRecord repair;
    repair.price = Money::fromKopecks(150000);
    repair.paid_amount = Money::fromKopecks(50000);
    repair.payment_type = "Карта";
    repair.admin_name = " Ольга ";
    // Of the 1500 roubles 500 are paid, so 1000 is due. The method "Бонусы" is dropped from the
    // offered ones, and the whole due is written against the repair's own method, "Карта", with
    // "0" for the rest.
    BikeIssueInputs inputs = bikeIssueInputs(repair, {"Наличные", "Бонусы", "Карта", "Перевод"}, clock);
    EXPECT_EQ(inputs.methods, (std::vector<std::string>{"Наличные", "Карта", "Перевод"}));
    EXPECT_EQ(inputs.defaultMethod, "Карта");
    EXPECT_EQ(inputs.amountDue, Money::fromKopecks(100000));
    EXPECT_EQ(inputs.amountTexts, (std::vector<std::string>{"0", "1000", "0"}));
    EXPECT_EQ(inputs.master, "Ольга");
    // 1500 less 265.50 leaves 1234.50, written "1234,5" with a comma and without the trailing
    // zero.
    repair.paid_amount = Money::fromKopecks(26550);
    repair.payment_type = "cash";
    // No methods are offered here, yet the dialog still gets one row, "Наличные", which is also
    // the word for the stored code "cash".
    inputs = bikeIssueInputs(repair, {}, clock);
    EXPECT_EQ(inputs.methods, (std::vector<std::string>{"Наличные"}));
    EXPECT_EQ(inputs.amountTexts, (std::vector<std::string>{"1234,5"}));
    // A link to a source repair brings the due to zero, although the price still exceeds the paid
    // amount.
    repair.warranty_source_repair_id = "5b1d0000-0000-4000-8000-000000000061";
    inputs = bikeIssueInputs(repair, {"Карта"}, clock);
    EXPECT_EQ(inputs.amountDue, Money());
    EXPECT_EQ(inputs.amountTexts, (std::vector<std::string>{"0"}));
    // The prepared inputs are fed straight into the check, which shows that a warranty repair can
    // be issued with the untouched "0".
    EXPECT_EQ(checkBikeIssueSplit({{"Карта", "0"}}, inputs.defaultMethod, inputs.amountDue).error, std::nullopt);
}

// Takes the database, its file and the clock from the shared base. It has a name of its own so
// that these tests form their own suite.
class RepairListPreferencesTest : public RepairDatabaseTest {};

TEST_F(RepairListPreferencesTest, AFilterChangeStoresTheUsersFiveValuesWithoutTheDates) {
    UiPreferenceStore store(*database);
    // The user must be bound before anything is stored or read, because the number becomes part of
    // every key, as in "ui.user.31.repair.search".
    store.bindPreferenceUser("31");
    RepairsListScreenState state = openingRepairsListState(clock, "", store);
    const std::string today = formatDateDayMonthYear(clock.now().toLocal());
    EXPECT_EQ(state.dateFrom, today);
    state.searchText = "Stels";
    state.statusFilter = "unpaid";
    state.sortKey = "sum";
    state.ascending = false;
    // Changed before storing on purpose: the date must not appear among the stored keys, but the
    // same store has to remember it for the later check.
    state.dateFrom = "01.03.2026";
    storeRepairListPreferences(state, store);
    // Reads the database file directly and not through the store, so the values must have been
    // written out. The prefix query would also reveal a date key, and the empty employee filter is
    // kept as an empty value instead of being left out.
    EXPECT_EQ(sqlite3Lines(file(), "SELECT key || '=' || value FROM app_meta WHERE key LIKE 'ui.%' ORDER BY key"),
              (std::vector<std::string>{"ui.user.31.repair.employee=", "ui.user.31.repair.search=Stels",
                                        "ui.user.31.repair.sort.asc=false", "ui.user.31.repair.sort.key=sum",
                                        "ui.user.31.repair.status=unpaid"}));

    // Opened again: the stored values, the dates kept in memory; a status
    // the section opens with wins; the older key "due" reads "accepted".
    UiPreferenceStore again(*database);
    again.bindPreferenceUser("31");
    RepairsListScreenState restored = openingRepairsListState(clock, "", again);
    restoreRepairListPreferences(restored, again);
    EXPECT_EQ(restored.searchText, "Stels");
    EXPECT_EQ(restored.statusFilter, "unpaid");
    EXPECT_FALSE(restored.ascending);
    EXPECT_EQ(restored.dateFrom, today) << "a new start shows today";
    // Goes back to the first store, as when the section is reopened in the same run. The date set
    // earlier returns, and the opening status "issued" survives the restore although "unpaid" is
    // stored.
    RepairsListScreenState sameRun = openingRepairsListState(clock, "issued", store);
    restoreRepairListPreferences(sameRun, store);
    EXPECT_EQ(sameRun.dateFrom, "01.03.2026");
    EXPECT_EQ(sameRun.statusFilter, "issued");
    // Writes the older key over the current one, so the next restore has to translate it; left as
    // it is, "due" would not match the key that the column taps use.
    store.saveUserViewPreferences({{"repair.sort.key", "due"}});
    restoreRepairListPreferences(sameRun, store);
    EXPECT_EQ(sameRun.sortKey, "accepted");
}

}  // namespace
}  // namespace nurv::testing
