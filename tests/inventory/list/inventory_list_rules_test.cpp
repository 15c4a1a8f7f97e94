/*
 * Runs the list's rules without a window: which rows a filter keeps and in what order, the texts
 * of a row and of the counter line, the entries of a row's menu, and the rental and client a row
 * leads to. Small builders make units and rentals that meet through a text reference such as
 * "bike-1". Many tests walk a table of inputs and expected results and name the failing input in
 * the message. The status label table outlives a test, so the one test that fills it uses a
 * fixture that empties it again.
 */
#include "inventory/screens/list/inventory_list_rules.h"

#include "core/search/search_query_matcher.h"
#include "support/fake_clock.h"
#include "ui/status_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace nurv {
namespace {

// Leaves the category, size, partner and local state at the record's defaults, so a test sets just
// the fields its rule reads. A number of nullopt makes a unit the number search must skip.
InventoryItemRecord listUnit(std::int64_t id, const std::string& name, std::optional<std::int64_t> number,
                             const std::string& status = "free") {
    InventoryItemRecord unit;
    unit.id = id;
    unit.name = name;
    unit.inventory_number = number;
    unit.status = status;
    // The latest-rental rule joins on this reference: unit 1 gets "bike-1", the same text that
    // `bikeRental` puts into a rental's `local_inventory_id`.
    unit.local_ref = "bike-" + std::to_string(id);
    return unit;
}

// Keeps the order of the rows, so comparing its result checks the ranking as well as the
// selection.
std::vector<std::string> listNames(const std::vector<InventoryItemRecord>& rows) {
    std::vector<std::string> names;
    for (const InventoryItemRecord& row : rows) names.push_back(row.name);
    return names;
}

// The units of the number search: listed out of order, one without a number
// and one numbered 0.
std::vector<InventoryItemRecord> numberedUnits() {
    // The order is part of the data: 142 stands before 42, and 4201 before 420, so a filter that
    // left the rows as they came would fail. "Stels 42" carries the number 9 and shows that digits
    // in a name do not answer a numeric query.
    return {
        listUnit(1, "n142", 142), listUnit(2, "n7", 7),   listUnit(3, "n4201", 4201), listUnit(4, "none", std::nullopt),
        listUnit(5, "n420", 420), listUnit(6, "n42", 42), listUnit(7, "zero", 0),     listUnit(8, "Stels 42", 9)};
}

TEST(InventoryListRulesTest, ANumericSearchRanksExactThenPrefixThenContainedAndSkipsUnnumberedUnits) {
    struct Case {
        std::string query;
        std::vector<std::string> names;
    };
    // For "42" the ranks are 42 (exact), then 420 and 4201 (prefix), then 142 (contained). Within
    // the prefix rank 420 comes first although 4201 is listed earlier. Blanks around the query do
    // not count. A leading zero narrows the search: "042" is the three-digit form of 42 and occurs
    // in none of the other numbers.
    const std::vector<Case> cases = {
        {"42", {"n42", "n420", "n4201", "n142"}},
        {" 42 ", {"n42", "n420", "n4201", "n142"}},
        {"042", {"n42"}},
        {"7", {"n7"}},
        {"007", {"n7"}},
    };
    for (const Case& c : cases) {
        InventoryListFilters filters;
        filters.searchText = c.query;
        EXPECT_EQ(listNames(filterInventoryRows(numberedUnits(), filters)), c.names) << c.query;
    }
}

// The filter prepares a numeric query once and matches the number texts
// directly; it keeps exactly the units the list search keeps.
TEST(InventoryListRulesTest, TheNumericFilterKeepsWhatTheListSearchKeeps) {
    // Going up to 1300 covers numbers of one to four digits, so both the padded texts (8 as "008")
    // and the numbers already longer than the padding are compared. The last unit has no number
    // and must stay out of both sets.
    std::vector<InventoryItemRecord> units;
    for (std::int64_t n = 1; n <= 1300; ++n) units.push_back(listUnit(n, "n" + std::to_string(n), n));
    units.push_back(listUnit(2000, "none", std::nullopt));
    // "0042" has one zero more than the three-digit form of 42, and "7777" is above the highest
    // number, so the two ways must also agree on queries at the edge of the range.
    for (const std::string query : {"1", "42", "042", "0042", "8", "812", "89", "1300", "7777"}) {
        // Sets compare membership alone. The numeric filter reorders rows by rank while this loop
        // follows the list, so a comparison of sequences would fail on order.
        std::set<std::int64_t> expected;
        for (const InventoryItemRecord& unit : units)
            if (unit.inventory_number && matchesSearchQuery(query, inventorySearchFields(unit, query)))
                expected.insert(unit.id);
        InventoryListFilters filters;
        filters.searchText = query;
        std::set<std::int64_t> shown;
        for (const InventoryItemRecord& unit : filterInventoryRows(units, filters)) shown.insert(unit.id);
        EXPECT_EQ(shown, expected) << query;
    }
}

TEST(InventoryListRulesTest, ARankFollowsThePlainAndThePaddedNumber) {
    struct Case {
        std::optional<std::int64_t> number;
        std::string query;
        int rank;
    };
    // Lower is better: 0 is an exact match, 1 a prefix, 2 contained, 3 no match. "04" is rank 1
    // for 42 because it begins the padded "042", not the plain "42". Zero and negative numbers
    // count as no number, so 0 against "0" gives 3. An empty query, or one with any letter in it,
    // gives 3 as well.
    const std::vector<Case> cases = {
        {42, "42", 0}, {42, "042", 0}, {420, "42", 1},          {42, "04", 1}, {142, "42", 2},
        {142, "1", 1}, {7, "42", 3},   {std::nullopt, "42", 3}, {0, "0", 3},   {-5, "5", 3},
        {42, "", 3},   {42, "4a", 3},  {42, "Stels", 3},
    };
    // The number goes through a unit so that the function gets it in the record's own field type.
    // The -1 appears in the failure message only, standing for a missing number.
    for (const Case& c : cases)
        EXPECT_EQ(inventoryNumberMatchRank(listUnit(1, "x", c.number).inventory_number, c.query), c.rank)
            << c.query << " against " << c.number.value_or(-1);
}

TEST(InventoryListRulesTest, ASearchWithLettersLooksAtNamesOnlyAndKeepsTheListOrder) {
    InventoryListFilters filters;
    // The lower-case query finds "Stels 42", so case does not matter.
    filters.searchText = "stels";
    EXPECT_EQ(listNames(filterInventoryRows(numberedUnits(), filters)), std::vector<std::string>{"Stels 42"});
    // An empty query filters nothing, not even the unit without a number or the one numbered 0,
    // which a numeric query would drop.
    filters.searchText = "";
    EXPECT_EQ(filterInventoryRows(numberedUnits(), filters).size(), numberedUnits().size());
    EXPECT_EQ(listNames(filterInventoryRows(numberedUnits(), filters)).front(), "n142") << "the workspace's order";
}

TEST(InventoryListRulesTest, TheStatusFilterPendingShowsEveryUnitWithALocalState) {
    // The second unit gets a pending local state on top of its status "rented", while the fourth
    // has "pending" as the status itself. The two reach the queue filter by different ways.
    std::vector<InventoryItemRecord> units = {listUnit(1, "free", 1), listUnit(2, "rented queued", 2, "rented"),
                                              listUnit(3, "written", 3, "written_off"),
                                              listUnit(4, "pending word", 4, "pending")};
    units[1].local_state = "pending";
    struct Case {
        std::string status;
        std::vector<std::string> names;
    };
    // "rented queued" appears under both "pending" and "rented": a local state adds the unit to
    // the queue filter without taking it out of its status. An empty filter keeps all four.
    const std::vector<Case> cases = {
        {"pending", {"rented queued", "pending word"}},
        {"rented", {"rented queued"}},
        {"written_off", {"written"}},
        {"free", {"free"}},
        {"", {"free", "rented queued", "written", "pending word"}},
    };
    for (const Case& c : cases) {
        InventoryListFilters filters;
        filters.statusFilter = c.status;
        EXPECT_EQ(listNames(filterInventoryRows(units, filters)), c.names) << c.status;
    }
}

TEST(InventoryListRulesTest, AStoredCategoryNoUnitHasShowsEveryUnitAndNoOption) {
    // The second category is written with blanks around it and in lower case, and the first and
    // third are equal, which exercises trimming, sorting and the removal of duplicates together.
    std::vector<InventoryItemRecord> units = {listUnit(1, "a", 1), listUnit(2, "b", 2), listUnit(3, "c", 3)};
    units[0].category_name = "Шоссейные";
    units[1].category_name = " горные ";
    units[2].category_name = "Шоссейные";
    // "горные" comes first because the sort ignores case. A plain comparison of the bytes would
    // put the capital "Ш" ahead of the small "г".
    EXPECT_EQ(inventoryCategoryOptions(units), (std::vector<std::string>{"горные", "Шоссейные"}));
    InventoryListFilters filters;
    // No unit has this category. The filter falls back to the empty one instead of leaving the
    // person with a blank list, and the stored text itself is not changed.
    filters.categoryFilter = "Фэтбайки";
    EXPECT_EQ(filterInventoryRows(units, filters).size(), 3u);
    EXPECT_EQ(effectiveInventoryCategoryFilter(units, filters.categoryFilter), "");
    filters.categoryFilter = "Шоссейные";
    EXPECT_EQ(listNames(filterInventoryRows(units, filters)), (std::vector<std::string>{"a", "c"}));
}

TEST(InventoryListRulesTest, TheCounterLineReadsTheWorkspacesCountersOrTheShownRows) {
    std::vector<InventoryItemRecord> units;
    // Units 1 to 9 are free and 10 to 12 are rented, which agrees with the counters 12, 9 and 3
    // passed below.
    for (int i = 1; i <= 12; ++i) units.push_back(listUnit(i, "u" + std::to_string(i), i, i <= 9 ? "free" : "rented"));
    InventoryListFilters filters;
    // As many rows shown as there are units selects the long form, with the total, free and taken
    // counts.
    EXPECT_EQ(inventoryCounterLine(filterInventoryRows(units, filters).size(), units.size(), 12, 9, 3),
              "всего 12 · свободно 9 · занято 3");
    filters.searchText = "2";  // 2 and 12
    const std::size_t shown = filterInventoryRows(units, filters).size();
    EXPECT_EQ(shown, 2u);
    // Fewer rows than units selects the short form. The free count stays the workspace's 9 and is
    // not counted from the two shown rows, of which only number 2 is free.
    EXPECT_EQ(inventoryCounterLine(shown, units.size(), 12, 9, 3), "строк 2 из 12 · свободно 9");
}

TEST(InventoryListRulesTest, TheRowsHeightPartIsLeftOutWithoutASize) {
    struct Case {
        std::string name;
        std::string size;
        std::string category;
        std::string height;
        std::string subtitle;
    };
    // An empty size field does not by itself mean that there is no height: the first two rows
    // still get a range with the digits in their names. "Cruiser" without a size has nothing to go
    // by, so its range is "-" and the subtitle ends after the category instead of reading "рост
    // -".
    const std::vector<Case> cases = {
        {"Trail 29 19", "", "Горные", "180-195 см", "Горные · рост 180-195 см"},
        {"City 20", "", "Детский", "100-135 см", "Детский · рост 100-135 см"},
        {"Cruiser", "M", "Городские", "170-185 см", "Городские · M · рост 170-185 см"},
        {"Cruiser", "", "Городские", "-", "Городские"},
    };
    for (const Case& c : cases) {
        InventoryItemRecord unit = listUnit(1, c.name, 1);
        unit.size = c.size;
        unit.category_name = c.category;
        // No rentals are passed, so the row falls back to the text for a bike that was never out,
        // with an empty duration.
        const InventoryRowTexts texts = inventoryRowTexts(unit, {});
        EXPECT_EQ(texts.heightRange, c.height) << c.name;
        EXPECT_EQ(texts.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(texts.lastClient, "Ещё не катался");
        EXPECT_EQ(texts.lastDuration, "");
    }
}

TEST(InventoryListRulesTest, OwnershipAndTheDayMinimumFollowThePartner) {
    struct Case {
        std::optional<std::string> partnerId;
        std::string partnerName;
        std::string category;
        std::string label;
        std::string detail;
    };
    const std::string ic = "ic_0123456789abcdef0123456789abcdef";
    // The partner's id decides, not the name: a missing or blank id means an own bike even with
    // "Вело+" filled in. With an id, a blank name gives the general label and a filled one is
    // trimmed. The "от 24 ч" part needs a partner and also depends on the category, as the third
    // and last rows show.
    const std::vector<Case> cases = {
        {std::nullopt, "", "adult", "Свой велосипед", "L · Свой велосипед"},
        {"  ", "Вело+", "adult", "Свой велосипед", "L · Свой велосипед"},
        {"p-1", " ", "adult", "Партнёрская техника", "L · Партнёрская техника · от 24 ч"},
        {"p-1", " Вело+ ", "adult", "Партнёр: Вело+", "L · Партнёр: Вело+ · от 24 ч"},
        {"p-1", "", ic, "Партнёрская техника", "L · Партнёрская техника"},
    };
    for (const Case& c : cases) {
        InventoryItemRecord unit = listUnit(1, "Bike", 1);
        unit.size = "L";
        unit.partner_id = c.partnerId;
        unit.partner_name = c.partnerName;
        unit.category = c.category;
        EXPECT_EQ(bikeOwnershipLabel(unit), c.label) << c.partnerName;
        EXPECT_EQ(inventoryRowTexts(unit, {}).nameDetail, c.detail) << c.partnerName;
    }
}

TEST(InventoryListRulesTest, TheLastRentalsDurationReadsDaysOrHalfHours) {
    struct Case {
        std::int64_t days, hours, halves;
        std::string text;
    };
    // From two days on the days alone are read, so 3 days, 5 hours and a half give "3 дн.". Up to
    // one day the hours are read and each half counts 0,5: 2 hours and 2 halves give "3 ч.", 3
    // hours and 1 half give "3,5 ч.". One day without hours gives an empty text.
    const std::vector<Case> cases = {
        {1, 3, 1, "3,5 ч."}, {2, 0, 0, "2 дн."}, {1, 0, 0, ""},      {1, 1, 0, "1 ч."},
        {0, 0, 1, "0,5 ч."}, {1, 2, 2, "3 ч."},  {3, 5, 1, "3 дн."},
    };
    for (const Case& c : cases) {
        RentalRecord rental;
        rental.days = c.days;
        rental.hours = c.hours;
        rental.half_hours = c.halves;
        EXPECT_EQ(lastRentalDurationText(rental), c.text) << c.days << "/" << c.hours << "/" << c.halves;
    }
}

TEST(InventoryListRulesTest, TheStatusLabelNamesTheClassOrACyrillicWord) {
    struct Case {
        std::string status;
        std::string localState;
        std::string label;
    };
    // An unknown Latin word such as "lost" reads "Занят", while a Cyrillic word is shown as it
    // stands, trimmed. The last row shows that a pending local state does not change the label,
    // although it does put the unit under the queue filter.
    const std::vector<Case> cases = {
        {"pending", "", "Очередь"},  {"available", "", "Свободен"},   {"maintenance", "", "Занят"},
        {"repair", "", "В ремонте"}, {"sold", "", "Продан"},          {"written_off", "", "Списан"},
        {"rented", "", "В прокате"}, {"reserved", "", "Бронь"},       {" Потерян ", "", "Потерян"},
        {"lost", "", "Занят"},       {"free", "pending", "Свободен"},
    };
    for (const Case& c : cases) {
        InventoryItemRecord unit = listUnit(1, "x", 1, c.status);
        unit.local_state = c.localState;
        EXPECT_EQ(bikeStatusLabel(unit), c.label) << c.status;
    }
}

class InventoryStatusProfileTest : public ::testing::Test {
protected:
    // The table is set through a free function and stays set after the test. TearDown also runs
    // when an ASSERT leaves the test early, so later tests do not see the renamed labels.
    void TearDown() override { setStatusLabelTable({}); }
};

TEST_F(InventoryStatusProfileTest, AnActiveProfileOrdersAndRenamesTheStatusOptions) {
    std::vector<StatusOption> plain = inventoryStatusChangeOptions();
    // The size is asserted before `front` and `back`, which must not be called on an empty vector.
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain.front(), (StatusOption{"free", "Свободен"}));
    EXPECT_EQ(plain.back(), (StatusOption{"written_off", "Списан"}));
    const std::vector<StatusOption> filter = inventoryStatusFilterOptions();
    // Eight is the six statuses of the change list with "Все" in front and the queue at the end.
    // The filter also words its entries differently: "Свободные" for the units against "Свободен"
    // for one unit.
    ASSERT_EQ(filter.size(), 8u);
    EXPECT_EQ(filter.front(), (StatusOption{"", "Все"}));
    EXPECT_EQ(filter[1], (StatusOption{"free", "Свободные"}));
    EXPECT_EQ(filter.back(), (StatusOption{"pending", "Очередь"}));

    StatusLabelTable table;
    table.active = true;
    // Only two of the six keys are listed, and in the reverse of their usual order, so the test
    // sees both the reordering and what happens to keys the profile leaves out.
    table.domains["inventory"] = {{"repair", "На сервисе", {}}, {"free", "Готов", {}}};
    // The filter's "pending" entry takes its label from the key "queued" of the common domain, not
    // from a "pending" key of the inventory domain.
    table.domains["common"] = {{"queued", "Ждёт отправки", {}}};
    setStatusLabelTable(table);
    const std::vector<StatusOption> ordered = inventoryStatusChangeOptions();
    ASSERT_EQ(ordered.size(), 6u);
    EXPECT_EQ(ordered[0], (StatusOption{"repair", "На сервисе"}));
    EXPECT_EQ(ordered[1], (StatusOption{"free", "Готов"}));
    EXPECT_EQ(ordered[2], (StatusOption{"rented", "В прокате"})) << "unlisted keys follow in their own order";
    EXPECT_EQ(ordered[5], (StatusOption{"written_off", "Списан"}));
    EXPECT_EQ(inventoryStatusFilterOptions().back(), (StatusOption{"pending", "Ждёт отправки"}));
    // A profile orders and renames the options it is given but adds none: "repair" and "free"
    // stand in the table and still do not appear here.
    EXPECT_EQ(statusChoiceOptions("inventory", {{"odd", "odd"}}, {}), (std::vector<StatusOption>{{"odd", "odd"}}));
}

// Looks at the top entries and one level below them, where the "status:..." choices sit. An id
// that is not found gives a default action, so the tests recognise a missing entry by its empty
// id.
InventoryRowAction findAction(const std::vector<InventoryRowAction>& actions, const std::string& id) {
    for (const InventoryRowAction& action : actions) {
        if (action.id == id) return action;
        for (const InventoryRowAction& nested : action.nested)
            if (nested.id == id) return nested;
    }
    return {};
}

TEST(InventoryListRulesTest, TheRowMenuOffersWhatTheUnitAndTheUserAllow) {
    InventoryListAbilities admin;
    admin.canMoveBetweenPoints = true;
    admin.canTransferIdentity = true;
    // The target rule is a callback asked per unit. Here it accepts free units only, which is why
    // the rented unit's menu below lacks the identity transfer.
    admin.identityTransferTarget = [](const InventoryItemRecord& unit) { return unit.status == "free"; };
    const InventoryItemRecord free = listUnit(1, "free", 1);
    const InventoryItemRecord rented = listUnit(2, "rented", 2, "rented");

    const std::vector<InventoryRowAction> freeMenu = inventoryRowActions(free, admin);
    // Only the top entries are collected. The single status choices are nested under "status" and
    // are looked up through `findAction`.
    std::vector<std::string> ids;
    for (const InventoryRowAction& action : freeMenu) ids.push_back(action.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "open", "transfer", "transfer_identity", "delete", "status",
                                             "history", "refresh"}));
    EXPECT_TRUE(findAction(freeMenu, "delete").enabled);
    EXPECT_TRUE(findAction(freeMenu, "delete").destructive && findAction(freeMenu, "delete").dividerBefore);
    EXPECT_TRUE(findAction(freeMenu, "transfer").highlighted);
    // The unit's present status is marked with the check icon and switched off, while the other
    // choices stay available.
    EXPECT_EQ(findAction(freeMenu, "status:free").icon, "check");
    EXPECT_FALSE(findAction(freeMenu, "status:free").enabled) << "the current status is not offered again";
    EXPECT_TRUE(findAction(freeMenu, "status:written_off").enabled);
    EXPECT_EQ(findAction(freeMenu, "status:written_off").label, "Списан");

    const std::vector<InventoryRowAction> rentedMenu = inventoryRowActions(rented, admin);
    // Being rented blocks deleting and moving the unit. The identity transfer is treated
    // differently: its entry is left out, not greyed.
    EXPECT_FALSE(findAction(rentedMenu, "delete").enabled);
    EXPECT_FALSE(findAction(rentedMenu, "transfer").enabled);
    EXPECT_EQ(findAction(rentedMenu, "transfer_identity").id, "") << "only a transfer target is offered it";
    EXPECT_EQ(findAction(rentedMenu, "status:rented").icon, "check");

    // Default abilities grant neither kind of transfer, so both entries are missing even for a
    // free unit.
    InventoryListAbilities cashier;
    const std::vector<InventoryRowAction> cashierMenu = inventoryRowActions(free, cashier);
    EXPECT_EQ(findAction(cashierMenu, "transfer").id, "");
    EXPECT_EQ(findAction(cashierMenu, "transfer_identity").id, "");

    admin.busy = true;
    const std::vector<InventoryRowAction> busyMenu = inventoryRowActions(free, admin);
    // While an operation runs, entries that would change this unit are off, down to the nested
    // status choices. Adding, opening, the history and a refresh remain on.
    for (const char* id : {"new", "open", "history", "refresh"}) EXPECT_TRUE(findAction(busyMenu, id).enabled) << id;
    for (const char* id : {"transfer", "transfer_identity", "delete", "status", "status:repair"})
        EXPECT_FALSE(findAction(busyMenu, id).enabled) << id;
}

