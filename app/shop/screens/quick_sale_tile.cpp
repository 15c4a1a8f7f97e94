/*
 * Draws one product of the quick sale as a card and turns clicks into the two cart callbacks it
 * was given. The tile decides nothing about the cart itself: quickSaleControls() works out from
 * the quantity, the permission to increase and the busy flag which steps are enabled, and the
 * constructor lays the card out from that. A piece can be added with the plus button or by a click
 * elsewhere on the card, and both obey the same result. A built tile is not updated; the sale
 * dialog makes new ones on each refresh.
 */
#include "shop/screens/quick_sale_tile.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shop/catalog/shop_catalog_tiles.h"
#include "shop/screens/shop_catalog_views.h"
#include "shop/screens/shop_product_image.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace nurv {

namespace {}  // namespace

QuickSaleStepButton::QuickSaleStepButton(const QString& glyph, bool enabled, const QString& toolTip,
                                         std::function<void()> action, QWidget* parent)
    : QToolButton(parent) {
    setText(glyph);
    setToolTip(toolTip);
    setFixedSize(30, 28);
    setEnabled(enabled);
    setAutoRaise(false);
    // The kit's outlined icon button, so both themes draw it as they draw
    // the other step buttons.
    setStyleSheet(appButtonStyleSheet(AppButtonLook::outlined, QStringLiteral("QToolButton"), true));
    setCursor(Qt::PointingHandCursor);
    // An empty action is allowed and makes the click do nothing.
    connect(this, &QToolButton::clicked, this, [this, action = std::move(action)] {
        if (isEnabled() && action) action();
    });
}

QuickSaleTile::QuickSaleTile(QuickSaleTileInputs inputs, QWidget* parent) : QFrame(parent), inputs_(std::move(inputs)) {
    // Everything below reads inputs_, because the parameter was already moved from in the
    // initializer list.
    const PartStockRecord& part = inputs_.part;
    const QString id = QString::number(part.id);
    const AppColors& colors = currentAppColors();
    const QuickSaleControls controls = quickSaleControls(inputs_.cartQuantity, inputs_.canIncrease, inputs_.busy);
    // Kept for mouseReleaseEvent(), which has to apply the same limit as the plus button.
    increaseEnabled_ = controls.increaseEnabled;
    setObjectName(QStringLiteral("quick-shop-sale-tile:") + id);
    setMaximumSize(280, 146);
    QColor tint = colors.primaryTint;
    setShopCardFrame(this, controls.selected ? tint : colors.surface, controls.selected ? 1.6 : 1,
                     controls.selected ? colors.primary : colors.border);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    const ShopProduct product = quickSaleProduct(part);
    auto* picture = new ShopProductImage(product, std::nullopt, this);
    picture->setObjectName(QStringLiteral("quick-shop-sale-picture:") + id);
    picture->setFixedWidth(72);
    // The layout is set on the picture itself, so the badge lies over its top left corner instead
    // of beside it.
    auto* over = new QGridLayout(picture);
    over->setContentsMargins(3, 3, 3, 3);
    auto* badge = new ShopStockBadge(product, picture);
    badge->setObjectName(QStringLiteral("quick-shop-sale-stock:") + id);
    over->addWidget(badge, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(picture);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    const std::string titleText = quickSaleTitle(part);
    auto* title = new QLabel(toQString(titleText), this);
    title->setObjectName(QStringLiteral("quick-shop-sale-title:") + id);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(quickSaleTitlePointSize(titleText));
    title->setFont(titleFont);
    title->setWordWrap(true);
    // Room for six lines of the chosen font plus 2 px; at a line spacing of 15 that is 92. It is
    // measured from titleFont because the point size depends on the title's text.
    title->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * 6 + 2);
    column->addWidget(title);
    auto* subtitle = new QLabel(toQString(quickSaleSubtitle(part)), this);
    subtitle->setObjectName(QStringLiteral("quick-shop-sale-subtitle:") + id);
    subtitle->setWordWrap(true);
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(colors.textSecondary)));
    column->addWidget(subtitle);
    column->addStretch(1);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(4);
    auto* price = new QLabel(toQString(formatRublesExact(part.selling_price)), this);
    price->setObjectName(QStringLiteral("quick-shop-sale-price:") + id);
    QFont priceFont = price->font();
    priceFont.setBold(true);
    price->setFont(priceFont);
    bottom->addWidget(price, 1);
    auto* minus = new QuickSaleStepButton(QStringLiteral("−"), controls.decreaseEnabled,
                                          QStringLiteral("Убрать одну штуку"), inputs_.onDecrease, this);
    minus->setObjectName(QStringLiteral("quick-shop-sale-decrease:") + id);
    bottom->addWidget(minus);
    auto* quantity = new QLabel(QString::number(inputs_.cartQuantity), this);
    quantity->setObjectName(QStringLiteral("quick-shop-sale-quantity:") + id);
    quantity->setFixedSize(28, 34);
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                                .arg(shopRgba(inputs_.cartQuantity > 0 ? colors.primary : colors.text)));
    bottom->addWidget(quantity);
    // onIncrease is copied into the button, not moved, because a click on the card still calls
    // inputs_.onIncrease.
    auto* plus = new QuickSaleStepButton(QStringLiteral("+"), controls.increaseEnabled,
                                         toQString(controls.increaseTooltip), inputs_.onIncrease, this);
    plus->setObjectName(QStringLiteral("quick-shop-sale-increase:") + id);
    bottom->addWidget(plus);
    column->addLayout(bottom);
    row->addLayout(column, 1);
}

// Makes the whole card act as a plus button. Only a left button released inside the card counts,
// so dragging off it before letting go cancels the click.
void QuickSaleTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // A tap on a (disabled) step button is that button's, not the tile's.
    if (qobject_cast<QToolButton*>(childAt(event->position().toPoint()))) return;
    // This comes last because the callback can lead to a redraw that takes this tile out of its
    // layout; nothing here touches the tile afterwards.
    if (increaseEnabled_ && inputs_.onIncrease) inputs_.onIncrease();
}

}  // namespace nurv
