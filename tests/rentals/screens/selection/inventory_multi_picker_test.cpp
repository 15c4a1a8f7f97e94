/*
 * Checks the picker on two levels: its rules as plain functions over an input and a state, and the
 * dialog itself, driven by clicks on widgets found by object name. Most tests start from
 * pickerInput() and change the one thing they are about. The rule tests toggle units in an
 * InventoryMultiPickerState and read back the shown ids, the tile state and the selection line.
 * The view tests look tiles up as inventoryPickerTile_ plus the unit id. After an action that
 * rebuilds the list they call flushPickerDeletes() first, since replaced tiles can still be found
 * until then.
 */
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "local_time.h"
#include "settings/settings_select_choice.h"
#include "ui/fields/select_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::localAt;

// Units made here share category, point, size and price (30000 kopecks, so 300 ₽), so a test's
// result depends on the id, name, number and status it passes, or on a field it overrides itself.
InventoryItemRecord pickerUnit(std::int64_t id, const std::string& name, std::optional<std::int64_t> number,
                               const std::string& status = "free") {
    InventoryItemRecord unit;
    unit.id = id;
    unit.name = name;
    unit.inventory_number = number;
    unit.status = status;
    unit.category = "Горные";
    unit.category_name = "Горные";
    unit.point_name = "Набережная";
    unit.size = "M";
    unit.price = Money::fromKopecks(30000);
    return unit;
}

// The times stay strings and are not checked here, which lets a test pass an unreadable start. The
// rental id is derived from the unit, so unit 3 gets 903, and two rentals of one unit would share
// an id.
RentalRecord pickerRental(std::int64_t inventoryId, std::optional<std::string> start, std::optional<std::string> end) {
    RentalRecord rental;
    rental.id = 900 + inventoryId;
    rental.inventory_id = inventoryId;
    rental.status = "active";
    rental.start_time = std::move(start);
    rental.end_time = std::move(end);
    return rental;
}

// Period 11:00–13:00; bike 3 is out 10:00–12:00.
InventoryMultiPickerInput pickerInput() {
    InventoryMultiPickerInput input;
    // The inventory numbers (7, 70, 12, 5, 700) do not follow the ids, so a list sorted by number
    // is told apart from one left in input order.
    input.units = {pickerUnit(1, "Синий", 7), pickerUnit(2, "Красный", 70), pickerUnit(3, "Зелёный", 12, "rented"),
                   pickerUnit(4, "", 5), pickerUnit(5, "Жёлтый", 700, "repair")};
    // Unit 4 keeps the status "free"; its pending local state is the one thing that holds it back.
    input.units[3].local_state = "pending";
    input.rentals = {pickerRental(3, "2026-05-12 10:00", "2026-05-12 12:00")};
    input.start = localAt(2026, 5, 12, 11, 0);
    input.end = localAt(2026, 5, 12, 13, 0);
    // Has to agree with start and end: 11:00 to 13:00 is 120 minutes. Tests that move the period
    // keep it two hours long, so the value stays right.
    input.durationMinutes = 120;
    return input;
}

// Keeps the order of the units, so comparing ids checks the sorting as well as which units are
// present.
std::vector<std::int64_t> idsOf(const std::vector<InventoryItemRecord>& units) {
    std::vector<std::int64_t> ids;
    for (const InventoryItemRecord& unit : units) ids.push_back(unit.id);
    return ids;
}

TEST(InventoryMultiPickerRules, ShownUnitsKeepBusyOnesOutUnlessChosen) {
    InventoryMultiPickerInput input = pickerInput();
    InventoryMultiPickerState state = initInventoryMultiPickerState(input);
    // Bike 3 has an unfinished rental, 4 waits for sync, 5 is in repair.
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{1, 2}));
    // A period after its rental does not bring bike 3 back: it has an unfinished rental.
    input.start = localAt(2026, 5, 12, 12, 0);
    input.end = localAt(2026, 5, 12, 14, 0);
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{1, 2}));

    // The chosen units live in the state, so a new initial selection takes effect through a newly
    // initialised state.
    input.initialSelection = {input.units[2]};
    state = initInventoryMultiPickerState(input);
    // The chosen unit 3 takes its normal place by number: 7, 12, 70 gives the ids 1, 3, 2. It is
    // not moved to the front, and the numbers are not compared as text, where 12 would come before
    // 7.
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{1, 3, 2}));
}