TEST(InventoryListRulesTest, ARowActionReachesItsHandlerAndAnUnknownOneNothing) {
    std::vector<std::string> calls;
    // The handlers for moving, transferring identity and history stay empty on purpose: their ids
    // must then do nothing instead of calling an empty `std::function`, which would throw.
    InventoryRowHandlers handlers;
    handlers.onAdd = [&] { calls.push_back("add"); };
    handlers.onOpen = [&](const InventoryItemRecord& unit) { calls.push_back("open " + unit.name); };
    handlers.onDelete = [&](const InventoryItemRecord& unit) { calls.push_back("delete " + unit.name); };
    handlers.onStatus = [&](const InventoryItemRecord& unit, const std::string& status) {
        calls.push_back("status " + unit.name + " " + status);
    };
    handlers.onRefresh = [&] { calls.push_back("refresh"); };
    const InventoryItemRecord unit = listUnit(1, "n1", 1);
    // A status id is split after the colon: "status:written_off" passes "written_off", and
    // "status:" still reaches the handler with an empty status. "statusfree" has no colon and
    // matches nothing. Of the ten ids six make a call.
    for (const char* id : {"new", "open", "delete", "status:written_off", "status:", "refresh", "transfer", "history",
                           "bogus", "statusfree"})
        handleInventoryRowAction(unit, std::string(id), handlers);
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "open n1", "delete n1", "status n1 written_off", "status n1 ",
                                               "refresh"}));
    // A nested id is judged by its prefix, so "status:repair" is offered as soon as there is a
    // status handler.
    EXPECT_TRUE(inventoryRowActionOffered("status:repair", handlers));
    EXPECT_FALSE(inventoryRowActionOffered("transfer", handlers)) << "no move operation: not offered";
    EXPECT_FALSE(inventoryRowActionOffered("history", handlers));
    EXPECT_FALSE(inventoryRowActionOffered("new", InventoryRowHandlers{}));
}

