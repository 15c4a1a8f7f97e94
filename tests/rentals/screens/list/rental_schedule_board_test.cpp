// The schedule board on its own, inside the application's themed content at
// the workspace's width: its toolbar controls keep their whole labels when
// the strip must scroll, and in the dark theme nothing of the board paints a
// light background of its own.

#include "rentals/screens/list/rental_schedule_board.h"

#include "rentals/screens/list/rental_schedule_rows.h"
#include "ui/painters/day_timeline_painter.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

#include "settings/settings_select_choice.h"
#include "support/fake_clock.h"
#include "ui_screenshots.h"

namespace nurv {
namespace {

InventoryItemRecord boardBike(std::int64_t id, const char* name) {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = name;
    bike.category = "adult";
    bike.category_name = "Взрослый";
    bike.status = "available";
    return bike;
}

class RentalScheduleBoardTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setAppDarkMode(GetParam());
        RentalScheduleBoardActions actions;
        actions.newRental = [] {};
        actions.newBookingFromSlot = [this](const NewBookingSlot&) { created.push_back("booking"); };
        actions.newRentalFromSlot = [this](const NewRentalSlot&) { created.push_back("rental"); };
        board = new RentalScheduleBoard(std::move(actions), clock);
        RentalScheduleBoardInputs inputs = board->inputs();
        auto handOver = std::make_shared<RentalBoardHandOver>();
        handOver->bikes = {boardBike(1, "Stels Navigator 500"), boardBike(2, "Forward Sporting")};
        inputs.handOver = handOver;
        board->setInputs(inputs);
        content.reset(wrapApplicationContent(board));
        // The rentals section's width beside the menu at a 1400 px window.
        content->resize(1160, 600);
        content->show();
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    }
    void TearDown() override {
        content.reset();
        setAppDarkMode(false);
    }
    QColor pixelAt(QWidget* widget, QPoint at) {
        const QImage image = content->grab().toImage();
        return image.pixelColor(widget->mapTo(content.get(), at));
    }

    testing::FakeClock clock;
    std::vector<std::string> created;
    RentalScheduleBoard* board = nullptr;
    std::unique_ptr<ApplicationContent> content;
};

TEST_P(RentalScheduleBoardTest, ToolbarButtonsKeepTheirWholeLabelsAndTheStripScrolls) {
    auto* toolbar = board->findChild<QScrollArea*>(QStringLiteral("rental-board-toolbar"));
    ASSERT_NE(toolbar, nullptr);
    for (const char* name :
         {"rental-board-new-rental", "rental-board-back", "rental-board-today", "rental-board-forward"}) {
        SCOPED_TRACE(name);
        auto* button = board->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr);
        auto* label = button->findChild<QLabel*>(QStringLiteral("toolbar-action-label"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    EXPECT_EQ(board->findChild<QPushButton*>(QStringLiteral("rental-board-new-rental"))
                  ->findChild<QLabel*>(QStringLiteral("toolbar-action-label"))
                  ->text(),
              QStringLiteral("Новый прокат"));
    // The controls do not fit the section's width: the strip scrolls.
    EXPECT_GT(toolbar->widget()->width(), toolbar->viewport()->width());
    EXPECT_GT(toolbar->horizontalScrollBar()->maximum(), 0);
}

TEST_P(RentalScheduleBoardTest, TheToolbarStripAndTheRowsAreaShowThePageBackground) {
    const QColor page = currentAppColors().pageBackground;
    auto* day = board->findChild<QLabel*>(QStringLiteral("rental-board-day"));
    ASSERT_NE(day, nullptr);
    EXPECT_FALSE(day->text().isEmpty());
    // Beside the day's caption, in the toolbar strip.
    EXPECT_EQ(pixelAt(day, QPoint(day->width() + 3, 2)).name(), page.name());
    // Below the two bike rows, in the rows area and the bike column's area.
    QWidget* rows = board->rowsArea()->viewport();
    EXPECT_EQ(pixelAt(rows, QPoint(40, rows->height() - 20)).name(), page.name());
    auto* bikes = board->findChild<QScrollArea*>(QStringLiteral("rental-schedule-bikes-area"));
    ASSERT_NE(bikes, nullptr);
    EXPECT_EQ(pixelAt(bikes->viewport(), QPoint(20, bikes->viewport()->height() - 20)).name(), page.name());
}

// The create-kind field shows the kind chosen, and a drag creates that kind.
TEST_P(RentalScheduleBoardTest, TheChosenCreateKindIsShownAndADragCreatesIt) {
    auto* kind = board->findChild<SelectField*>(QStringLiteral("rental-board-create-kind"));
    ASSERT_NE(kind, nullptr);
    const InventoryItemRecord bike = board->bikes().front();
    for (const auto& [index, expected] : {std::pair<int, const char*>{1, "booking"}, {0, "rental"}}) {
        SCOPED_TRACE(expected);
        created.clear();
        ASSERT_TRUE(testing::chooseSelectEntry(kind, index));
        ASSERT_TRUE(kind->value().has_value());
        EXPECT_EQ(kind->value()->toString(), QString::fromUtf8(expected));
        EXPECT_EQ(board->createKind(), expected);
        if (index == 1) {
            // The strip scrolled to its end, where the field is.
            for (QWidget* up = kind->parentWidget(); up != nullptr; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up)) {
                    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
                    break;
                }
            }
            EXPECT_TRUE(testing::saveScreenshot(*content, GetParam()
                                                              ? QStringLiteral("rental_board_new_booking_dark")
                                                              : QStringLiteral("rental_board_new_booking_light")));
        }
        board->startScheduleNewPeriod(bike, 20, 4);
        EXPECT_EQ(created, std::vector<std::string>{expected});
    }
}