TEST(InventoryMultiPickerRules, TilesOfAChosenBusyUnit) {
    InventoryMultiPickerInput input = pickerInput();
    input.initialSelection = {input.units[2]};
    InventoryMultiPickerState state = initInventoryMultiPickerState(input);
    // Each row is a two-hour period set against the rental of 10:00–12:00. Starting at 11 it
    // shares 11:00–12:00 and starting at 9 it shares 10:00–11:00, so both are busy. Starting at 12
    // or ending at 10 only touches the rental, so both are available.
    struct Row {
        int startHour;
        const char* text;
        bool available;
    };
    // An end equal to the period start does not overlap.
    const Row rows[] = {{11, "Занят в это время", false},
                        {12, "Доступен", true},
                        {9, "Занят в это время", false},
                        {8, "Доступен", true}};
    // The state is not touched in the loop, so the unit stays chosen in all four rows. That is why
    // its tile stays enabled even when the unit is busy: a disabled tile could not be tapped to
    // take the unit out.
    for (const Row& row : rows) {
        input.start = localAt(2026, 5, 12, row.startHour, 0);
        input.end = input.start + std::chrono::hours(2);
        const PickerUnitTileState tile = pickerUnitTileState(input, state, input.units[2]);
        EXPECT_EQ(tile.availabilityText, row.text) << row.startHour;
        EXPECT_EQ(tile.available, row.available) << row.startHour;
        EXPECT_TRUE(tile.chosen);
        EXPECT_TRUE(tile.enabled);
    }
    // Busy 11:00–13:00: the chosen unit can only be removed.
    input.start = localAt(2026, 5, 12, 11, 0);
    input.end = localAt(2026, 5, 12, 13, 0);
    togglePickerUnit(input, state, input.units[2]);
    EXPECT_TRUE(state.chosen.empty());
    // The second toggle would put a free unit back. This one overlaps the rental from 11:00 to
    // 12:00, so the selection stays empty.
    togglePickerUnit(input, state, input.units[2]);
    EXPECT_TRUE(state.chosen.empty());
    // The same unit and period as in the first row above; the tile is now disabled because the
    // unit is no longer chosen.
    const PickerUnitTileState gone = pickerUnitTileState(input, state, input.units[2]);
    EXPECT_FALSE(gone.enabled);
    // The other tiles: status words of units that are not free.
    EXPECT_EQ(pickerUnitTileState(input, state, input.units[3]).availabilityText, "Очередь");
    // Repair is reported as a flag of its own beside the text, so both are checked.
    const PickerUnitTileState repair = pickerUnitTileState(input, state, input.units[4]);
    EXPECT_EQ(repair.availabilityText, "В ремонте");
    EXPECT_TRUE(repair.repair);
    EXPECT_FALSE(repair.enabled);
}

TEST(InventoryMultiPickerRules, RentalTimesThatDecideThePeriod) {
    InventoryMultiPickerInput input = pickerInput();
    // This bike is not among input.units: the check works from the unit passed in and the rentals
    // with its inventory id. Its status is "rented", yet two rows expect it to be free, so the
    // status does not decide here.
    InventoryItemRecord bike = pickerUnit(8, "Серый", 8, "rented");
    struct Row {
        const char* what;
        RentalRecord rental;
        int startHour;
        bool free;
    };
    // A closed rental still occupies the time it took: 09:00–10:00 overlaps the period
    // 09:00–11:00, so the last row expects the bike not to be free.
    RentalRecord closedAt = pickerRental(8, "2026-05-12 09:00", std::nullopt);
    closedAt.closed_at = "2026-05-12 10:00";
    closedAt.status = "closed";
    // A rental without an end counts as one hour. Starting at 11:30 it lasts until 12:30 and
    // overlaps 11:00–13:00; starting at 09:00 it lasts until 10:00 and only touches 10:00–12:00. A
    // start that cannot be read blocks nothing.
    const Row rows[] = {
        {"no end: one hour from start", pickerRental(8, "2026-05-12 11:30", std::nullopt), 11, false},
        {"no end: free after the hour", pickerRental(8, "2026-05-12 09:00", std::nullopt), 10, true},
        {"no readable start", pickerRental(8, "когда-то", std::nullopt), 11, true},
        {"finished rental", closedAt, 9, false},
    };
    for (const Row& row : rows) {
        // Replaces the whole list, so the rental of bike 3 from pickerInput() plays no part.
        input.rentals = {row.rental};
        input.start = localAt(2026, 5, 12, row.startHour, 0);
        input.end = input.start + std::chrono::hours(2);
        EXPECT_EQ(pickerUnitFreeInPeriod(input, bike), row.free) << row.what;
    }
}

