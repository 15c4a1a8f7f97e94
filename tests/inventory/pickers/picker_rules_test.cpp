// The rules of the two pickers: availability in the period against the
// rentals, the status filter and its options, the number ranking of the
// search, the bike picker's filters and footer, and the dialog height.

#include "inventory/screens/pickers/bike_picker_rules.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include "ui/status_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv {
namespace {

// The hour is read as local time, like the zone-less rental times such as "2026-05-12 10:00", so
// periods and rentals lie on one clock. The optional is dereferenced without a check, so the hour
// must stay inside the day. The largest one used here is 14, from a start of 12 plus 2.
Instant pickerAt(int hour) { return *Instant::fromLocalFields(CalendarFields{2026, 5, 12, hour, 0, 0, 0}); }

// The id also goes into the name and into local_ref, so unit 2 is "Велосипед 2" with "bike-2". A
// digit in the name therefore does not prove that the unit has an inventory number.
InventoryItemRecord pickersUnit(std::int64_t id, std::optional<std::int64_t> number, const std::string& status = "free",
                                const std::string& category = "Горные") {
    InventoryItemRecord unit;
    unit.id = id;
    unit.name = "Велосипед " + std::to_string(id);
    unit.inventory_number = number;
    unit.status = status;
    unit.category = category;
    unit.category_name = category;
    unit.local_ref = "bike-" + std::to_string(id);
    unit.price = Money::fromKopecks(30000);
    return unit;
}

// Either time may be absent, which lets the tests try rentals without a start or an end. The
// status is "active", so a test that needs a finished rental has to overwrite it.
RentalRecord pickersRental(std::int64_t unitId, std::optional<std::string> start, std::optional<std::string> end) {
    RentalRecord rental;
    rental.id = 500 + unitId;
    rental.inventory_id = unitId;
    rental.status = "active";
    rental.start_time = std::move(start);
    rental.end_time = std::move(end);
    return rental;
}

// Keeps the order of the units, so comparing with a list of ids checks the sorting as well as the
// filtering.
std::vector<std::int64_t> pickersIds(const std::vector<InventoryItemRecord>& units) {
    std::vector<std::int64_t> ids;
    for (const InventoryItemRecord& unit : units) ids.push_back(unit.id);
    return ids;
}

// Unit 1 is out 10:00–12:00 with an unfinished rental (12:00 is its planned
// end).
InventoryMultiPickerInput pickersInput(int startHour) {
    // The period is two hours long from startHour. The three units differ in status (rented, free,
    // repair), and only unit 1 has a rental.
    InventoryMultiPickerInput input;
    input.units = {pickersUnit(1, 1, "rented"), pickersUnit(2, 2), pickersUnit(3, 3, "repair")};
    input.rentals = {pickersRental(1, "2026-05-12 10:00", "2026-05-12 12:00")};
    input.start = pickerAt(startHour);
    input.end = pickerAt(startHour + 2);
    return input;
}

// Both ends of the period are open to a neighbour. Against the rental 10:00–12:00, the periods
// 11:00–13:00 and 9:00–11:00 overlap, while 12:00–14:00 and 8:00–10:00 only touch it and count as
// free.
TEST(InventoryPickerPeriod, ARentalEndingAtThePeriodStartDoesNotOverlap) {
    struct Row {
        int startHour;
        bool free;
        const char* text;
    };
    const Row rows[] = {{11, false, "Занят в это время"},
                        {12, true, "Доступен"},
                        {9, false, "Занят в это время"},
                        {8, true, "Доступен"}};
    for (const Row& row : rows) {
        InventoryMultiPickerInput input = pickersInput(row.startHour);
        // Has to be set before the state is built, because the state takes its first chosen units
        // from the input.
        input.initialSelection = {input.units[0]};
        InventoryMultiPickerState state = initInventoryMultiPickerState(input);
        const PickerUnitTileState tile = pickerUnitTileState(input, state, input.units[0]);
        EXPECT_EQ(tile.available, row.free) << row.startHour;
        EXPECT_EQ(tile.availabilityText, row.text) << row.startHour;
        // Chosen: always shown and enabled, so it can be removed.
        EXPECT_TRUE(tile.enabled) << row.startHour;
        // Unit 1 is listed although its status is "rented" and the filter starts at "free": being
        // chosen outweighs both.
        EXPECT_EQ(pickersIds(shownPickerUnits(input, state)).front(), 1) << row.startHour;
        togglePickerUnit(input, state, input.units[0]);
        EXPECT_TRUE(state.chosen.empty()) << row.startHour;
        // Once removed it is out of reach: it has an unfinished rental.
        EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), (std::vector<std::int64_t>{2})) << row.startHour;
        // The second tap tries to add the unit again. It succeeds only when the period is free,
        // even though the unit is missing from the list in either case, so the toggle goes by the
        // period and not by what is shown.
        togglePickerUnit(input, state, input.units[0]);
        EXPECT_EQ(state.chosen.size(), row.free ? 1u : 0u) << row.startHour;
    }
}

