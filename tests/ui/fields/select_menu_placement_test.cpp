#include "ui/fields/select_menu_placement.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

struct OpensBelowCase {
    double height;
    double top;
    double bottom;
    bool below;
};

TEST(SelectMenuOpensBelow, ComparesTheRoomBelowWithTheRoomAbove) {
    const OpensBelowCase cases[] = {
        {800, 100, 146, true},   // plenty below
        {800, 650, 696, false},  // top 150 px above the bottom: 96 below, far more above
        {800, 604, 650, true},   // bottom 150 px above the bottom: 142 below
        {800, 600, 672, true},   // exactly 120 below
        {800, 610, 673, false},  // 119 below, far more above
        {200, 40, 86, true},     // 106 below, 32 above: more below
        {0, 600, 640, true},     // no size yet
    };
    for (const OpensBelowCase& c : cases) {
        EXPECT_EQ(selectMenuOpensBelow(QSizeF(400, c.height), QRectF(10, c.top, 100, c.bottom - c.top)), c.below)
            << c.height << " " << c.top;
    }
}

TEST(SelectMenuPlacement, WidthGrowsToTheMinimumWithinTheWindowMargins) {
    struct Case {
        double overlayWidth, anchorLeft, anchorWidth, minimum;
        double width, left;
        bool sameWidth;
    };
    const Case cases[] = {
        {1000, 100, 190, 0, 190, 100, true},       {1000, 100, 190, 240, 240, 100, false},
        {1000, 900, 120, 240, 240, 752, false},  // kept 8 px from the right edge
        {1000, 2, 120, 0, 120, 8, true},         // never closer than 8 px on the left
        {300, 20, 120, 400, 284, 8, false},      // never wider than the window minus 16
        {1000, 100, 190.5, 190, 190.5, 100, true},
    };
    for (const Case& c : cases) {
        const SelectMenuPlacement p =
            placeSelectMenu(QSizeF(c.overlayWidth, 800), QRectF(c.anchorLeft, 100, c.anchorWidth, 46), c.minimum, 1);
        EXPECT_DOUBLE_EQ(p.width, c.width);
        EXPECT_DOUBLE_EQ(p.left, c.left);
        EXPECT_EQ(p.sameWidth, c.sameWidth);
    }
}

TEST(SelectMenuPlacement, SameWidthPanelsOverlapTheBorderOthersKeepAGap) {
    const SelectMenuPlacement same = placeSelectMenu(QSizeF(1000, 800), QRectF(100, 100, 190, 46), 0, 1);
    EXPECT_TRUE(same.below);
    EXPECT_DOUBLE_EQ(same.gap, -1);
    EXPECT_DOUBLE_EQ(same.top, 145);
    EXPECT_DOUBLE_EQ(same.maxHeight, 800 - 146 - 8);

    const SelectMenuPlacement wide = placeSelectMenu(QSizeF(1000, 800), QRectF(100, 700, 190, 46), 240, 1);
    EXPECT_FALSE(wide.below);
    EXPECT_DOUBLE_EQ(wide.gap, 4);
    EXPECT_DOUBLE_EQ(wide.maxHeight, 700 - 8 - 4);
    EXPECT_DOUBLE_EQ(wide.bottomDistance, 800 - 700 + 4);

    const SelectMenuPlacement cramped = placeSelectMenu(QSizeF(1000, 60), QRectF(100, 10, 190, 46), 0, 1);
    EXPECT_DOUBLE_EQ(cramped.maxHeight, 48);
}

}  // namespace
}  // namespace nurv