// Each row shows the hour grid of the board's zoom in the theme of the
// moment: the grid is painted once for all the rows, and again after the
// zoom or the theme changed.
TEST_P(RentalScheduleBoardTest, TheRowsShowTheGridOfTheZoomAndThemeOfTheMoment) {
    RentalScheduleCanvas* canvas = board->canvas();
    ASSERT_NE(canvas, nullptr);
    // The row alone, without its bars and its now line.
    const auto rowImage = [](QWidget* row) {
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        row->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const auto gridImage = [](QSize size, double zoom) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        DayTimelinePainter grid;
        grid.zoom = zoom;
        grid.pixelsPerMinute = kSchedulePixelsPerMinute * zoom;
        grid.paint(painter, QSizeF(size));
        painter.end();
        return image;
    };
    struct Step {
        const char* name;
        double zoom;
        bool dark;
    };
    const Step steps[] = {{"as opened", 1, GetParam()}, {"zoomed in", 2, GetParam()}, {"theme", 2, !GetParam()}};
    int painted = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        setAppDarkMode(step.dark);
        if (board->inputs().zoom != step.zoom) {
            RentalScheduleBoardInputs inputs = board->inputs();
            inputs.zoom = step.zoom;
            board->setInputs(inputs);
            QApplication::processEvents();
        }
        const std::int64_t bikeIds[] = {1, 2};
        for (const std::int64_t id : bikeIds) {
            RentalScheduleRow* row = canvas->rowOf(id);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(rowImage(row) == gridImage(row->size(), step.zoom)) << "bike " << id;
        }
        EXPECT_EQ(canvas->rowGridsPainted(), ++painted);
    }
}

// Each bike's row is elided once and drawn as it is at every later paint;
// new bikes (a renamed one) and another font elide the rows again, and the
// row then shows the new text elided in the new font.
TEST_P(RentalScheduleBoardTest, TheBikeColumnElidesEachRowOnceUntilTheBikesOrTheFontChange) {
    auto* column = content->findChild<RentalScheduleBikeColumn*>(QStringLiteral("rental-schedule-bikes"));
    ASSERT_NE(column, nullptr);
    const auto elidedTitle = [column](const char* name) {
        QFont bold = column->font();
        bold.setBold(true);
        return QFontMetrics(bold, column)
            .elidedText(QString::fromUtf8(name), Qt::ElideRight, kScheduleBikeColumnWidth - 18);
    };
    const int first = column->rowsElided();
    ASSERT_EQ(first, 2);
    EXPECT_EQ(column->shownTitle(0), elidedTitle("Stels Navigator 500"));
    column->repaint();
    static_cast<void>(content->grab());
    EXPECT_EQ(column->rowsElided(), first) << "painted again";

    const char* longName = "Stels Navigator 500 Disc MD 26 V020 Lady Edition";
    RentalScheduleBoardInputs inputs = board->inputs();
    auto handOver = std::make_shared<RentalBoardHandOver>();
    handOver->bikes = {boardBike(1, longName), boardBike(2, "Forward Sporting")};
    inputs.handOver = handOver;
    board->setInputs(inputs);
    column->repaint();
    EXPECT_EQ(column->rowsElided(), first + 2) << "new bikes";
    EXPECT_EQ(column->shownTitle(0), elidedTitle(longName));
    EXPECT_NE(column->shownTitle(0), QString::fromUtf8(longName)) << "the name is longer than the column";

    QFont larger = column->font();
    larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() + 6 : 20);
    column->setFont(larger);
    column->repaint();
    EXPECT_EQ(column->rowsElided(), first + 4) << "another font";
    EXPECT_EQ(column->shownTitle(0), elidedTitle(longName));
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, RentalScheduleBoardTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Dark") : std::string("Light");
                         });

}  // namespace
}  // namespace nurv