TEST(InventoryMultiPickerRules, OnlyChosenAndToggles) {
    InventoryMultiPickerInput input = pickerInput();
    InventoryMultiPickerState state = initInventoryMultiPickerState(input);
    // Unit 2 is tapped before unit 1 on purpose: the selection keeps the order of taps (2, 1),
    // while the shown list below is sorted by number (7 before 70, so 1, 2).
    togglePickerUnit(input, state, input.units[1]);
    togglePickerUnit(input, state, input.units[0]);
    EXPECT_EQ(idsOf(state.chosen), (std::vector<std::int64_t>{2, 1}));
    state.onlyChosen = true;
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{1, 2}));
    // A not-free unit is never added; busy changes nothing.
    togglePickerUnit(input, state, input.units[4]);
    input.busy = true;
    // Unit 1 is chosen, so without the busy flag this toggle would remove it.
    togglePickerUnit(input, state, input.units[0]);
    EXPECT_EQ(idsOf(state.chosen), (std::vector<std::int64_t>{2, 1}));
    // Choosing needs both a selection and an input that is not busy. Here two units are chosen and
    // busy alone blocks it; at the end busy is off and the empty selection blocks it.
    EXPECT_FALSE(pickerCanChoose(input, state));
    input.busy = false;
    EXPECT_TRUE(pickerCanChoose(input, state));
    // Pins the count at the start and, below, the currency sign at the end; the amount between
    // them is not compared.
    EXPECT_TRUE(pickerSelectionLine(input, state).starts_with("Выбрано: 2 · ")) << pickerSelectionLine(input, state);
    EXPECT_TRUE(pickerSelectionLine(input, state).ends_with("₽"));
    state.chosen.clear();
    EXPECT_EQ(pickerSelectionLine(input, state), "Не выбрано");
    EXPECT_FALSE(pickerCanChoose(input, state));
}

TEST(InventoryMultiPickerRules, NumberRanksAndSearchOrder) {
    // Rank 0 is the whole number, 1 a number that begins with the query, 2 one that contains it
    // further in, and 3 no match. For "7" that makes 7 rank 0, 70 rank 1, 17 rank 2 and 12 rank 3.
    // Spaces around the query are ignored. An empty query, a query of letters and a unit without a
    // number all give 3.
    const std::tuple<std::optional<std::int64_t>, const char*, int> rows[] = {
        {7, "7", 0}, {70, "7", 1},    {700, " 7 ", 1}, {17, "7", 2},    {12, "7", 3}, {std::nullopt, "7", 3},
        {7, "", 3},  {7, "Синий", 3}, {123, "23", 2},  {123, "123", 0},
    };
    // The -1 only makes a missing number visible in the failure message.
    for (const auto& [number, query, rank] : rows)
        EXPECT_EQ(inventoryNumberMatchRank(number, query), rank) << query << " " << number.value_or(-1);

    // Built from scratch without rentals, and with units that are all free, so nothing is hidden
    // and the order alone is tested.
    InventoryMultiPickerInput input;
    input.start = localAt(2026, 5, 12, 11, 0);
    input.end = localAt(2026, 5, 12, 13, 0);
    input.units = {pickerUnit(1, "Б", 700), pickerUnit(2, "А", std::nullopt), pickerUnit(3, "В", 7),
                   pickerUnit(4, "Г", 71), pickerUnit(5, "Д", 70)};
    InventoryMultiPickerState state;
    // With no search the numbers rise (7, 70, 71, 700) and the unit without a number comes last.
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{3, 5, 4, 1, 2}));
    state.searchText = "7";
    const std::vector<std::int64_t> found = idsOf(shownPickerUnits(input, state));
    // Stops the test before begin() + 4 could run past the end of a shorter list. The place of
    // unit 2, which has no number, is left open: the comparison covers the first four ids.
    ASSERT_GE(found.size(), 4u);
    // The exact match 7 comes first, then the numbers that begin with 7 in rising order: 70, 71,
    // 700.
    EXPECT_EQ(std::vector<std::int64_t>(found.begin(), found.begin() + 4), (std::vector<std::int64_t>{3, 5, 4, 1}));
}