// Leaves `end_time` unset; a test that needs it sets it afterwards. The client's name carries the
// id, so a row's text shows which rental was chosen.
RentalRecord bikeRental(std::int64_t id, const std::string& bikeRef, std::optional<std::string> start,
                        std::optional<std::string> closed = std::nullopt) {
    RentalRecord rental;
    rental.id = id;
    rental.local_inventory_id = bikeRef;
    rental.start_time = std::move(start);
    rental.closed_at = std::move(closed);
    rental.client_name = "Клиент " + std::to_string(id);
    return rental;
}

TEST(InventoryListRulesTest, TheLatestRentalOfABikeGoesByItsNewestTime) {
    testing::FakeClock clock;
    const InventoryItemRecord bike = listUnit(1, "n1", 1);
    // Closed late beats started late; another bike's rental never counts.
    std::vector<RentalRecord> rentals = {bikeRental(1, "bike-1", "2025-12-20T10:00:00Z", "2025-12-30T10:00:00Z"),
                                         bikeRental(2, "bike-1", "2025-12-25T10:00:00Z"),
                                         bikeRental(3, "bike-9", "2025-12-31T10:00:00Z")};
    // Even with an end time, rental 2 stops at 25 December, before rental 1 was closed on the
    // 30th. Rental 3 is newer than both but belongs to "bike-9".
    rentals[1].end_time = "2025-12-25T12:00:00Z";
    // The result is asserted before it is dereferenced, since a bike without rentals yields an
    // empty one.
    ASSERT_TRUE(latestRentalOfBike(bike, rentals, clock));
    EXPECT_EQ(latestRentalOfBike(bike, rentals, clock)->id, 1);
    EXPECT_EQ(inventoryRowTexts(bike, rentals, clock).lastClient, "Клиент 1");
    // Rentals without any time count as now: the first of them wins.
    const std::vector<RentalRecord> undated = {bikeRental(4, "bike-1", std::nullopt),
                                               bikeRental(5, "bike-1", std::nullopt), rentals[0]};
    // Both undated rentals get the clock's time, which lies after the closing of the dated one, so
    // 4 and 5 tie and the earlier in the list is kept.
    EXPECT_EQ(latestRentalOfBike(bike, undated, clock)->id, 4);
    EXPECT_FALSE(latestRentalOfBike(bike, {rentals[2]}, clock));
}