// A rental without an end counts as one hour. From 10:30 it lasts until 11:30 and meets the period
// 10:00–12:00; from 10:00 it is over at 11:00, just when the period 11:00–13:00 starts.
TEST(InventoryPickerPeriod, RentalsWithoutAnEndOrAStart) {
    struct Row {
        const char* what;
        RentalRecord rental;
        int startHour;
        bool free;
    };
    const Row rows[] = {
        {"no end: one hour from 10:00, period 10:30 is busy", pickersRental(2, "2026-05-12 10:30", std::nullopt), 10,
         false},
        {"no end: one hour from 10:00 ends before 11:00", pickersRental(2, "2026-05-12 10:00", std::nullopt), 11, true},
        {"no readable start occupies nothing", pickersRental(2, "вчера", "2026-05-12 23:00"), 11, true},
        {"start from the creation time",
         [] {
             // With no start time the creation time stands in: 11:30 plus one hour falls inside
             // 11:00–13:00.
             RentalRecord r = pickersRental(2, std::nullopt, std::nullopt);
             r.created_at = "2026-05-12 11:30";
             return r;
         }(),
         11, false},
        {"a finished rental",
         [] {
             // These hours lie wholly inside the period 11:00–13:00, so the closed status alone
             // makes the unit free.
             RentalRecord r = pickersRental(2, "2026-05-12 11:00", "2026-05-12 12:00");
             r.status = "closed";
             return r;
         }(),
         11, true},
    };
    for (const Row& row : rows) {
        InventoryMultiPickerInput input;
        input.units = {pickersUnit(2, 2)};
        input.rentals = {row.rental};
        input.start = pickerAt(row.startHour);
        input.end = pickerAt(row.startHour + 2);
        EXPECT_EQ(pickerUnitFreeInPeriod(input, input.units[0]), row.free) << row.what;
    }
}

TEST(InventoryPickerFilters, StatusFilterAndOnlyChosen) {
    // From 12:00 the rental of unit 1 no longer overlaps the period, so its absence from the lists
    // below comes from its status and open rental, not from the hours.
    InventoryMultiPickerInput input = pickersInput(12);
    input.units.push_back(pickersUnit(4, 4, "sold"));
    input.units.push_back(pickersUnit(5, 5));
    // Index 4 is unit 5. Its status stays "free", but the local state takes precedence: it leaves
    // the "free" list and appears under "pending".
    input.units[4].local_state = "pending";
    InventoryMultiPickerState state = initInventoryMultiPickerState(input);
    EXPECT_EQ(state.statusFilter, "free");
    // Free in the period: unit 1 is rented with an open rental, so it stays
    // out whatever the filter; the pending unit is not free.
    EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), (std::vector<std::int64_t>{2}));
    // The empty filter lets through each unit except the rented one, and "rented" gives an empty
    // list for the same reason. "sold" works as a filter value although pickerStatusOptions does
    // not offer it.
    const std::pair<const char*, std::vector<std::int64_t>> filters[] = {
        {"", {2, 3, 4, 5}}, {"repair", {3}}, {"rented", {}}, {"pending", {5}}, {"sold", {4}}};
    for (const auto& [filter, ids] : filters) {
        state.statusFilter = filter;
        EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), ids) << filter;
    }
    // Two chosen units with "Только выбранные": exactly these, whatever the
    // status filter.
    state.statusFilter = "free";
    togglePickerUnit(input, state, input.units[1]);
    // The unit in repair is put into the chosen list directly, so this check does not depend on
    // whether a tap would accept it.
    state.chosen.push_back(input.units[2]);
    state.onlyChosen = true;
    for (const char* filter : {"free", "", "repair", "rented", "pending"}) {
        state.statusFilter = filter;
        EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), (std::vector<std::int64_t>{2, 3})) << filter;
    }
}

