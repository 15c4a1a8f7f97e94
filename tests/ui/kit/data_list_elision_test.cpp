// A row painted by the list's delegate never draws a text wider than its
// box: a text that does not fit is cut with «…», a word wider than a line
// too, and the whole text is the cell's hover hint.

#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "support/async_test.h"
#include "support/recording_paint_device.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace nurv {
namespace {

constexpr int kCellPadding = 8;  // the delegate's padding inside a cell

// A table row of the narrow name cell and a wide one.
DataListRow tableRow(const QString& name, const std::optional<QString>& subtitle, int maxLines,
                     const QString& key = QStringLiteral("repair_1")) {
    DataListRow row;
    row.key = key;
    row.tableKey = QStringLiteral("repairs");
    DataListCell nameCell;
    // Without a subtitle the cell holds plain text. An empty optional is not the same as an empty
    // string, which would still build a two-part cell.
    nameCell.content = subtitle ? cellTitleSubtitle(name, *subtitle) : CellContent{name};
    nameCell.maxLines = maxLines;
    row.cells = {nameCell, DataListCell{CellContent{QStringLiteral("Горный 12")}, 9}};
    return row;
}

// Fills the title and subtitle and leaves out the table key and cells that tableRow sets.
DataListRow listRow(const QString& title, const QString& subtitle) {
    DataListRow row;
    row.key = QStringLiteral("bike_1");
    row.title = title;
    row.subtitle = subtitle;
    return row;
}

// One row to paint at a given width. Only the start of the cut text is named, because how many
// letters fit before the ellipsis depends on the font.
struct ElisionCase {
    const char* what;
    DataListRow row;
    int rowWidth;
    QString cutWord;  // the start of the text that must show, cut
};

// The box the first cell's (or the list title's) text is drawn in.
QRect textBoxOf(const DataListRow& row, const QRect& rowRect) {
    // Takes the padding off the left and right of the first cell. A cell 100 px wide starting at 0
    // gives a box from 8 that is 84 px wide.
    if (row.tableMode()) return dataListCellRects(row, rowRect).front().adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QRect inner = rowRect.marginsRemoved(row.extraInsets);
    // The text starts after the leading box and one padding, and the width loses the leading box
    // and a padding on both sides. In a row 150 px wide without extra insets, that leaves 150 -
    // kListLeadingBox - 16.
    return {inner.left() + kListLeadingBox + kCellPadding, inner.top(),
            inner.width() - kListLeadingBox - 2 * kCellPadding, inner.height()};
}

TEST(DataListElisionTest, ARowNarrowerThanItsTextDrawsItCutWithAnEllipsisInBothThemes) {
    const ElisionCase cases[] = {
        {"one long word, room for two lines", tableRow(QStringLiteral("Алексеева"), std::nullopt, 2), 714,
         QStringLiteral("Ал")},
        {"a name of three words over a subtitle",
         tableRow(QStringLiteral("Алексеева Мария Петровна"), QStringLiteral("+7 900 000-00-01"), 2), 714,
         QStringLiteral("Ал")},
        {"one line only", tableRow(QStringLiteral("Алексеева Мария"), std::nullopt, 1), 714, QStringLiteral("Ал")},
        {"a list title", listRow(QStringLiteral("Городской Алексеевский 3"), QString()), 150, QStringLiteral("Гор")},
        {"a list subtitle", listRow(QStringLiteral("Горный"), QStringLiteral("Точка «Набережная Алексеевская»")), 150,
         QStringLiteral("Точ")},
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const ElisionCase& one : cases) {
            SCOPED_TRACE(std::string(one.what) + (dark ? ", dark" : ", light"));
            DataListModel model;
            model.setRows({one.row});
            DataListDelegate delegate;
            const QModelIndex index = model.index(0);
            QStyleOptionViewItem option;
            // The height comes from the same row that is painted, so a cell allowed two lines gets
            // the room the list would give it.
            option.rect = QRect(0, 0, one.rowWidth, dataListRowHeight(one.row, false));
            // The device keeps a record of the draw calls, so the test can compare the position
            // and wording of each text instead of looking at pixels.
            testing::RecordingPaintDevice device(option.rect.size());
            QPainter painter(&device);
            delegate.paint(&painter, option, index);
            // The painting is ended before the recorded calls are read.
            painter.end();
            const QRect box = textBoxOf(one.row, option.rect);
            bool cutShown = false;
            for (const testing::RecordedDraw& draw : device.draws()) {
                if (draw.kind != testing::RecordedDraw::text) continue;
                // A text belongs to the tested box when its left edge lies in it, with 1 px to
                // spare on the left. Texts of the neighbouring cell start further right and are
                // not measured against this box.
                if (draw.rect.left() >= box.left() - 1 && draw.rect.left() <= box.right()) {
                    // The slack of 1.5 px absorbs rounding in text widths: with a box ending at
                    // 100, a text may reach 101.5.
                    EXPECT_LE(draw.rect.right(), box.right() + 1.5) << "\"" << draw.drawnText.toStdString() << "\"";
                }
                // The width check alone would also pass if nothing were drawn, so at least one
                // text must begin as expected and end with the ellipsis character.
                if (draw.drawnText.startsWith(one.cutWord) && draw.drawnText.endsWith(QChar(0x2026))) cutShown = true;
            }
            EXPECT_TRUE(cutShown) << "no text starting \"" << one.cutWord.toStdString() << "\" cut with «…»";
        }
    }
    setAppDarkMode(false);
}