TEST(InventoryListRulesTest, TheClientOfARentalIsFoundByIdThenByPhoneDigitsElseMadeUp) {
    ClientRecord plus;
    plus.id = 10;
    plus.last_name = "Плюс";
    plus.phone = "+7 (912) 345-67-89";
    ClientRecord eight;
    eight.id = 11;
    eight.last_name = "Восемь";
    // This number sits in the normalized field and the other client's in `phone`, so the search
    // has to read both.
    eight.phone_normalized = "8 912 345-67-80";
    ClientRecord bare;
    bare.id = 12;
    bare.last_name = "Безномера";
    struct Case {
        std::optional<std::int64_t> clientId;
        std::string phone;
        std::vector<ClientRecord> clients;
        std::int64_t foundId;  // 0: the rental's own made-up client
    };
    // Phones are compared by digits, and one must end with the other: "9123456789" ends
    // "79123456789", so the country prefix does not matter. An id that is not in the list (99)
    // falls through to the phone. "нет" has no digits and one client has no phone; an empty text
    // ends every number, so it must not count as a match.
    const std::vector<Case> cases = {
        {10, "", {bare, plus}, 10},
        {99, "912 345-67-89", {bare, plus, eight}, 10},
        {99, "912 345-67-80", {bare, plus, eight}, 11},
        {std::nullopt, "+7 912 345 67 89 000", {plus}, 0},  // neither ends with the other
        {std::nullopt, "нет", {bare, plus}, 0},
    };
    for (const Case& c : cases) {
        RentalRecord rental;
        rental.client_id = c.clientId;
        rental.client_phone = c.phone;
        rental.client_name = "Сидоров";
        const ClientRecord found = clientOfRental(rental, c.clients);
        if (c.foundId == 0) {
            EXPECT_EQ(found.last_name, "Сидоров") << c.phone;
            // The made-up client keeps the rental's client id, or 0 when the rental has none.
            EXPECT_EQ(found.id, c.clientId.value_or(0)) << c.phone;
        } else {
            EXPECT_EQ(found.id, c.foundId) << c.phone;
        }
    }
    RentalRecord rental;
    // Runs of blanks separate the words: the first is the last name, the second the first name,
    // and the whole rest, here two words, the middle name.
    rental.client_name = "  Сидоров   Пётр  Ильич оглы ";
    rental.client_phone = "123";
    rental.has_card = true;
    const ClientRecord made = clientOfRental(rental, {});
    EXPECT_EQ(made.last_name, "Сидоров");
    EXPECT_EQ(made.first_name, "Пётр");
    EXPECT_EQ(made.middle_name, "Ильич оглы");
    EXPECT_EQ(made.phone, "123");
    EXPECT_TRUE(made.has_card);
    // With one word there is nothing left for the first name, which must come out empty.
    rental.client_name = "Сидоров";
    EXPECT_EQ(clientOfRental(rental, {}).first_name, "");
}

}  // namespace
}  // namespace nurv