TEST(InventoryPickerFilters, NumericSearchRanksByNumber) {
    InventoryMultiPickerInput input = pickersInput(12);
    // Without rentals, and with free units only, nothing but the search decides what is shown and
    // in which order.
    input.rentals.clear();
    input.units.clear();
    for (const auto& [id, number] : std::vector<std::pair<int, std::optional<std::int64_t>>>{
             {1, 17}, {2, 700}, {3, 79}, {4, 7}, {5, 70}, {6, 27}, {7, std::nullopt}, {8, 8}})
        input.units.push_back(pickersUnit(id, number));
    InventoryMultiPickerState state = initInventoryMultiPickerState(input);
    // The exact number 7 comes first, then numbers starting with 7 in rising order (70, 79, 700),
    // then those that merely contain it (17, 27). Number 8 and the unit without a number drop out.
    state.searchText = "7";
    EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), (std::vector<std::int64_t>{4, 5, 3, 2, 1, 6}));
    // The padded form counts: "007" is number 7 exactly, "07" starts 7 and 70.
    state.searchText = "007";
    EXPECT_EQ(pickersIds(shownPickerUnits(input, state)).front(), 4);
    // A lower rank is a better match: 0 is the exact number, 1 a beginning. "07" is the beginning
    // of "070", the padded form of 70. Number 0 gets 3 even for its own text "0".
    EXPECT_EQ(inventoryNumberMatchRank(7, "007"), 0);
    EXPECT_EQ(inventoryNumberMatchRank(70, "07"), 1);
    EXPECT_EQ(inventoryNumberMatchRank(0, "0"), 3);
    // A text search looks at names only.
    input.units[7].name = "Синий 7";
    state.searchText = "Синий";
    EXPECT_EQ(pickersIds(shownPickerUnits(input, state)), (std::vector<std::int64_t>{8}));
    // This unit is named "Велосипед 7" but has no number. A search made of digits offers no field
    // for it, so the name cannot produce a match.
    EXPECT_TRUE(inventorySearchFields(input.units[6], "7").empty());
    // The spaces around the query are ignored, and the number is offered both plain and padded to
    // three digits.
    EXPECT_EQ(inventorySearchFields(input.units[3], " 7 "),
              (std::vector<std::optional<std::string>>{std::string("7"), std::string("007")}));
}

TEST(InventoryPickerLabels, StatusOptionsAndBikeStatusLabel) {
    // The built-in order and wording, checked before a catalogue is set. The empty value is the
    // option that filters nothing.
    const std::vector<StatusOption> expected{{"", "Все статусы"},     {"free", "Доступен"},  {"rented", "В прокате"},
                                             {"repair", "В ремонте"}, {"reserved", "Бронь"}, {"pending", "Очередь"}};
    EXPECT_EQ(pickerStatusOptions(), expected);

    // The bike label has its own wording: "free" is "Свободен" here but "Доступен" among the
    // filter options. An unknown status written in Russian is trimmed and shown as it is, while
    // the unknown code "lost" becomes "Занят".
    const std::pair<const char*, const char*> labels[] = {
        {"free", "Свободен"}, {"pending", "Очередь"},    {"repair", "В ремонте"}, {"reserved", "Бронь"},
        {"sold", "Продан"},   {"written_off", "Списан"}, {"rented", "В прокате"}, {" На выставке ", "На выставке"},
        {"lost", "Занят"},
    };
    for (const auto& [status, label] : labels) EXPECT_EQ(bikeStatusLabel(pickersUnit(1, 1, status)), label) << status;

    // The organisation's catalogue orders and renames the listed values.
    StatusLabelTable table;
    table.active = true;
    // Only two values are listed, in a new order. They move to the front of the options, and the
    // values the catalogue leaves out follow with their built-in labels.
    table.domains["inventory"] = {{"repair", "Мастерская", {}}, {"free", "Свободно", {}}};
    // The "pending" option takes its label from "queued" in the common domain, not from the
    // inventory domain.
    table.domains["common"] = {{"queued", "Ждёт отправки", {}}};
    setStatusLabelTable(table);
    const std::vector<StatusOption> renamed{{"", "Все статусы"},   {"repair", "Мастерская"},
                                            {"free", "Свободно"},  {"rented", "В прокате"},
                                            {"reserved", "Бронь"}, {"pending", "Ждёт отправки"}};
    EXPECT_EQ(pickerStatusOptions(), renamed);
    EXPECT_EQ(bikeStatusLabel(pickersUnit(1, 1, "repair")), "Мастерская");
    // The table is shared by the whole process, so it is put back to empty for the tests that run
    // later. The checks above are EXPECT and do not leave the test, so this line is reached even
    // when one fails.
    setStatusLabelTable(StatusLabelTable{});
}

