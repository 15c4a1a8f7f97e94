/*
 * Checks the rules under the rentals list from grouping records to restoring the screen. Records
 * are joined into groups by a key, and the groups are then filtered, sorted and summed up; most
 * tests reduce the result to the ids of the primary records and compare those. Others follow the
 * screen state through sorting, quick filters and stored values, and one of them goes through a
 * real database in a temporary directory. The grouping cache depends on the identity of the list
 * it was given, so there the tests care which shared list is passed, not only what it holds.
 */
#include "rentals/screens/list/rental_list_rules.h"
#include "local_time.h"
#include "rentals/screens/list/rentals_screen_state.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include "core/database/main_database.h"
#include "support/data_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace nurv {
namespace {

using testing::localAt;

// Client, phone and bike all depend on the id, so two records share nothing by accident. A test
// that wants a match has to set it. The phone keeps its length only while 10 + id has two digits.
RentalRecord record(std::int64_t id, const std::string& start, const std::string& end) {
    RentalRecord r;
    r.id = id;
    r.client_name = "Клиент " + std::to_string(id);
    r.client_phone = "+7 916 000-00-" + std::to_string(10 + id);
    r.inventory_id = id;
    r.inventory_name = "Велосипед " + std::to_string(id);
    r.point_name = "Центр";
    r.start_time = start;
    r.end_time = end;
    return r;
}

// Reduces groups to one id each, in order, so a single comparison checks both what is present and
// how it is sorted.
std::vector<std::int64_t> primaryIds(const std::vector<RentalGroup>& groups) {
    std::vector<std::int64_t> ids;
    for (const RentalGroup& g : groups) ids.push_back(primaryRentalRecord(g).id);
    return ids;
}

TEST(RentalGrouping, KeysOrderAndCacheByListIdentity) {
    RentalRecord a = record(1, "2026-05-01T10:00:00", "2026-05-01T12:00:00");
    // The spaces are trimmed before comparison, so this record and the next one land in the same
    // group.
    a.group_id = " g-1 ";
    RentalRecord b = record(2, "2026-05-03T10:00:00", "2026-05-03T12:00:00");
    b.group_id = "g-1";
    // Same client by the last ten digits, same point, times and tariff: one legacy rental.
    RentalRecord c = record(3, "2026-05-02T09:00:00", "2026-05-02T11:00:00");
    c.client_phone = "8 (916) 555-44-33";
    RentalRecord d = c;
    d.id = 4;
    d.client_phone = "+7 916 555 44 33";
    // The point's name is compared without regard to case and outer spaces, otherwise this copy
    // would become a second rental.
    d.point_name = " ЦЕНТР ";
    RentalRecord e = record(5, "2026-05-04T09:00:00", "");
    e.end_time.reset();  // no end and no close: a rental of its own
    RentalRecord f = e;
    f.id = 6;
    EXPECT_EQ(rentalGroupingKey(a), "group:g-1");
    EXPECT_EQ(rentalGroupingKey(c), rentalGroupingKey(d));
    EXPECT_EQ(rentalGroupingKey(e), "single:5");

    // Records of the same rental are deliberately not neighbours, so grouping has to go by key and
    // not by adjacency.
    auto list = std::make_shared<const RentalRecordList>(std::vector{a, c, b, d, e, f});
    RentalGroupingCache cache;
    const std::vector<RentalGroup>& groups = cache.groupsOf(list);
    // Newest first by the primary's planned end (the group's first record speaks for it).
    EXPECT_EQ(primaryIds(groups), (std::vector<std::int64_t>{5, 6, 3, 1}));
    // The group of records 1 and 2 stands last because its first record ends on 1 May, although
    // the second ends on 3 May. Rentals 5 and 6 have equal times and keep the order of the list.
    EXPECT_EQ(groups[3].records.size(), 2u);
    EXPECT_EQ(groups[3].records[1].id, 2);
    // The same shared list again: the cache answers from what it holds, and the count of runs
    // stays at 1.
    cache.groupsOf(list);
    EXPECT_EQ(cache.groupingRuns(), 1);
    cache.groupsOf(std::make_shared<const RentalRecordList>(*list));  // equal contents, another list
    EXPECT_EQ(cache.groupingRuns(), 2);
}

// A list that came from the grouped one by re-reading some rentals groups
// to exactly what a whole grouping gives, keeping the other groups; a list
// that does not match its change, or a change from another list, is grouped
// whole.
TEST(RentalGrouping, AChangedListRegroupsOnlyItsChangedRentals) {
    // Start and end are equal, so one time fixes the place in the order, and the group id makes
    // the key independent of client and phone.
    const auto item = [](std::int64_t id, const std::string& rental, const std::string& time) {
        RentalRecord r = record(id, time, time);
        r.group_id = rental;
        r.local_rental_item_id = "ri-" + std::to_string(id);
        return r;
    };
    // Equal times for r-2 and r-3: their order is the order of first records.
    const std::vector<RentalRecord> base = {
        item(1, "r-1", "2026-05-03T10:00:00"), item(2, "r-1", "2026-05-03T10:00:00"),
        item(3, "r-2", "2026-05-02T10:00:00"), item(4, "r-3", "2026-05-02T10:00:00"),
        item(5, "r-4", "2026-05-01T10:00:00"),
    };
    struct Case {
        const char* name;
        std::vector<RentalRecord> next;
        std::set<std::string, std::less<>> changed;
        // Whether the cache is expected to reuse groups, or to notice that list and change
        // disagree and start over.
        bool partial;
    };
    RentalRecord later = item(4, "r-3", "2026-05-05T10:00:00");
    // It carries the same time as r-2 and r-3. In its case it precedes both, so r-3 has the
    // earlier first record and must move ahead of r-2, even though no time changed.
    RentalRecord itemOfR3 = item(6, "r-3", "2026-05-02T10:00:00");
    // In the last case the change names r-1, but the record that vanished belongs to r-2. Trusting
    // the change would keep a group that no longer exists, so the cache must group the whole list.
    const std::vector<Case> cases = {
        {"a rental moved to the top", {later, base[0], base[1], base[2], base[4]}, {"r-3"}, true},
        {"an item added, first among equals", {base[0], base[1], itemOfR3, base[3], base[2], base[4]}, {"r-3"}, true},
        {"an item and a rental gone", {base[0], base[2], base[3], base[4]}, {"r-1"}, true},
        {"a new rental",
         {base[0], base[1], base[2], base[3], base[4], item(7, "r-9", "2026-04-01T10:00:00")},
         {"r-9"},
         true},
        {"a record the change does not name", {base[0], base[1], base[3], base[4]}, {"r-1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RentalGroupingCache cache;
        auto first = std::make_shared<const RentalRecordList>(base);
        // Copied, because the cache replaces its groups on the next call and a reference would
        // then show the new ones.
        const std::vector<RentalGroup> before = cache.groupsOf(first);
        EXPECT_FALSE(cache.keptGroups());
        auto next = std::make_shared<const RentalRecordList>(c.next);
        // Holds the address of the first list, which stays alive through this variable until the
        // end of the loop, so no other list can take that address.
        const RentalListChange change{first.get(), c.changed};
        const std::vector<RentalGroup>& groups = cache.groupsOf(next, &change);
        EXPECT_EQ(cache.partialRuns(), c.partial ? 1 : 0);
        // Partial runs are counted here too, so this is 2 in each case.
        EXPECT_EQ(cache.groupingRuns(), 2);
        // Grouping from scratch is the measure: reuse may save work but must not change a record
        // or the order.
        const std::vector<RentalGroup> whole = groupRentalRecords(c.next);
        ASSERT_EQ(groups.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(groups[i].records == whole[i].records) << i;
        // Each kept group names where it stood; the changed rentals' groups
        // are built again.
        ASSERT_EQ(cache.keptGroups().has_value(), c.partial);
        if (c.partial) {
            ASSERT_EQ(cache.keptGroups()->size(), groups.size());
            std::size_t kept = 0;
            for (std::size_t i = 0; i < groups.size(); ++i) {
                // Gives the position the group had before, or the largest size value when it was
                // built anew. That marker must be tested before it is used as an index.
                const std::size_t from = (*cache.keptGroups())[i];
                const bool changed = c.changed.count(*primaryRentalRecord(groups[i]).group_id) > 0;
                EXPECT_EQ(from == static_cast<std::size_t>(-1), changed) << i;
                if (from == static_cast<std::size_t>(-1)) continue;
                ++kept;
                ASSERT_LT(from, before.size());
                EXPECT_TRUE(groups[i].records == before[from].records) << i;
            }
            // The checks above would also pass if nothing were kept. Comparing with the number of
            // untouched groups proves that each of them was reused.
            const auto unchanged = std::count_if(before.begin(), before.end(), [&](const RentalGroup& g) {
                return c.changed.count(*primaryRentalRecord(g).group_id) == 0;
            });
            EXPECT_EQ(kept, static_cast<std::size_t>(unchanged));
        }
        // The next change starts from this list.
        auto again = std::make_shared<const RentalRecordList>(c.next);
        // The cache now stands on the second list, so a change that starts from the first no
        // longer applies and must not be used, even though the contents are equal.
        const RentalListChange stale{first.get(), c.changed};
        cache.groupsOf(again, &stale);
        EXPECT_EQ(cache.partialRuns(), c.partial ? 1 : 0);  // from another list: whole
    }
}

// A status filter and the ids it should leave, in the order of the groups.
struct StatusCase {
    const char* filter;
    std::vector<std::int64_t> shown;
};

// The status chip speaks Russian: the words a record ends with are one
// closed rental, whatever the server wrote.
TEST(RentalStatusText, EveryKnownStatusWordInRussian) {
    // A fixed moment. The records below have no times set, so the text follows from the status
    // word.
    const Instant now = Instant::fromMillisSinceEpoch(1767225600000);
    // Case and outer spaces do not matter, as " Rented " and "FINISHED" show, and a blank status
    // gives a dash, so the chip is never empty.
    const std::pair<const char*, const char*> cases[] = {
        {"active", "активен"},  {" Rented ", "активен"}, {"closed", "закрыт"},     {"completed", "закрыт"},
        {"returned", "закрыт"}, {"FINISHED", "закрыт"},  {"cancelled", "отменен"}, {"", "-"},
    };
    for (const auto& [status, text] : cases) {
        RentalRecord record;
        record.status = status;
        EXPECT_EQ(rentalStatusText(record, now), text) << status;
    }
}

TEST(RentalFilters, StatusDatesAndSearch) {
    testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    RentalRecord running = record(1, "2026-05-10T10:00:00", "2026-05-10T18:00:00");
    // Ended on 9 May, before the clock's noon of 10 May, and not closed, so it is late and also
    // active. Its partial payment makes it count as unpaid too.
    RentalRecord late = record(2, "2026-05-09T10:00:00", "2026-05-09T11:00:00");
    late.payment_status = "partial";
    RentalRecord closed = record(3, "2026-05-08T10:00:00", "2026-05-08T11:00:00");
    closed.status = "closed";
    closed.closed_at = "2026-05-08T11:05:00";
    closed.client_name = "Жуковский";
    // Closed and unpaid, then annulled. It appears under closed and under annulled but not under
    // unpaid: an annulled rental owes nothing.
    RentalRecord annulled = record(4, "2026-05-07T10:00:00", "2026-05-07T11:00:00");
    annulled.status = "closed";
    annulled.closed_at = "2026-05-07T11:00:00";
    annulled.payment_status = "unpaid";
    annulled.annulment = Json{{"status", "annulled"}};
    std::vector<RentalGroup> groups;
    for (const RentalRecord& r : {running, late, closed, annulled}) groups.push_back({{r}});
    RentalCashIndex cash;
    const StatusCase cases[] = {{"", {1, 2, 3, 4}},     {"rental_active", {1, 2}}, {"rental_late", {2}},
                                {"rental_unpaid", {2}}, {"rental_closed", {3, 4}}, {"rental_annulled", {4}}};
    for (const StatusCase& c : cases) {
        EXPECT_EQ(primaryIds(filterRentalGroups(groups, {"", "", "", c.filter}, cash, clock)), c.shown) << c.filter;
    }
    // Dates are inclusive and each bound is optional.
    EXPECT_EQ(primaryIds(filterRentalGroups(groups, {"", "08.05.2026", "09.05.2026", ""}, cash, clock)),
              (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(primaryIds(filterRentalGroups(groups, {"", "", "07.05.2026", ""}, cash, clock)),
              (std::vector<std::int64_t>{4}));
    RentalRecord undated = record(9, "", "");
    undated.start_time.reset();
    undated.end_time.reset();
    // A group without a readable date is outside any bound, shown without one.
    const std::vector<RentalGroup> undatedOnly{{{undated}}};
    // One bound is enough to hide the undated group, since without a date it cannot be shown to
    // lie inside.
    EXPECT_TRUE(filterRentalGroups(undatedOnly, {"", "01.05.2026", "", ""}, cash, clock).empty());
    EXPECT_EQ(primaryIds(filterRentalGroups(undatedOnly, {"", "", "", ""}, cash, clock)),
              (std::vector<std::int64_t>{9}));
    // The search is in small letters and the name starts with a capital, so Cyrillic letters have
    // to be compared without case.
    EXPECT_EQ(primaryIds(filterRentalGroups(groups, {"жуковский", "", "", ""}, cash, clock)),
              (std::vector<std::int64_t>{3}));
}

TEST(RentalSort, KeysDirectionsAndTies) {
    RentalRecord a = record(1, "2026-05-01T10:00:00", "2026-05-01T12:00:00");
    a.price = Money::fromRoubles(300);
    a.client_name = "борисов";
    RentalRecord b = record(2, "2026-05-02T10:00:00", "2026-05-02T12:00:00");
    b.price = Money::fromRoubles(100);
    b.client_name = "Алексеев";
    RentalRecord c = record(3, "2026-05-03T10:00:00", "2026-05-03T12:00:00");
    c.price = Money::fromRoubles(300);
    c.client_name = "Алексеев";
    std::vector<RentalGroup> groups = {{{a}}, {{b}}, {{c}}};
    RentalCashIndex cash;
    const Instant now = localAt(2026, 5, 1, 9, 0);
    // Descending by start, so the newest comes first. This order is also the input of the next
    // sort.
    sortRentalGroups(groups, "start", false, cash, now);
    EXPECT_EQ(primaryIds(groups), (std::vector<std::int64_t>{3, 2, 1}));
    // Equal sums keep the earliest start first in both directions.
    sortRentalGroups(groups, "sum", false, cash, now);
    // Rentals 1 and 3 both cost 300. They came in as 3 before 1, so merely keeping the earlier
    // order would fail: the tie is settled by the start.
    EXPECT_EQ(primaryIds(groups), (std::vector<std::int64_t>{1, 3, 2}));
    sortRentalGroups(groups, "client", true, cash, now);
    // Both clients named alike stand together with the earlier start first, though the previous
    // sort left them as 3 before 2.
    EXPECT_EQ(primaryIds(groups), (std::vector<std::int64_t>{2, 3, 1}));

    // A new state sorts by start in descending order, so choosing that column again turns it to
    // ascending.
    RentalsScreenState state;
    sortRentalListBy(state, "start");
    EXPECT_TRUE(state.ascending);  // the same column reverses
    sortRentalListBy(state, "client");
    EXPECT_EQ(state.sortKey, "client");
    EXPECT_TRUE(state.ascending);
    // A newly chosen column brings its own direction: the client starts ascending, the finish
    // descending.
    sortRentalListBy(state, "finish");
    EXPECT_FALSE(state.ascending);
}

TEST(RentalSummary, Lines) {
    RentalRecord open = record(1, "2026-05-01T10:00:00", "2026-05-01T12:00:00");
    RentalRecord done = open;
    done.id = 2;
    // The closing time alone ends the rental; the status is the same as in the open copy.
    done.closed_at = "2026-05-01T12:00:00";
    const std::vector<RentalGroup> groups = {{{open}}, {{done}}};
    // The first number is the total and the last the number shown. With no rentals at all the line
    // reports busy bikes; with all shown it gives the total, and with fewer "shown of total". The
    // active count comes from the groups, so hiding them does not change it.
    EXPECT_EQ(rentalListSummary(0, 3, {}, 0), "активно 0 · занято 3");
    EXPECT_EQ(rentalListSummary(2, 3, groups, 2), "всего 2 · активно 1");
    EXPECT_EQ(rentalListSummary(2, 0, groups, 0), "0 из 2 · активно 1");
}

TEST(SelectedBikeOverlaps, CountsOnlyOverlappingRecordsOfTheSameBike) {
    RentalRecord selected = record(1, "2026-05-01T10:00:00", "2026-05-01T12:00:00");
    RentalRecord overlapping = record(2, "2026-05-01T11:00:00", "2026-05-01T13:00:00");
    overlapping.inventory_id = 1;
    RentalRecord earlier = record(3, "2026-04-20T10:00:00", "2026-04-20T12:00:00");
    earlier.inventory_id = 1;  // the same bike, another day: no conflict
    // Starts at the very minute the selected rental ends. The end is not part of the period, so
    // handing a bike straight over is no conflict.
    RentalRecord touching = record(4, "2026-05-01T12:00:00", "2026-05-01T13:00:00");
    touching.inventory_id = 1;
    // Has no bike id, so the name decides, without regard to case and spaces. It overlaps from
    // 10:00 to 10:30.
    RentalRecord byName = record(5, "2026-05-01T09:00:00", "2026-05-01T10:30:00");
    byName.inventory_id.reset();
    byName.inventory_name = " велосипед 1 ";
    RentalRecord otherBike = record(6, "2026-05-01T10:00:00", "2026-05-01T12:00:00");
    const std::vector<RentalRecord> all = {selected, overlapping, earlier, touching, byName, otherBike};
    // The list contains the selected record itself, which must not count against itself; the two
    // found are records 2 and 5.
    EXPECT_EQ(countBikeRentalOverlaps(selected, all), 2);
    EXPECT_EQ(selectedBikeOverlapNotice(2), "Найдено пересечений по велосипеду: 2.");
    EXPECT_EQ(countBikeRentalOverlaps(selected, {selected, earlier}), 0);
    EXPECT_EQ(selectedBikeOverlapNotice(0), "Пересечений по выбранному велосипеду не найдено.");
}

// What is stored and how the section was opened, followed by the state expected after loading. The
// flag stands for a request from elsewhere that has already set the status.
struct RestoreCase {
    StoredRentalListValues stored;
    std::string initialStatus;
    bool outsideRequest;
    double zoom;
    std::string sortKey;
    bool ascending;
    std::string status;
    std::string search;
};

TEST(RentalListRestore, StoredValuesAsTheSectionOpens) {
    // The zoom is held between 0.55 and 2.5, and unreadable text gives 1. The stored key "busy"
    // opens as "status". A status given at the opening beats the stored one while the stored
    // search still applies, and an outside request keeps both its status and the text already
    // typed.
    const RestoreCase cases[] = {
        {{{"rental.schedule.zoom", "3"}}, "", false, 2.5, "start", false, "", ""},
        {{{"rental.schedule.zoom", "0.5"}}, "", false, 0.55, "start", false, "", ""},
        {{{"rental.schedule.zoom", "крупно"}}, "", false, 1.0, "start", false, "", ""},
        {{{"rental.sort.key", "busy"}, {"rental.sort.asc", "FALSE"}}, "", false, 1.0, "status", true, "", ""},
        {{{"rental.sort.asc", "false"}}, "", false, 1.0, "start", false, "", ""},
        {{{"rental.status", "rental_closed"}, {"rental.search", "Иван"}},
         "rental_late",
         false,
         1.0,
         "start",
         false,
         "rental_late",
         "Иван"},
        {{{"rental.status", "rental_closed"}, {"rental.search", "Иван"}},
         "",
         true,
         1.0,
         "start",
         false,
         "rental_active",
         ""},
        {{}, "", false, 1.0, "start", false, "", ""},
    };
    for (const RestoreCase& c : cases) {
        RentalsScreenState state;
        state.initialStatus = c.initialStatus;
        // The opening status is put in both fields, so that loading can tell a status that was
        // asked for from one it may replace.
        state.statusFilter = c.initialStatus;
        if (c.outsideRequest) {
            state.activeRequestApplied = true;
            state.statusFilter = "rental_active";
        }
        // Shows who wins over text typed early: loading replaces it, even with nothing stored,
        // except after an outside request.
        state.searchText = "typed before the load";
        applyStoredRentalListValues(state, c.stored);
        // The first stored value names the case in a failure. The check for empty is needed
        // because an empty map has no first element to read.
        const std::string label = c.stored.empty() ? "nothing" : c.stored.begin()->second;
        EXPECT_DOUBLE_EQ(state.zoom, c.zoom) << label;
        EXPECT_EQ(state.sortKey, c.sortKey) << label;
        EXPECT_EQ(state.ascending, c.ascending) << label;
        EXPECT_EQ(state.statusFilter, c.status) << label;
        if (!c.outsideRequest) {
            EXPECT_EQ(state.searchText, c.search) << label;
            EXPECT_EQ(state.appliedSearch, c.search) << label;
        } else {
            EXPECT_EQ(state.searchText, "typed before the load");
        }
    }
}

TEST(RentalQuickFilters, PairsLeaveTheSameStateAndClearTheSearch) {
    const Instant now = localAt(2026, 5, 10, 12, 0);
    // Starts from a state where every filter is set, so a button that forgot to clear one would
    // leave a visible trace. The tuple holds copies and may outlive the local state.
    const auto after = [&](RentalQuickFilter button) {
        RentalsScreenState s;
        s.searchText = s.appliedSearch = "x";
        s.dateFrom = s.dateTo = "01.05.2026";
        s.statusFilter = "rental_late";
        applyQuickStatusFilter(s, button, now);
        EXPECT_EQ(s.appliedSearch, "");
        return std::tuple(s.statusFilter, s.dateFrom, s.dateTo);
    };
    // Comparing two buttons with each other fixes that they agree, and the comparisons below fix
    // what the result is.
    EXPECT_EQ(after(RentalQuickFilter::all), after(RentalQuickFilter::reset));
    EXPECT_EQ(after(RentalQuickFilter::closed), after(RentalQuickFilter::history));
    EXPECT_EQ(after(RentalQuickFilter::all), std::tuple(std::string(), std::string(), std::string()));
    EXPECT_EQ(after(RentalQuickFilter::today),
              std::tuple(std::string(), std::string("10.05.2026"), std::string("10.05.2026")));
    EXPECT_EQ(std::get<0>(after(RentalQuickFilter::unpaid)), "rental_unpaid");
    // "Сегодня" and "Сброс фильтров" also clear what was typed.
    RentalsScreenState typed;
    // Set directly, so the text is typed but not yet applied; the button has to clear that stage
    // as well.
    typed.searchText = "ив";
    typed.statusFilter = "rental_late";
    showTodayRentals(typed, now);
    EXPECT_EQ(std::tuple(typed.searchText, typed.statusFilter, typed.dateFrom, typed.dateTo),
              std::tuple(std::string(), std::string(), std::string("10.05.2026"), std::string("10.05.2026")));
    // Goes through the setter to have an applied search too, which gives the reset below both
    // fields to clear.
    setRentalSearch(typed, "ив");
    EXPECT_EQ(typed.appliedSearch, "ив");
    resetRentalFilters(typed);
    EXPECT_EQ(std::tuple(typed.searchText, typed.appliedSearch, typed.dateFrom, typed.dateTo),
              std::tuple(std::string(), std::string(), std::string(), std::string()));
}

// Gives each test a database of its own. It is optional because it needs a location that is not
// known until set-up has run.
class RentalListStoreTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        // The base goes first, since it prepares the directory the location is built in; the
        // database is opened last from that location.
        TempDirTest::SetUp();
        location = testing::dataLocationIn(tempDir());
        database.emplace(location);
    }
    AppDataLocation location;
    std::optional<MainDatabase> database;
};

TEST_F(RentalListStoreTest, StoredStateComesBackForTheSameUserOnly) {
    testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    {
        // Lives only in this block, so whatever the second store reads must have come through the
        // database and not from memory.
        UiPreferenceStore store(*database);
        RentalsScreenState state = openingRentalsScreenState(clock, "", store);
        EXPECT_EQ(state.dateFrom, "10.05.2026");  // nothing stored: today
        // More digits than are kept: the zoom comes back as 1.23.
        state.zoom = 1.234;
        state.sortKey = "sum";
        state.ascending = true;
        storeRentalListState(state, store);  // nobody signed in: nothing stored, no error
        store.bindPreferenceUser(std::string("7"));
        state.statusFilter = "rental_unpaid";
        // Changed before storing on purpose, to show below that the dates are not among the stored
        // values.
        state.dateFrom = "01.05.2026";
        storeRentalListState(state, store);
    }
    UiPreferenceStore fresh(*database);
    // The values of user 7 are already in the database, but a store without a user must not reveal
    // them.
    EXPECT_TRUE(loadStoredRentalListValues(fresh).empty());
    fresh.bindPreferenceUser(std::string("7"));
    RentalsScreenState opened = openingRentalsScreenState(clock, "", fresh);
    // The same two steps as on the screen: the opening state first, then the stored values over
    // it. The other order would lose them.
    applyStoredRentalListValues(opened, loadStoredRentalListValues(fresh));
    EXPECT_EQ(opened.statusFilter, "rental_unpaid");
    EXPECT_EQ(opened.sortKey, "sum");
    EXPECT_TRUE(opened.ascending);
    EXPECT_DOUBLE_EQ(opened.zoom, 1.23);
    EXPECT_EQ(opened.dateFrom, "10.05.2026");  // the dates lived in the other run's memory only
}

TEST(RentalBoardDay, CurrentOnlyOnTheSameCalendarDay) {
    RentalsScreenState state;
    state.boardDay = localAt(2026, 5, 10, 0, 0);
    // The last minute of the day still belongs to the board's day, and one minute later, at
    // midnight, it does not. The calendar date decides, not the hours passed.
    state.now = localAt(2026, 5, 10, 23, 59);
    EXPECT_TRUE(boardDayIsCurrent(state));
    state.now = localAt(2026, 5, 11, 0, 0);
    EXPECT_FALSE(boardDayIsCurrent(state));
}

}  // namespace
}  // namespace nurv
