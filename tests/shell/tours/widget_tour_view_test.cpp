/*
 * Checks how a tour brings a hidden widget into sight when scroll areas are nested. The fixture
 * shows a real window, the tree is built over it, and the moves computed for the button are
 * compared with the geometry and then applied. The window must be exposed first, since the
 * viewport heights are read from the laid out widgets.
 */
#include "shell/tours/widget_tour_view.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// A button far down a scrolled column, inside a second, outer column.
struct NestedScrolls {
    // The scroll areas take over their contents in setWidget, and the window owns the outer area,
    // so destroying the window frees the whole tree.
    NestedScrolls() {
        window.resize(400, 300);
        outer = new QScrollArea(&window);
        outer->setGeometry(0, 0, 400, 300);
        auto* outerContent = new QWidget;
        outerContent->resize(380, 900);
        inner = new QScrollArea(outerContent);
        inner->setGeometry(0, 500, 360, 200);
        auto* innerContent = new QWidget;
        innerContent->resize(340, 1000);
        button = new QPushButton(QStringLiteral("Выдать"), innerContent);
        button->setGeometry(20, 700, 100, 40);
        inner->setWidget(innerContent);
        outer->setWidget(outerContent);
        window.show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(&window));
    }
    QWidget window;
    QScrollArea* outer;
    QScrollArea* inner;
    QPushButton* button;
};

TEST(WidgetTourViewTest, ScrollMovesBringTheViewToTheMiddleOfEachScrollable) {
    NestedScrolls screen;
    WidgetTourTree tree(&screen.window);
    const std::vector<TourScrollMove> moves = tree.view(screen.button)->scrollMovesIntoView();
    ASSERT_EQ(moves.size(), 2u);
    const int innerViewport = screen.inner->viewport()->height();
    const int outerViewport = screen.outer->viewport()->height();
    EXPECT_EQ(moves[0].from, 0.0);
    // The button's centre is at 700 + 40 / 2 = 720 in the inner content; the outer target uses 500
    // + 200 / 2 = 600.
    EXPECT_EQ(moves[0].to, 720.0 - innerViewport / 2);
    EXPECT_EQ(moves[1].from, 0.0);
    // The inner area itself is centred in the outer one.
    EXPECT_NEAR(moves[1].to, 600.0 - outerViewport / 2, 1.0);
    for (const TourScrollMove& move : moves) move.apply(move.to);
    const QPoint centre = screen.button->mapTo(&screen.window, screen.button->rect().center());
    const QPoint viewportCentre =
        screen.inner->viewport()->mapTo(&screen.window, screen.inner->viewport()->rect().center());
    // Integer halves in rect().center() can differ by a pixel.
    EXPECT_LE(std::abs(centre.y() - viewportCentre.y()), 1);
    // In place nothing moves any more.
    EXPECT_TRUE(tree.view(screen.button)->scrollMovesIntoView().empty());
}

}  // namespace
}  // namespace nurv
