/*
 * Checks the list kit's small rules one at a time: where menus open, how high rows and
 * placeholders are, how cells and toolbars share space, and which colours and texts a chip gets.
 * These are plain functions called with numbers chosen on and around their limits, so no list has
 * to be shown. Hover hints are the exception: they need a real widget with events sent to it, and
 * their delay runs on a fake clock that the test moves forward by hand.
 */
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/kit/row_context_menu.h"
#include "ui/kit/row_value_chip.h"
#include "ui/kit/section_toolbar_size.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

TEST(HoverHint, ABlankHintLeavesTheViewAloneAndATextIsTrimmed) {
    QWidget view;
    EXPECT_EQ(wrapWithHoverHint(QStringLiteral("   "), &view), &view);
    EXPECT_TRUE(view.toolTip().isEmpty());
    EXPECT_EQ(wrapWithHoverHint(QStringLiteral("  Оплата картой "), &view), &view);
    EXPECT_EQ(view.toolTip(), QStringLiteral("Оплата картой"));
    EXPECT_EQ(view.toolTipDuration(), kHoverHintDurationMs);
}

TEST(HoverHint, ShowsAfterTheRestOfThePointerAndGoesWhenItLeaves) {
    // Declared before the window, so it outlives the label and the hint on it that was given the
    // clock.
    testing::FakeClock clock;
    QWidget window;
    window.resize(400, 200);
    auto* view = new QLabel(QStringLiteral("Оплата…"), &window);
    view->setGeometry(100, 100, 80, 24);
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    ASSERT_EQ(wrapWithHoverHint(QStringLiteral(" Оплата картой "), view, clock), view);
    auto* hint = view->findChild<HoverHintWrapper*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->message(), QStringLiteral("Оплата картой"));

    QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), view->mapToGlobal(QPointF(5, 5)));
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(view, &tip)) << "the toolkit's own tooltip is held back";
    QApplication::sendEvent(view, &enter);
    // 299 ms and then 1 more: the hint is due at exactly 300 ms of rest.
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(hint->hintShown());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(hint->hintShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(hint->hintShown());

    // Leaving within the wait shows nothing.
    QApplication::sendEvent(view, &enter);
    clock.advance(std::chrono::milliseconds(200));
    QApplication::sendEvent(view, &leave);
    // 200 + 500 passes the 300 ms mark, so a countdown that the leave event had not stopped would
    // show the hint here.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(hint->hintShown());
}