TEST(InventoryMultiPickerRules, CategoryOptionsAndFilter) {
    InventoryMultiPickerInput input = pickerInput();
    // The spaces around the name must be gone from both the option and the comparison with the
    // filter. The three units left as "Горные" yield a single option.
    input.units[1].category_name = " городские ";
    input.units[0].category_name = "Шоссейные";
    // Sorted by the lower-cased names, not by code units (where "Ш" comes first).
    EXPECT_EQ(pickerCategoryOptions(input.units), (std::vector<std::string>{"Горные", "городские", "Шоссейные"}));
    InventoryMultiPickerState state;
    state.categoryFilter = "городские";
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{2}));
    // A filter that is not among the options counts as empty.
    state.categoryFilter = "Детские";
    EXPECT_EQ(idsOf(shownPickerUnits(input, state)), (std::vector<std::int64_t>{1, 2}));
}

// A widget passed to deleteLater() remains a child of its parent until its delete event is
// delivered, and processEvents() does not deliver that event at this loop level. Asking for this
// event type with a null receiver delivers it for all objects of the thread, after which
// findChild() sees just the current tiles.
void flushPickerDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Under the application's theme (whose button rule has a 40 px minimum) a
// tile keeps its 78 px, its name whole and the tariff line it is given.
TEST(InventoryMultiPickerView, TilesKeepTheirHeightNameAndTariffUnderTheTheme) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Mode, palette and theme are in place before the picker is created, so its tiles are
        // built and measured under them.
        setAppDarkMode(dark);
        QWidget window;
        window.resize(1280, 900);
        registerAppPalette(&window, dark);
        applyActiveTheme(&window);
        InventoryMultiPickerInput input = pickerInput();
        // A long name, so the checks below also cover a label that has little room.
        input.units[0].name = "Stels Navigator 700 MD 27.5 V020 рама 19";
        // The line depends on the unit id, so "Час 100 ₽" on tile 1 shows that the callback was
        // asked about that very unit.
        input.tariffLine = [](const InventoryItemRecord& unit) {
            return "Час " + std::to_string(unit.id * 100) + " ₽";
        };
        InventoryMultiPicker picker(input, &window);
        picker.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&picker));
        // Lets pending layout work finish, since the heights below are real geometry.
        QCoreApplication::processEvents();
        auto* tile = picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1"));
        ASSERT_NE(tile, nullptr);
        EXPECT_GE(tile->height(), 78);
        auto* tariff = picker.findChild<QLabel*>(QStringLiteral("inventoryPickerTileTariff_1"));
        ASSERT_NE(tariff, nullptr);
        EXPECT_TRUE(tariff->isVisible());
        EXPECT_EQ(tariff->text(), QStringLiteral("Час 100 ₽"));
        // Every label of the tile fits inside it.
        for (QLabel* label : tile->findChildren<QLabel*>()) {
            // A label's own position is relative to its direct parent, which need not be the tile,
            // so its corner is mapped into tile coordinates before the comparison.
            const QRect inTile(label->mapTo(tile, QPoint(0, 0)), label->size());
            EXPECT_TRUE(tile->rect().contains(inTile)) << label->text().toStdString();
            // A label can lie inside the tile and still be squeezed; being at least one font line
            // high rules out text cut off from above or below.
            EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        }
        EXPECT_TRUE(testing::saveScreenshot(picker, dark ? QStringLiteral("inventory_picker_tiles_dark")
                                                         : QStringLiteral("inventory_picker_tiles_light")));
    }
    // The dark mode is not tied to the window, so it is put back for the tests that run
    // afterwards.
    setAppDarkMode(false);
}

