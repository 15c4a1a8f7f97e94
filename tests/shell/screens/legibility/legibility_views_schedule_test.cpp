// The schedule's legend in both themes: its swatches are read in the
// rendered legend, and the cell states a person tells apart by colour alone
// (the active, planned and today cells, and the plain one) differ plainly;
// its labels pass the legibility check.

#include "staff/screens/schedule_month_grid.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Measures how far apart two colours are as the straight-line distance between their red, green
// and blue values, ignoring alpha. The test lays out four legend items in a row, renders the
// window and takes one pixel from each swatch. It then compares every pair of those pixels, so
// what counts is the colour on screen and not the one passed in. Entries, items and drawn pixels
// share one order, which lets an index find its label.
double colourDistance(QRgb a, QRgb b) {
    const double r = qRed(a) - qRed(b);
    const double g = qGreen(a) - qGreen(b);
    const double bl = qBlue(a) - qBlue(b);
    return std::sqrt(r * r + g * g + bl * bl);
}

TEST(LegibilityViewsScheduleTest, TheLegendsCellStatesDifferWithoutTheirIcons) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        fillWithPageBackground(window);
        auto* row = new QHBoxLayout(&window);
        struct Entry {
            QColor colour;
            const char* label;
        };
        // Built anew in each pass, after the theme switch, since the palette colours are read at
        // this moment.
        const std::vector<Entry> entries = {
            {scheduleStateColor(ScheduleCellState::active), "Активная смена"},
            {scheduleStateColor(ScheduleCellState::planned), "Запланирована"},
            {scheduleTodayColor(), "Сегодня"},
            {currentAppColors().surface, "Без смены"},
        };
        std::vector<ScheduleLegendItem*> items;
        for (const Entry& entry : entries) {
            items.push_back(new ScheduleLegendItem(entry.colour, QString::fromUtf8(entry.label)));
            // The layout gives the item to the window as its child, so the raw pointers in the
            // list last only until this pass ends.
            row->addWidget(items.back());
        }
        window.resize(720, 60);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        const QImage image = renderedAsShown(window);
        EXPECT_TRUE(saveScreenshot(image, (dark ? QStringLiteral("legibility_views_schedule_legend_dark")
                                                : QStringLiteral("legibility_views_schedule_legend_light"))));
        for (const LegibilityFinding& finding : legibilityFindings(window, image)) ADD_FAILURE() << finding;
        // Each swatch's middle, as drawn.
        std::vector<QRgb> drawn;
        for (const ScheduleLegendItem* item : items) {
            const QLabel* swatch = item->findChild<QLabel*>();
            ASSERT_NE(swatch, nullptr);
            drawn.push_back(image.pixel(swatch->mapTo(&window, swatch->rect().center())));
        }
        // Four swatches make six pairs. Channel differences of 30, 20 and 10 give about 37.4 and
        // fail; 30, 30 and 0 give about 42.4 and pass.
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_GE(colourDistance(drawn[i], drawn[j]), 40)
                    << entries[i].label << " " << QColor(drawn[i]).name().toStdString() << " and " << entries[j].label
                    << " " << QColor(drawn[j]).name().toStdString();
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