TEST(BikePickerRules, FiltersTilesAndFooter) {
    BikePickerInput input;
    input.bikes = {pickersUnit(1, 1), pickersUnit(2, 2, "repair", "Шоссейные"), pickersUnit(3, 3, "sold")};
    // Without a name the selection line falls back to "велосипед #1".
    input.bikes[0].name = "";
    input.bikes[2].local_state = "pending";
    BikePickerState state = initBikePickerState(input);
    // Unlike the multi picker, which starts at "free", this one starts with no status filter, so
    // the bikes in repair and sold are listed too.
    EXPECT_EQ(state.statusFilter, "");
    EXPECT_EQ(pickersIds(shownBikePickerBikes(input, state)), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(bikePickerSelectionLine(state), "Не выбрано");
    EXPECT_FALSE(bikePickerCanChoose(input, state));

    tapBikePickerBike(input, state, input.bikes[0]);
    // A second tap on the same bike keeps it chosen; a tap here selects and does not toggle.
    tapBikePickerBike(input, state, input.bikes[0]);
    ASSERT_TRUE(state.chosen);
    EXPECT_EQ(bikePickerSelectionLine(state), "Выбрано: велосипед #1");
    EXPECT_TRUE(bikePickerCanChoose(input, state));

    state.categoryFilter = "Шоссейные";
    EXPECT_EQ(pickersIds(shownBikePickerBikes(input, state)), (std::vector<std::int64_t>{2}));
    // A hidden chosen bike stays chosen.
    EXPECT_EQ(state.chosen->id, 1);
    state.categoryFilter = "Детские";  // not an option: counts as empty
    // Bike 3 has the status "sold", yet "pending" finds it, because its local state decides.
    state.statusFilter = "pending";
    EXPECT_EQ(pickersIds(shownBikePickerBikes(input, state)), (std::vector<std::int64_t>{3}));
    state.statusFilter = "";
    state.onlyChosen = true;
    EXPECT_EQ(pickersIds(shownBikePickerBikes(input, state)), (std::vector<std::int64_t>{1}));

    // The same bike by its server id under another local id.
    InventoryItemRecord sameByServer = input.bikes[1];
    // The copy keeps the local_ref "bike-2", which is what still ties it to bike 2 once the ids
    // differ (40 and 2).
    sameByServer.id = 40;
    // The tap replaces bike 1, as this picker holds one bike at most. It also shows that a bike in
    // repair can be chosen.
    tapBikePickerBike(input, state, sameByServer);
    EXPECT_TRUE(bikePickerTileState(input, state, input.bikes[1]).chosen);
    EXPECT_EQ(bikePickerSelectionLine(state), "Выбрано: Велосипед 2");

    const PickerUnitTileState repair = bikePickerTileState(input, state, input.bikes[1]);
    EXPECT_EQ(repair.availabilityText, "В ремонте");
    EXPECT_TRUE(repair.repair);
    EXPECT_FALSE(repair.available);
    const PickerUnitTileState free = bikePickerTileState(input, state, input.bikes[0]);
    EXPECT_EQ(free.availabilityText, "Доступен");
    EXPECT_TRUE(free.available);
    EXPECT_FALSE(free.tariffLine.empty());
    EXPECT_FALSE(bikePickerTileState(input, state, input.bikes[2]).available);

    // While busy the picker is frozen: the tap leaves bike 40 chosen, the choice cannot be
    // confirmed and the tile is disabled.
    input.busy = true;
    tapBikePickerBike(input, state, input.bikes[0]);
    EXPECT_EQ(state.chosen->id, 40);
    EXPECT_FALSE(bikePickerCanChoose(input, state));
    EXPECT_FALSE(bikePickerTileState(input, state, input.bikes[0]).enabled);
}

TEST(PickerDialogSize, HeightFitsTheScreen) {
    struct Row {
        double screen;
        double requested;
        double inset;
        double height;
    };
    // The height is the smaller of the requested one and the screen less the inset: 600 − 36 =
    // 564, and 500 − 24 = 476. When nothing is left (30 − 36 = −6, 36 − 36 = 0) or the screen
    // height is not a finite number, the requested height stays.
    const Row rows[] = {
        {900, 680, 36, 680},
        {600, 680, 36, 564},
        {30, 680, 36, 680},
        {36, 640, 36, 640},
        {std::numeric_limits<double>::infinity(), 640, 36, 640},
        {std::nan(""), 640, 24, 640},
        {500, 640, 24, 476},
    };
    for (const Row& row : rows)
        EXPECT_EQ(fitDialogHeightFor(row.screen, row.requested, row.inset), row.height) << row.screen;
}

}  // namespace
}  // namespace nurv