TEST(InventoryMultiPickerView, TapChooseAndAnswer) {
    QWidget window;
    window.resize(1200, 900);
    InventoryMultiPickerInput input = pickerInput();
    // Unit 3 is busy in this period, so it gets a tile only because it starts out chosen.
    input.initialSelection = {input.units[2]};
    InventoryMultiPicker picker(input, &window);
    picker.show();
    // These two pointers are used through all the clicks below, whereas tiles are fetched again by
    // name after each flush.
    auto* choose = picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerChoose"));
    auto* selection = picker.findChild<QLabel*>(QStringLiteral("inventoryPickerSelection"));
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(selection, nullptr);
    // A selection that holds a busy unit can still be confirmed.
    EXPECT_TRUE(choose->isEnabled());
    // The busy chosen unit: removed by a tap, then gone from the list.
    auto* busy = picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_3"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isChecked());
    EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("inventoryPickerTileStatus_3"))->text(),
              QStringLiteral("Занят в это время"));
    QTest::mouseClick(busy, Qt::LeftButton);
    flushPickerDeletes();
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_3")), nullptr);
    EXPECT_EQ(selection->text(), QStringLiteral("Не выбрано"));
    EXPECT_FALSE(choose->isEnabled());

    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2")), Qt::LeftButton);
    flushPickerDeletes();
    EXPECT_TRUE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2"))->isChecked());
    EXPECT_TRUE(selection->text().startsWith(QStringLiteral("Выбрано: 1 · "))) << selection->text().toStdString();

    // The search narrows the list at once.
    auto* search = picker.findChild<QLineEdit*>(QStringLiteral("inventoryPickerSearch"));
    // setText() emits textChanged but not textEdited, so the list has to follow the former for
    // this step to pass.
    search->setText(QStringLiteral("Синий"));
    flushPickerDeletes();
    EXPECT_NE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), nullptr);
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2")), nullptr);
    search->setText(QStringLiteral("нет такого"));
    flushPickerDeletes();
    EXPECT_NE(picker.findChild<QWidget*>(QStringLiteral("inventoryPickerEmpty")), nullptr);

    // At this point the search hides all the units, yet the answer below still holds unit 2:
    // filtering the list does not touch the selection.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_TRUE(picker.answer().has_value());
    EXPECT_EQ(idsOf(*picker.answer()), (std::vector<std::int64_t>{2}));
}

// The category chosen in the drop-down is what it shows, as the list it
// narrows; «Все категории» brings every unit back.
TEST(InventoryMultiPickerView, TheChosenCategoryIsWhatItsDropDownShows) {
    QWidget window;
    window.resize(1200, 900);
    InventoryMultiPickerInput input = pickerInput();
    // Unit 2 becomes the sole member of a second category, so choosing it must leave tile 2 and
    // drop tile 1.
    input.units[1].category = "kids";
    input.units[1].category_name = "Детские велосипеды";
    InventoryMultiPicker picker(input, &window);
    picker.show();
    auto* category = picker.findChild<SelectField*>(QStringLiteral("inventoryPickerCategory"));
    ASSERT_NE(category, nullptr);
    // Before anything is chosen the field shows the entry that stands for no filter.
    EXPECT_EQ(category->shownText(), QStringLiteral("Все категории"));
    ASSERT_TRUE(testing::chooseSelectEntry(category, QStringLiteral("Детские велосипеды")));
    flushPickerDeletes();
    EXPECT_EQ(category->shownText(), QStringLiteral("Детские велосипеды"));
    EXPECT_NE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2")), nullptr);
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), nullptr);
    ASSERT_TRUE(testing::chooseSelectEntry(category, QStringLiteral("Все категории")));
    flushPickerDeletes();
    EXPECT_EQ(category->shownText(), QStringLiteral("Все категории"));
    EXPECT_NE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), nullptr);
}

