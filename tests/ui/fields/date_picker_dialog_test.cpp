/*
 * Builds the date picker once in light mode and once in dark and drives it as a user would. The
 * calendar is reached through the object names Qt gives the inner widgets of QCalendarWidget,
 * while the two buttons carry names of the dialog's own. Each pass reads the texts, then grabs one
 * image for both the screenshot and the contrast check, and last picks a date and presses the
 * choose button.
 */
#include "ui/fields/date_picker_dialog.h"

#include "support/text_contrast.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// The picker names months and days in Russian, weeks start on Monday, its
// buttons read "Выбрать" and "Отмена", and every text reads in both modes.
TEST(DatePickerDialog, RussianNamesAndButtonsInBothModes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        // No parent is passed, so the unique_ptr owns the dialog and destroys it at the end of
        // each pass.
        std::unique_ptr<QDialog> dialog(makeDatePickerDialog(QStringLiteral("test-date-picker"),
                                                             QStringLiteral("Выбор даты"), QDate(2020, 1, 1),
                                                             QDate(2030, 1, 1), QDate(2026, 12, 28), nullptr));
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->locale().language(), QLocale::Russian);
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QStringLiteral("декабрь"));
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(days, nullptr);
        // Row 0 of the view's model holds the day names. Monday at column 1 and Sunday at column 7
        // together pin down the language and the first day of the week.
        EXPECT_EQ(days->model()->data(days->model()->index(0, 1)).toString(), QStringLiteral("пн"));
        EXPECT_EQ(days->model()->data(days->model()->index(0, 7)).toString(), QStringLiteral("вс"));
        auto* choose = dialog->findChild<QPushButton*>(QStringLiteral("date-picker-choose"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("date-picker-cancel"));
        ASSERT_TRUE(choose != nullptr && cancel != nullptr);
        EXPECT_EQ(choose->text(), QStringLiteral("Выбрать"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
        const QImage image = dialog->grab().toImage();
        EXPECT_TRUE(image.save(testing::screenshotPath(QStringLiteral("date_picker") +
                                                       (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
        for (const auto& finding : testing::lowContrastTexts(*dialog, image)) ADD_FAILURE() << finding;
        // The new date falls in another month and year than the opening one, yet stays between the
        // 2020 and 2030 dates given above.
        calendar->setSelectedDate(QDate(2027, 1, 4));
        QTest::mouseClick(choose, Qt::LeftButton);
        // The dialog was opened with show(), not exec(), so control stays here and the result can
        // be read right after the click.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(calendar->selectedDate(), QDate(2027, 1, 4));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
