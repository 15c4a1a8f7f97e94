/*
 * Checks with exact pixel numbers where the tour card lands beside its anchor. The first tests
 * call the placement functions directly with a made-up card, and the last two put a widget into
 * the layout and read its geometry. The numbers rest on three distances: 12 px kept free around
 * the regions, 16 px between anchor and card, and 24 px from the corner when there is no anchor.
 * Anchors are written as left, top, right, bottom, but cards as x, y, width, height.
 */
#include "shell/tours/tour_bubble_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nurv {
namespace {

// A card 300 wide and 150 high at its natural width whose text wraps when
// narrowed: its height grows as its width shrinks.
QSizeF wrappingCard(double maxWidth, double maxHeight) {
    const double width = std::min(300.0, maxWidth);
    // The area stays 45000: a width of 292 gives 154.1, rounded up to 155. A width of 0 gives
    // height 0 instead of a division by zero.
    const double height = width > 0 ? std::ceil(300.0 * 150.0 / width) : 0;
    return {width, std::min(height, maxHeight)};
}

TEST(TourBubbleLayoutTest, PlacementsBesideTheAnchor) {
    struct Case {
        const char* name;
        QSizeF overlay;
        std::optional<BubbleEdges> anchor;
        bool sideFirst;
        QPointF drag;
        std::optional<BubblePlacement> placement;
        QRectF card;
    };
    // Corner: 1000 - 24 - 300 = 676. Under: 90 + 16 = 106. Over left: 800 - 16 - 300 = 484 and 600
    // - 16 - 150 = 434. Dragging is limited by the overlay itself and not by the 12 px margin, so
    // x stops at 1000 - 300 = 700 and y at 0.
    const std::vector<Case> cases = {
        {"no anchor: bottom-right corner", {1000, 700}, std::nullopt, false, {}, std::nullopt, {676, 526, 300, 150}},
        {"upper half: under, left edges aligned",
         {1000, 700},
         BubbleEdges{100, 50, 200, 90},
         false,
         {},
         BubblePlacement::under,
         {100, 106, 300, 150}},
        {"bottom right without room under: over and to the left",
         {1000, 700},
         BubbleEdges{800, 600, 980, 680},
         false,
         {},
         BubblePlacement::overLeft,
         {484, 434, 300, 150}},
        {"manual step with 280 px on the right: narrowed side card",
         {700, 700},
         BubbleEdges{40, 20, 380, 660},
         true,
         {},
         BubblePlacement::right,
         {396, 20, 292, 155}},
        {"side first with room on the right keeps the natural size",
         {1200, 700},
         BubbleEdges{100, 300, 300, 340},
         true,
         {},
         BubblePlacement::right,
         {316, 300, 300, 150}},
        {"dragged beyond the edge stops at the edge",
         {1000, 700},
         BubbleEdges{100, 50, 200, 90},
         false,
         {5000, -5000},
         BubblePlacement::under,
         {700, 0, 300, 150}},
        {"screen narrower than 24 px: width limit 0", {20, 700}, std::nullopt, false, {}, std::nullopt, {0, 676, 0, 0}},
    };
    for (const Case& c : cases) {
        const BubblePosition position = placeBubbleBeside(c.overlay, c.anchor, c.sideFirst, c.drag, wrappingCard);
        EXPECT_EQ(position.placement, c.placement) << c.name;
        EXPECT_EQ(position.card, c.card) << c.name;
    }
}

TEST(TourBubbleLayoutTest, CrowdedScreenTakesTheLargestRegionAtLeastTheMinimum) {
    // The anchor covers most of the screen: no side fits 300 × 150; the strip
    // under it (200 wide at most, 84 high) passes only the second minimum.
    const BubblePosition tight = placeBubbleBeside({260, 400}, BubbleEdges{12, 12, 248, 288}, false, {}, wrappingCard);
    // The strip runs from 288 + 16 = 304 to 400 - 12 = 388. At width 236 the card wants a height
    // of 191 and is cut to 84.
    ASSERT_EQ(tight.placement, BubblePlacement::under);
    EXPECT_EQ(tight.card.top(), 304);
    EXPECT_EQ(tight.card.width(), 236);
    EXPECT_EQ(tight.card.height(), 84);
    // Nothing at all: the bottom-right corner at the natural limits.
    const BubblePosition none = placeBubbleBeside({260, 400}, BubbleEdges{0, 0, 260, 400}, false, {}, wrappingCard);
    EXPECT_EQ(none.placement, std::nullopt);
    // The width limit is 260 - 24 = 236, which makes the card 191 high, so its top is 400 - 24 -
    // 191 = 185.
    EXPECT_EQ(none.card, QRectF(0, 185, 236, 191));
}

TEST(TourBubbleLayoutTest, RegionsAndOffsetsFollowTheirTables) {
    const BubbleEdges safe{12, 12, 988, 688};
    const BubbleEdges anchor{400, 300, 500, 340};
    EXPECT_EQ(bubbleRegion(safe, anchor, BubblePlacement::overRight), (BubbleEdges{516, 12, 988, 284}));
    EXPECT_EQ(bubbleRegion(safe, anchor, BubblePlacement::left), (BubbleEdges{12, 12, 384, 688}));
    // The clamp's upper bound never falls below its lower bound.
    EXPECT_EQ(bubbleOffset(BubblePlacement::right, BubbleEdges{516, 12, 988, 100}, anchor, {300, 150}),
              QPointF(516, 12));
}

// A card whose height depends on the height offered to it.
class OfferedHeightCard : public QWidget, public BubbleCardSizing {
public:
    QSizeF sizeWithin(double maxWidth, double maxHeight) override {
        offered = maxHeight;
        // The jump at 250 reveals which limit was offered: 600 - 24 = 576 gives a card 260 high,
        // while a limit below 250 would give 90 and another position.
        return {std::min(maxWidth, 200.0), maxHeight >= 250 ? 260.0 : 90.0};
    }
    double offered = 0;
};

TEST(TourBubbleLayoutTest, CardThatSizesItselfIsAskedWithTheOfferedHeight) {
    TourBubbleLayout layer;
    layer.resize(800, 600);
    auto* card = new OfferedHeightCard;
    layer.setCard(card);
    EXPECT_EQ(card->offered, 576);
    EXPECT_EQ(card->geometry(), QRect(576, 316, 200, 260));
}

TEST(TourBubbleLayoutTest, WidgetPlacesItsCardAndFollowsTheAnchor) {
    TourBubbleLayout layer;
    layer.resize(1000, 700);
    auto* card = new QWidget;
    card->setFixedSize(300, 150);
    // The layer is not shown and no events are processed, so each setter has to place the card at
    // once.
    layer.setCard(card);
    EXPECT_EQ(card->geometry(), QRect(676, 526, 300, 150));
    layer.setAnchor(QRectF(100, 50, 100, 40));
    EXPECT_EQ(card->geometry(), QRect(100, 106, 300, 150));
    layer.setDragOffset(QPointF(-20, 10));
    EXPECT_EQ(card->geometry(), QRect(80, 116, 300, 150));
}

}  // namespace
}  // namespace nurv
