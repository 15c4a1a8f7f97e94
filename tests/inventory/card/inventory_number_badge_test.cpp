// The inventory number badge of the inventory rows: its text and tooltip,
// the other colour of a missing number and the size it shrinks to.

#include "inventory/screens/card/inventory_number_badge.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace nurv {
namespace {

// Zero is treated like an absent number: both give the ellipsis and the tooltip about
// synchronisation. Padding fills up to three digits, so 7 becomes 007 while 1234 keeps its four.
TEST(InventoryNumberBadgeTest, TheNumberIsPaddedWithItsTooltipAndAMissingOneIsDrawnApart) {
    struct Case {
        std::optional<std::int64_t> number;
        QString text;
        QString tip;
        bool assigned;
    };
    for (const Case& c : std::vector<Case>{
             {7, QStringLiteral("007"), QStringLiteral("Инвентарный номер 007"), true},
             {1234, QStringLiteral("1234"), QStringLiteral("Инвентарный номер 1234"), true},
             {std::nullopt, QStringLiteral("…"), QStringLiteral("Инвентарный номер назначается после синхронизации"),
              false},
             {0, QStringLiteral("…"), QStringLiteral("Инвентарный номер назначается после синхронизации"), false}}) {
        // No parent is passed to the builder, so the unique_ptr is what deletes the badge.
        std::unique_ptr<InventoryNumberBadge> badge(buildInventoryNumberBadge(c.number));
        EXPECT_EQ(badge->text(), c.text);
        EXPECT_EQ(badge->toolTip(), c.tip);
        EXPECT_EQ(badge->assigned(), c.assigned);
        EXPECT_TRUE(badge->font().bold());
    }
    std::unique_ptr<InventoryNumberBadge> assigned(buildInventoryNumberBadge(42));
    std::unique_ptr<InventoryNumberBadge> missing(buildInventoryNumberBadge(std::nullopt));
    EXPECT_NE(assigned->styleSheet(), missing->styleSheet()) << "a missing number has another colour";
}

TEST(InventoryNumberBadgeTest, ANarrowBoxShrinksTheNumberUntilItFits) {
    InventoryNumberBadge badge(12345);
    badge.resize(200, 24);
    // Qt holds back a hidden widget's resize event until it is shown, so the full font size is
    // read after this call.
    badge.show();
    const int wide = badge.font().pixelSize();
    badge.resize(40, 24);
    EXPECT_LT(badge.font().pixelSize(), wide);
    // A smaller font alone could still overflow, so the text is also measured against the 40 pixel
    // box.
    EXPECT_LE(QFontMetrics(badge.font()).horizontalAdvance(badge.text()), 40);
    // Growing back must restore the starting size, which a badge that just kept shrinking its
    // current font would miss.
    badge.resize(200, 24);
    EXPECT_EQ(badge.font().pixelSize(), wide) << "a wide box again shows the full size";
}

}  // namespace
}  // namespace nurv