TEST(RowContextMenuOrigin, FlipsLeftAtTheRightEdgeAndClampsToTheOverlay) {
    struct Case {
        QPoint pointer;
        QPoint origin;
    };
    const QSize overlay(1000, 700);
    // The menu counts as 236 px wide: 764 + 236 = 1000 still fits, while 900 passes the edge and
    // becomes 900 - 236 = 664. The menu's height plays no part; y is held between 0 and the
    // overlay's own height.
    const Case cases[] = {
        {{100, 200}, {100, 200}}, {{764, 200}, {764, 200}},  // exactly fits
        {{900, 200}, {664, 200}},                            // opens to the left of the pointer
        {{120, 800}, {120, 700}},                            // y clamped to the overlay height
        {{200, -5}, {200, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowContextMenuOrigin(c.pointer, overlay), c.origin) << c.pointer.x();
    EXPECT_EQ(rowContextMenuOrigin({150, 10}, QSize(200, 100)), QPoint(0, 10));  // narrow overlay: clamp to 0
}

TEST(ContextSubmenuLeft, OpensRightOverlappingFourPixelsElseLeft) {
    // The parent's left plus its width, less the overlap: 100 + 250 - 4.
    EXPECT_EQ(contextSubmenuLeft(100, 250, 1000), 346);
    // On the other side the overlap is the same: 700 - 236 + 4 = 468.
    EXPECT_EQ(contextSubmenuLeft(700, 250, 1000), 468);  // 946 + 236 passes 1000
    EXPECT_EQ(contextSubmenuLeft(100, 250, 300), 0);     // clamped to 0
}

TEST(ContextSubmenuTop, StaysLevelWithItsEntryElseMovesUpInsideTheWindow) {
    struct Case {
        int entryTop, menuHeight, overlayHeight, expected;
    };
    // The submenu stays level while top plus height is within the overlay; otherwise its top is
    // overlay minus height, as in 1000 - 400 = 600. For a height of 1200 that gives -200, which is
    // raised to 0.
    const Case cases[] = {
        {100, 300, 1000, 100},                       // fits below
        {700, 300, 1000, 700},                       // bottom exactly at the edge
        {701, 300, 1000, 700},                       // one pixel past: moved up
        {900, 400, 1000, 600}, {50, 1200, 1000, 0},  // taller than the window: from its top
    };
    for (const Case& c : cases)
        EXPECT_EQ(contextSubmenuTop(c.entryTop, c.menuHeight, c.overlayHeight), c.expected) << c.entryTop;
}

TEST(EmptyStateLook, AdaptsToTheSlotHeight) {
    // 60 and 72 lie on either side of the limit for the single line, 100 and 110 on either side of
    // the one for the larger icon and second text line.
    EXPECT_TRUE(emptyStateLook(60).singleLine);
    const EmptyStateLook small = emptyStateLook(100);
    EXPECT_FALSE(small.singleLine);
    EXPECT_EQ(small.iconSize, 24);
    EXPECT_EQ(small.maxLines, 1);
    const EmptyStateLook tall = emptyStateLook(110);
    EXPECT_EQ(tall.iconSize, 34);
    EXPECT_EQ(tall.maxLines, 2);
    EXPECT_EQ(emptyStateLook(-1).iconSize, 34);  // unbounded counts as tall
    EXPECT_FALSE(emptyStateLook(72).singleLine);
}

TEST(RowHeightLimits, DenseExplicitAndStandardDensity) {
    DataListRow row;
    EXPECT_EQ(rowHeightLimits(row, false).maximum, 64);
    EXPECT_EQ(rowHeightLimits(row, false).minimum, 40);
    EXPECT_EQ(rowHeightLimits(row, true).maximum, 72);
    row.dense = true;
    EXPECT_EQ(rowHeightLimits(row, false).maximum, 46);
    EXPECT_EQ(rowHeightLimits(row, true).minimum, 38);
    // dense is still set here, yet the explicit height decides: 52 replaces the dense maximum and
    // the minimum drops to 30.
    row.height = 52;
    EXPECT_EQ(rowHeightLimits(row, true).maximum, 52);
    EXPECT_EQ(rowHeightLimits(row, true).minimum, 30);
}

TEST(RowValueChip, AlertWinsThenAccentElseWarning) {
    const AppColors& c = currentAppColors();
    // The flags are accent, then alert; with both set, alert decides the colour.
    EXPECT_EQ(rowValueChipColors({QStringLiteral("x"), true, true}).text, c.danger);
    EXPECT_EQ(rowValueChipColors({QStringLiteral("x"), true, false}).background, c.primaryTint);
    EXPECT_EQ(rowValueChipColors({QStringLiteral("x"), false, false}).text, c.warning);
    EXPECT_EQ(rowValueChipText({}), QStringLiteral("-"));
    EXPECT_EQ(cellTitleSubtitle(QString()).text, QStringLiteral("-"));
}

TEST(DataListCells, RawFlexesShareTheWidthAndActionsTakeTheirBox) {
    DataListRow row;
    row.tableKey = QStringLiteral("clients");
    row.cells = {{{QStringLiteral("a")}, 2}, {{QStringLiteral("b")}, 1}, {{QStringLiteral("c")}, 1}};
    // 54 px lie before the first cell; the other 400 are split 2 : 1 : 1 into 200, 100 and 100.
    const QRect rect(0, 0, 54 + 400, 64);
    std::vector<QRect> cells = dataListCellRects(row, rect);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], QRect(54, 0, 200, 64));
    // QRect::right() is the last pixel inside: 354 + 100 - 1.
    EXPECT_EQ(cells[2].right(), 453);
    EXPECT_TRUE(dataListActionsRect(row, rect).isNull());  // no actions: no box
    row.contextActions = {{QStringLiteral("details"), QStringLiteral("Открыть детали")}};
    // 56 px wider than before, which the actions box takes up, so the cells still end at 453.
    cells = dataListCellRects(row, QRect(0, 0, 510, 64));
    EXPECT_EQ(cells[2].right(), 453);
    EXPECT_EQ(dataListActionsRect(row, QRect(0, 0, 510, 64)), QRect(454, 0, 56, 64));
    EXPECT_EQ(dataListCellKey(QStringLiteral("clients"), 2), QStringLiteral("windows_table_data_cell_clients_2"));
}

TEST(SectionToolbarSizeTest, OverridesScaleWidthAndOnlyAChangedHeight) {
    SectionToolbarSize size = sectionToolbarSize(std::nullopt, 800, 900);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, std::nullopt);
    // In basis points 10000 is the whole, so 5000 of 800 gives 400. A height of 10000 changes
    // nothing and leaves the height unset, as without an override.
    size = sectionToolbarSize(PanelBasisPoints{5000, 10000}, 800, 900);
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, std::nullopt);
    // The height now differs from the whole, so it is set: 900 * 2500 / 10000 = 225.
    size = sectionToolbarSize(PanelBasisPoints{10000, 2500}, 800, 900);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 225);
}

}  // namespace
}  // namespace nurv