// A tap on a tile in the middle of the list (three taps of the same tile)
// leaves the list where the person scrolled it, and the tapped tile keeps
// the focus (the rebuilt list jumped away after each tap before).
TEST(InventoryMultiPickerView, ATapKeepsTheListWhereItWasScrolled) {
    QWidget window;
    window.resize(1200, 900);
    InventoryMultiPickerInput input = pickerInput();
    input.units.clear();
    // Thirty units make the list taller than its viewport. The numbers 101 to 130 rise with the
    // ids, so sorting keeps them in that order.
    for (std::int64_t id = 1; id <= 30; ++id) input.units.push_back(pickerUnit(id, "Велосипед", 100 + id));
    InventoryMultiPicker picker(input, &window);
    window.show();
    picker.show();
    // hasFocus() is true only inside the active window, so the focus check below needs the picker
    // to be active, not merely visible.
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    auto* list = picker.findChild<QScrollArea*>(QStringLiteral("inventoryPickerList"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    // With nothing to scroll the bar would stay at 0 and the position check would pass without
    // proving anything.
    ASSERT_GT(bar->maximum(), 0);
    const int middle = bar->maximum() / 2;
    bar->setValue(middle);
    for (int tap = 0; tap < 3; ++tap) {
        // The tile in the middle of what is shown.
        const QPoint centre = list->viewport()->rect().center();
        QPushButton* tile = nullptr;
        // The tile is found by geometry: its rectangle, mapped into the viewport, must contain the
        // centre point. If the centre fell into a gap between tiles, the assertion after the loop
        // would stop the test.
        for (auto* shown : picker.findChildren<QPushButton*>())
            if (shown->objectName().startsWith(QStringLiteral("inventoryPickerTile_")) && shown->isVisible() &&
                QRect(shown->mapTo(list->viewport(), QPoint(0, 0)), shown->size()).contains(centre))
                tile = shown;
        ASSERT_NE(tile, nullptr);
        // The name is copied before the click, because the tile object may be gone after the flush
        // and the pointer must not be used then.
        const QString name = tile->objectName();
        QTest::mouseClick(tile, Qt::LeftButton);
        flushPickerDeletes();
        // The rebuilt list gets its layout here, before the scroll position and the focus are
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), middle) << "tap " << tap;
        auto* again = picker.findChild<QPushButton*>(name);
        ASSERT_NE(again, nullptr);
        // The same tile each time: chosen, then let go, then chosen again.
        EXPECT_EQ(again->isChecked(), tap % 2 == 0) << "tap " << tap;
        EXPECT_TRUE(again->hasFocus()) << "tap " << tap;
    }
}

TEST(InventoryMultiPickerView, BusyDisablesEverythingAndCloseAnswersNothing) {
    QWidget window;
    InventoryMultiPickerInput input = pickerInput();
    input.busy = true;
    // The unit is already chosen, which would otherwise keep its tile and the choose button
    // enabled; busy overrides both.
    input.initialSelection = {input.units[0]};
    InventoryMultiPicker picker(input, &window);
    EXPECT_FALSE(picker.findChild<QLineEdit*>(QStringLiteral("inventoryPickerSearch"))->isEnabled());
    EXPECT_FALSE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerOnlyChosen"))->isEnabled());
    EXPECT_FALSE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1"))->isEnabled());
    EXPECT_FALSE(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerChoose"))->isEnabled());
    // Closing must still work while busy, otherwise the dialog could not be left.
    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerClose")), Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    // No answer is different from an empty list, and the initial selection is not handed back on
    // close.
    EXPECT_FALSE(picker.answer().has_value());
}

TEST(InventoryMultiPickerView, ShowAnswersTheChosenUnits) {
    QWidget window;
    window.show();
    InventoryMultiPickerInput input = pickerInput();
    // The task finishes only after somebody answers the picker, so it is started here and left
    // running while the test does the clicking.
    testing::StartedTask<std::optional<std::vector<InventoryItemRecord>>> shown(
        showFreeInventoryPicker(QPointer<QWidget>(&window), input));
    // The picker is created as a child of the window; waiting for it ensures that there is
    // something to click.
    ASSERT_TRUE(testing::spinUntil([&] { return window.findChild<InventoryMultiPicker*>() != nullptr; }));
    auto* picker = window.findChild<InventoryMultiPicker*>();
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), Qt::LeftButton);
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("inventoryPickerChoose")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    ASSERT_TRUE(shown.result().has_value());
    EXPECT_EQ(idsOf(*shown.result()), (std::vector<std::int64_t>{1}));
    // Without a parent window the task still ends, with no answer, instead of waiting for clicks.
    EXPECT_FALSE(testing::runTask(showFreeInventoryPicker(QPointer<QWidget>(), input)).has_value());
}

TEST(InventoryMultiPickerView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(1200, 900);
        InventoryMultiPickerInput input = pickerInput();
        input.initialSelection = {input.units[2]};
        InventoryMultiPicker picker(input, &window);
        // Together with the initial selection this gives a picture with a chosen free unit and a
        // chosen busy one. The tap and the flush come before show(), so the replaced tiles are not
        // in the shot.
        QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), Qt::LeftButton);
        flushPickerDeletes();
        picker.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&picker));
        EXPECT_TRUE(testing::saveScreenshot(
            picker, dark ? QStringLiteral("inventory_picker_dark") : QStringLiteral("inventory_picker_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
