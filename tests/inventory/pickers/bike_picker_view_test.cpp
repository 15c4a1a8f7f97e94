// The two pickers offscreen: the bike picker's tap, filters and answer, the
// free-inventory picker's status filter, and light and dark screenshots.

#include "inventory/screens/pickers/bike_picker.h"
#include "rentals/screens/selection/inventory_multi_picker.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "ui/ui_screenshots.h"

namespace nurv {
namespace {

// Builds small sets of bikes, opens the pickers on them, finds widgets by object name, clicks them
// and reads back labels, enabled states and answers. Both pickers are fed the same kind of record,
// so free, rented and repair units can be compared across them. Widgets dropped by a click or a
// filter may linger until their deferred deletion runs, so flushPickerViewDeletes comes between
// such a change and the lookups that follow. One test drives the picker through showOurBikePicker
// as a running task, the others construct the pickers directly.
InventoryItemRecord pickerViewBike(std::int64_t id, const std::string& name, std::int64_t number,
                                   const std::string& status, const std::string& category) {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = name;
    bike.inventory_number = number;
    bike.status = status;
    bike.category = category;
    bike.category_name = category;
    bike.size = "M";
    bike.point_name = "Набережная";
    bike.local_ref = "bike-" + std::to_string(id);
    bike.price = Money::fromKopecks(35000);
    return bike;
}

// The order matters, because tests pick bikes by position as well as by id: bikes[3], which gets
// the child seat, is the one with id 4. Bike 3 has no name on purpose of the label check, and its
// inventory number 7 differs from its id, so the two cannot be confused.
BikePickerInput pickerViewInput() {
    BikePickerInput input;
    input.bikes = {pickerViewBike(1, "Stels Navigator 500", 42, "free", "Горные"),
                   pickerViewBike(2, "Forward Sporting", 318, "repair", "Городские"),
                   pickerViewBike(3, "", 7, "rented", "Горные"),
                   pickerViewBike(4, "Кама детский", 12, "free", "Детские")};
    input.bikes[3].has_child_seat = true;
    return input;
}

// A widget passed to deleteLater stays a child of its parent until this event is delivered, and
// findChild would still return it. Without the flush, a check that a tile is gone could fail, or a
// lookup could hit a stale tile.
void flushPickerViewDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(BikePickerView, TapFilterAndChoose) {
    QWidget window;
    window.resize(1200, 900);
    BikePicker picker(pickerViewInput(), &window);
    // These two pointers are used until the end of the test, so the button and the label must
    // survive every change of filter. Tiles are looked up anew each time instead, as they may be
    // replaced.
    auto* choose = picker.findChild<QPushButton*>(QStringLiteral("bikePickerChoose"));
    auto* selection = picker.findChild<QLabel*>(QStringLiteral("bikePickerSelection"));
    EXPECT_EQ(selection->text(), QStringLiteral("Не выбрано"));
    EXPECT_FALSE(choose->isEnabled());
    EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("bikePickerTileStatus_2"))->text(), QStringLiteral("В ремонте"));

    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_3")), Qt::LeftButton);
    flushPickerViewDeletes();
    EXPECT_TRUE(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_3"))->isChecked());
    // The nameless bike is labelled by its id, 3, and not by its inventory number, 7.
    EXPECT_EQ(selection->text(), QStringLiteral("Выбрано: велосипед #3"));
    EXPECT_TRUE(choose->isEnabled());

    picker.setStatusFilter("repair");
    flushPickerViewDeletes();
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_3")), nullptr);
    EXPECT_NE(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_2")), nullptr);
    // The repair filter is still on, and the two conditions combine: bike 4 is in the category but
    // free, bike 2 is in repair but belongs to another category. Nothing matches both, so the
    // empty notice appears.
    picker.setCategoryFilter("Детские");
    flushPickerViewDeletes();
    EXPECT_NE(picker.findChild<QWidget*>(QStringLiteral("bikePickerEmpty")), nullptr);
    // The hidden bike stays chosen.
    EXPECT_EQ(selection->text(), QStringLiteral("Выбрано: велосипед #3"));
    picker.setStatusFilter("");
    picker.setCategoryFilter("");
    // Bike 1 disappears because it was not chosen, while bike 3 comes back into view although it
    // is rented.
    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("bikePickerOnlyChosen")), Qt::LeftButton);
    flushPickerViewDeletes();
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_1")), nullptr);
    EXPECT_NE(picker.findChild<QPushButton*>(QStringLiteral("bikePickerTile_3")), nullptr);

    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // An ASSERT, because the answer is dereferenced on the next line.
    ASSERT_TRUE(picker.answer());
    EXPECT_EQ(picker.answer()->id, 3);
}