// The hints in a shown list, and its screenshots.
TEST(DataListElisionTest, ACutCellShowsItsWholeTextAsItsHoverHintAndAFittingOneNoneInBothThemes) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        testing::fillWithPageBackground(window);
        window.resize(780, 260);
        auto* layout = new QVBoxLayout(&window);
        auto* view = new DataListView;
        layout->addWidget(view);
        DataListRow own = tableRow(QStringLiteral("Алексеева Мария Петровна"), std::nullopt, 1, QStringLiteral("own"));
        // This name is cut as well, but the cell brings a hint of its own, which must win over the
        // whole text.
        own.cells.front().hoverText = QStringLiteral("Клиент ремонта");
        view->listModel()->setRows({tableRow(QStringLiteral("Алексеева Мария Петровна"),
                                             QStringLiteral("+7 900 000-00-01"), 2, QStringLiteral("cut")),
                                    tableRow(QStringLiteral("Ли"), std::nullopt, 2, QStringLiteral("fits")), own});
        window.show();
        ASSERT_TRUE(testing::waitForWindowExposed(&window));
        // Sends the delegate a tooltip event made by hand at the centre of the row's first cell,
        // so no real hovering or delay is involved. The rectangle and the point are in viewport
        // coordinates, and only the event's global position is mapped to the screen.
        const auto hintAt = [view](int row) {
            const QModelIndex index = view->listModel()->index(row);
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.rect = view->visualRect(index);
            const QPoint at = dataListCellRects(*view->listModel()->rowAt(row), option.rect).front().center();
            QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            // A cell without a hint leaves the event to the view.
            view->listDelegate()->helpEvent(&event, view, option, index);
            // The accepted flag decides, not the tooltip's text alone: the hint of a row asked
            // earlier may still be showing and would be taken for this row's.
            return event.isAccepted() ? QToolTip::text() : QString();
        };
        // The title and the subtitle are joined by a line break, so the hint holds both parts of
        // the cell.
        EXPECT_EQ(hintAt(0), QStringLiteral("Алексеева Мария Петровна\n+7 900 000-00-01"));
        EXPECT_EQ(hintAt(1), QString());
        EXPECT_EQ(hintAt(2), QStringLiteral("Клиент ремонта"));
        // Hides the last hint so that it does not linger into the screenshot or the next pass.
        QToolTip::hideText();
        EXPECT_TRUE(testing::saveScreenshot(
            window, dark ? QStringLiteral("data_list_cut_rows_dark") : QStringLiteral("data_list_cut_rows_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
