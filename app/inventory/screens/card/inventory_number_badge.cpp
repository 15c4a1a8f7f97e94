/*
 * A label that shows an inventory number and picks the largest font size that fits its width,
 * repeating the choice at each resize. Text, tooltip and colour are set once in the constructor.
 */
#include "inventory/screens/card/inventory_number_badge.h"

#include "core/text/inventory_number.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kNumberBadgePixels = 14;
constexpr int kNumberBadgeSmallest = 8;

}  // namespace

QString inventoryNumberBadgeToolTip(std::optional<std::int64_t> number) {
    // Zero and negative numbers count as not assigned, by the same test that sets assigned_.
    if (!number || *number < 1) return QStringLiteral("Инвентарный номер назначается после синхронизации");
    return QStringLiteral("Инвентарный номер ") + QString::fromStdString(formatInventoryNumber(number));
}

InventoryNumberBadge::InventoryNumberBadge(std::optional<std::int64_t> number, QWidget* parent)
    : QLabel(QString::fromStdString(formatInventoryNumber(number)), parent),
      assigned_(number.has_value() && *number >= 1) {
    setObjectName(QStringLiteral("inventory-number-badge"));
    setToolTip(inventoryNumberBadgeToolTip(number));
    setAccessibleName(toolTip());
    setAlignment(Qt::AlignCenter);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg((assigned_ ? colors.text : colors.textMuted).name()));
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(kNumberBadgePixels);
    setFont(font);
    // The row may give it less than the text's width: the text shrinks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void InventoryNumberBadge::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitText();
}

// Starts from the full size each time, so the text grows back when the box widens.
void InventoryNumberBadge::fitText() {
    QFont font = this->font();
    int pixels = kNumberBadgePixels;
    // Sizes 14 down to 9 are measured; if none fits, the loop ends at 8, which is used unmeasured
    // and may be cut off.
    for (; pixels > kNumberBadgeSmallest; --pixels) {
        font.setPixelSize(pixels);
        // Leaves two pixels spare: a box 40 wide takes text up to 38. The lower bound keeps the
        // limit positive for a box without width.
        if (QFontMetrics(font).horizontalAdvance(text()) <= std::max(1, width() - 2)) break;
    }
    font.setPixelSize(pixels);
    // Skips setting an equal font, which spares a needless layout pass during resizing.
    if (font != this->font()) setFont(font);
}

InventoryNumberBadge* buildInventoryNumberBadge(std::optional<std::int64_t> number, QWidget* parent) {
    return new InventoryNumberBadge(number, parent);
}

}  // namespace nurv