TEST(BikePickerView, ShowAnswersAndBusyDisables) {
    QWidget window;
    window.show();
    BikePickerInput input = pickerViewInput();
    input.initialBike = input.bikes[1];
    // The task ends only once the dialog is answered, so it is started and kept running here.
    // Waiting for its result straight away would leave no chance to click.
    testing::StartedTask<std::optional<InventoryItemRecord>> shown(
        showOurBikePicker(QPointer<QWidget>(&window), input));
    ASSERT_TRUE(testing::spinUntil([&] { return window.findChild<BikePicker*>() != nullptr; }));
    auto* picker = window.findChild<BikePicker*>();
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("bikePickerSelection"))->text(),
              QStringLiteral("Выбрано: Forward Sporting"));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("bikePickerClose")), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    // Closing gives no bike even though one was preselected, so a caller can tell a cancelled
    // dialog from a confirmed initial choice.
    EXPECT_FALSE(shown.result().has_value());

    input.busy = true;
    // The input still holds the initial bike, so the choose button is disabled by busy and not by
    // the lack of a selection.
    BikePicker busy(input, &window);
    EXPECT_FALSE(busy.findChild<QPushButton*>(QStringLiteral("bikePickerTile_1"))->isEnabled());
    EXPECT_FALSE(busy.findChild<QPushButton*>(QStringLiteral("bikePickerOnlyChosen"))->isEnabled());
    EXPECT_FALSE(busy.findChild<QWidget*>(QStringLiteral("bikePickerStatus"))->isEnabled());
    EXPECT_FALSE(busy.findChild<QPushButton*>(QStringLiteral("bikePickerChoose"))->isEnabled());
    // With a null parent the task has to finish by itself with no answer, as nobody is there to
    // close a dialog.
    EXPECT_FALSE(testing::runTask(showOurBikePicker(QPointer<QWidget>(), input)).has_value());
}

TEST(InventoryMultiPickerView, StatusFilterShowsOtherUnits) {
    QWidget window;
    window.resize(1200, 900);
    InventoryMultiPickerInput input;
    input.units = {pickerViewBike(1, "Stels", 42, "free", "Горные"),
                   pickerViewBike(2, "Forward", 318, "repair", "Горные")};
    // The result is dereferenced unchecked, so the fields must name a valid local time. Together
    // with the end below they make a two-hour period.
    input.start = *Instant::fromLocalFields(CalendarFields{2026, 5, 12, 11, 0, 0, 0});
    input.end = *Instant::fromLocalFields(CalendarFields{2026, 5, 12, 13, 0, 0, 0});
    // The line depends on the unit's id, which shows that the tile asks for its own unit: id 1
    // gives 100.
    input.tariffLine = [](const InventoryItemRecord& unit) {
        return "Тариф: " + std::to_string(unit.id * 100) + " ₽";
    };
    InventoryMultiPicker picker(input, &window);
    EXPECT_NE(picker.findChild<QWidget*>(QStringLiteral("inventoryPickerStatus")), nullptr);
    // No filter has been set yet, so the unit in repair is hidden from the start and only a choice
    // of status brings it up.
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2")), nullptr);
    EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("inventoryPickerTileTariff_1"))->text(),
              QStringLiteral("Тариф: 100 ₽"));
    picker.setStatusFilter("repair");
    flushPickerViewDeletes();
    auto* repair = picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_2"));
    ASSERT_NE(repair, nullptr);
    // Shown, but out of reach: it is not free in the period.
    EXPECT_FALSE(repair->isEnabled());
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("inventoryPickerTile_1")), nullptr);
}

TEST(BikePickerView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        // The window is made anew for each theme and gets the matching palette before the pickers
        // are created as its children.
        registerAppPalette(&window, dark);
        window.resize(1200, 900);
        BikePickerInput input = pickerViewInput();
        input.initialBike = input.bikes[0];
        BikePicker picker(input, &window);
        picker.show();
        // The picker must be on screen before it is grabbed, otherwise the picture could be taken
        // too early.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&picker));
        EXPECT_TRUE(testing::saveScreenshot(
            picker, dark ? QStringLiteral("bike_picker_dark") : QStringLiteral("bike_picker_light")));
        InventoryMultiPickerInput multi;
        multi.units = input.bikes;
        multi.start = *Instant::fromLocalFields(CalendarFields{2026, 5, 12, 11, 0, 0, 0});
        multi.end = *Instant::fromLocalFields(CalendarFields{2026, 5, 12, 13, 0, 0, 0});
        multi.initialSelection = {input.bikes[0]};
        multi.tariffLine = [](const InventoryItemRecord&) { return std::string("Тариф: 350 ₽ за час"); };
        InventoryMultiPicker free(multi, &window);
        free.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&free));
        EXPECT_TRUE(testing::saveScreenshot(
            free, dark ? QStringLiteral("free_inventory_picker_dark") : QStringLiteral("free_inventory_picker_light")));
    }
    // The mode is shared by the whole process, so it is set back to light for the tests that run
    // afterwards.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
