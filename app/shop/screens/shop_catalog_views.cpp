/*
 * Builds the catalogue's widgets and opens the product card for a tapped tile. A tile takes its
 * inputs and callbacks in the constructor and lays itself out from them once, with no setter, so a
 * changed cart or stock needs a new tile. The tile's sale button and the card's sale both end in
 * sell(), which picks the callback by the product's kind. A tap runs from mouseReleaseEvent into
 * openShopProductCard, a coroutine that may wait for a photo file and so looks at the tile again
 * before it shows the card. Tabs and chips report a choice and keep their look.
 */
#include "shop/screens/shop_catalog_views.h"

#include "core/base/text.h"
#include "inventory/photos/product_picture_paths.h"
#include "shop/pictures/shop_product_images.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kTilePictureHeight = 118;

// Limits a label to maxLines by height, not by cutting the text: a line spacing of 16 and 2 lines
// give 34 pixels. The text is aligned to the top, so what does not fit is lost at the end.
QLabel* wrappedLabel(const QString& text, const QString& objectName, int maxLines, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A chip of a choice row: filled while current, outlined otherwise.
QPushButton* choiceChip(const QString& text, const QString& objectName, bool current, bool enabled,
                        std::function<void()> onSelect, QWidget* parent) {
    QPushButton* chip =
        makeAppButton(text, objectName, current ? AppButtonLook::filled : AppButtonLook::outlined, parent);
    // Inside a dialog an auto-default button would answer the Enter key, which must not change the
    // choice.
    chip->setAutoDefault(false);
    chip->setDefault(false);
    chip->setCheckable(true);
    chip->setChecked(current);
    chip->setEnabled(enabled);
    // Qt has already toggled a checkable button when clicked is emitted, so the chip is set back
    // to the state it was built with; the new choice shows once the owner builds new chips. The
    // reset comes before the callback, so the chip is not touched after a callback that may delete
    // it. A click on the current chip is reported too.
    QObject::connect(chip, &QPushButton::clicked, chip, [chip, current, onSelect = std::move(onSelect)] {
        chip->setChecked(current);
        if (onSelect) onSelect();
    });
    return chip;
}

// The price label: its bold font shrinks (down to 8 points) until the text
// fits the width the row leaves it.
class ShopFittedPrice : public QLabel {
public:
    ShopFittedPrice(const QString& text, QWidget* parent) : QLabel(text, parent) {
        QFont bold = font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
        // The full-size font is kept apart from the label's own font, which resizeEvent replaces
        // with smaller ones.
        full_ = bold;
        setFont(bold);
        // The ignored width lets the row make the label narrower than its text; the label then
        // answers with a smaller font instead of pushing the button aside.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Measured with the full font even while a smaller one is set, so the row's height does not
    // change as the text shrinks.
    QSize sizeHint() const override { return QFontMetrics(full_).size(Qt::TextSingleLine, text()); }

protected:
    // Starts from the full font on each resize, so the price grows back when the row widens. A
    // 10-point base gives 11.5, then 11, 10.5 and so on until the text fits or the size is 8. The
    // size is tested before the step, so 8.3 can still drop to 7.8.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        QFont fitted = full_;
        while (fitted.pointSizeF() > 8 && QFontMetrics(fitted).horizontalAdvance(text()) > width())
            fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
        // Setting a font asks for a new layout, so an unchanged one is left alone.
        if (fitted != font()) setFont(fitted);
    }

private:
    QFont full_;
};

}  // namespace

ShopBadge::ShopBadge(const QString& text, bool warning, bool emphasised, QWidget* parent) : QLabel(text, parent) {
    const AppColors& colors = currentAppColors();
    QColor background = QColor(colors.titleBarBackground);
    QColor foreground = colors.onPrimary;
    // The accent wins when both flags are set: an emphasised badge with a warning is drawn in the
    // primary colours.
    if (emphasised) {
        background = colors.primary;
        foreground = colors.onPrimary;
    } else if (warning) {
        background = colors.warningTint;
        foreground = colors.warning;
    } else {
        background.setAlphaF(0.72);
        // The badge's ground is dark in both colour sets, so the text takes whichever colour is
        // light: the surface of a light set, the text colour of a dark one.
        foreground = colors.surface.lightness() > 128 ? colors.surface : colors.text;
    }
    QFont badgeFont = font();
    badgeFont.setPointSizeF(9);
    badgeFont.setBold(true);
    setFont(badgeFont);
    // Short texts (numbers, counts) stay on one line; longer ones wrap to two.
    setWordWrap(text.size() > 12);
    // Two lines of the badge's own font and 6 pixels, of which the style's padding takes 4: a line
    // spacing of 14 gives 34. It is measured after setFont, or the limit would follow the
    // inherited font.
    setMaximumHeight(fontMetrics().lineSpacing() * 2 + 6);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 7px; }")
                      .arg(shopRgba(background), shopRgba(foreground)));
}

ShopStockBadge::ShopStockBadge(const ShopProduct& product, QWidget* parent)
    : ShopBadge(toQString(shopStockBadge(product).text), shopStockBadge(product).warning, false, parent) {}

// Both parameters are taken by value and live in the coroutine's frame: the context comes from the
// tile's own actions, and the tile may be deleted while the photo is awaited.
QCoro::Task<void> openShopProductCard(QPointer<ShopProductTile> tile, ShopProductCardContext context) {
    if (!tile || !context.showProductCard) co_return;
    // Copied before the wait, for the same reason. The right to sell is also settled here, at the
    // tap, and is not asked again when the photo arrives.
    const ShopProduct product = tile->inputs().product;
    const bool canSell = shopTileCanSell(product, tile->inputs().busy);
    ShopProductCardInputs card;
    card.product = product;
    card.assetPaths = productPicturesInAssetIndex(productAssetImageCandidates(product.part), context.assetIndex);
    card.networkPhotoUrls = productNetworkPhotoUrls(product);
    card.canSell = canSell;
    card.photoServices = context.photoServices;
    // This is the one place that suspends. Products other than a used bike, and bikes without a
    // loader, reach the card without waiting.
    if (product.usedBike && context.photoServices && context.photoServices->loadBikePhotoFile) {
        try {
            QCoro::Task<std::optional<std::filesystem::path>> request =
                context.photoServices->loadBikePhotoFile(*product.usedBike);
            std::optional<std::filesystem::path> file = co_await std::move(request);
            card.photoFile = std::move(file);
        } catch (...) {
            card.photoFile.reset();  // the card shows the other pictures
        }
    }
    // During the wait the catalogue may have been rebuilt or the tile hidden; a card opening then
    // would belong to nothing on the screen.
    if (!tile || !tile->isVisible()) co_return;
    // The card can outlive the tile, so the sale holds a guarded pointer and does nothing once the
    // tile is gone.
    card.sell = [tile] {
        if (tile) tile->sell();
    };
    context.showProductCard(std::move(card));
}

ShopProductTile::ShopProductTile(ShopProductTileInputs inputs, ShopProductTileActions actions, QWidget* parent)
    : QFrame(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
    // Refers to the member, not to the constructor's parameter, which has been moved from. The key
    // ends the object names below, so the parts of two tiles can be told apart.
    const ShopProduct& product = inputs_.product;
    const QString key = toQString(shopProductKey(product));
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("shop-product:") + key);
    // paintEvent uses the same test and the same widths of 2 and 1 for the frame it draws; the two
    // must change together, or the content would overlap the border.
    const bool inCart = inputs_.cartQuantity >= 1;
    // The content keeps inside the border, as a styled border keeps it.
    const int border = inCart ? 2 : 1;
    setContentsMargins(border, border, border, border);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 8);
    column->setSpacing(6);

    auto* preview = new ShopProductImage(product, inputs_.photoServices, this);
    preview->setObjectName(QStringLiteral("shop-product-preview:") + key);
    preview->setFixedHeight(kTilePictureHeight);
    column->addWidget(preview);
    // The badges lie over the picture in a grid of three columns: the point at the top left, the
    // number or quantity at the top right, the cart badge along the bottom. The stretched middle
    // column and row push them to the edges.
    auto* over = new QGridLayout(preview);
    over->setContentsMargins(6, 6, 6, 6);
    const std::string point = shopProductPointName(product);
    // The wording itself is compared, so this literal has to stay equal to the text
    // shopProductPointName gives when there is no point.
    if (point != "точка не указана") {
        auto* badge = new ShopBadge(toQString(point), false, false, preview);
        badge->setObjectName(QStringLiteral("shop-product-point:") + key);
        over->addWidget(badge, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        // Keeps at least 66 pixels between the point and the corner badge, so a long point name
        // wraps before it reaches the other side.
        over->setColumnMinimumWidth(1, 72 - 6);
    }
    const ShopBadgeText corner = shopTileCornerBadge(product);
    auto* cornerBadge = new ShopBadge(toQString(corner.text), corner.warning, false, preview);
    cornerBadge->setObjectName((shopTileShowsInventoryNumber(product) ? QStringLiteral("shop-product-number:")
                                                                      : QStringLiteral("shop-product-quantity:")) +
                               key);
    over->addWidget(cornerBadge, 0, 2, Qt::AlignRight | Qt::AlignTop);
    over->setColumnStretch(1, 1);
    over->setRowStretch(1, 1);
    if (inCart) {
        auto* cart = new ShopBadge(toQString(shopTileCartBadgeText(inputs_.cartQuantity)), false, true, preview);
        cart->setObjectName(QStringLiteral("shop-product-in-cart:") + key);
        over->addWidget(cart, 2, 0, 1, 3, Qt::AlignLeft | Qt::AlignBottom);
    }

    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("shop-product-info:") + key);
    auto* lines = new QVBoxLayout(info);
    lines->setContentsMargins(10, 0, 10, 0);
    lines->setSpacing(3);
    QLabel* title =
        wrappedLabel(toQString(shopTileTitle(product)), QStringLiteral("shop-product-title:") + key, 4, info);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    // The limit set by wrappedLabel was measured with the regular font; bold lines can be taller,
    // so it is worked out again for four of them.
    title->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * 4 + 2);
    lines->addWidget(title);
    QLabel* subtitle =
        wrappedLabel(toQString(shopTileSubtitle(product)), QStringLiteral("shop-product-subtitle:") + key, 2, info);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(colors.textSecondary)));
    lines->addWidget(subtitle);
    // Takes up the spare height, so the price row sits at the bottom whether the title has one
    // line or four.
    lines->addStretch(1);
    auto* bottom = new QHBoxLayout();
    auto* price = new ShopFittedPrice(toQString(shopTilePriceText(product)), info);
    price->setObjectName(QStringLiteral("shop-product-price:") + key);
    // The price gets the width the button leaves, and ShopFittedPrice shrinks its font to that.
    bottom->addWidget(price, 1);
    const ShopTileAction action = shopTileAction(product, inputs_.busy, inputs_.hasPartsServices);
    QPushButton* button = nullptr;
    if (action.kind == ShopTileAction::Kind::setPrice) {
        button = makeAppButton(toQString(action.label), QStringLiteral("shop-product-set-price:") + key,
                               AppButtonLook::tonal, info);
        // A used bike goes to its sale callback here as well, the same one sell() uses; other
        // kinds open the part's card editor. A missing record or callback makes the click do
        // nothing.
        QObject::connect(button, &QPushButton::clicked, this, [this] {
            const ShopProduct& p = inputs_.product;
            if (p.kind == ShopProductKind::oldBike) {
                if (p.usedBike && actions_.onSellUsedBike) actions_.onSellUsedBike(*p.usedBike);
            } else if (p.part && actions_.editPartCard) {
                actions_.editPartCard(*p.part);
            }
        });
    } else {
        button = makeAppButton(toQString(action.label), QStringLiteral("shop-product-sell:") + key,
                               AppButtonLook::filled, info);
        QObject::connect(button, &QPushButton::clicked, this, [this] { sell(); });
    }
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setEnabled(action.enabled);
    bottom->addWidget(button);
    lines->addLayout(bottom);
    column->addWidget(info, 1);

    // The effect covers the tile with all its children but changes only the painting, so a dimmed
    // tile can still be tapped. No start value is set, so the fade runs from the 1.0 given above
    // down to 0.58.
    if (shopProductOutOfStock(product)) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setObjectName(QStringLiteral("shop-product-dim:") + key);
        dim->setOpacity(1.0);
        setGraphicsEffect(dim);
        auto* fade = new QPropertyAnimation(dim, "opacity", this);
        fade->setDuration(160);
        fade->setEndValue(0.58);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Checks the record and the callback but not whether the product may be sold now: that is decided
// by the enabled state of the button on the tile and of the one on the card.
void ShopProductTile::sell() {
    const ShopProduct& product = inputs_.product;
    switch (product.kind) {
        case ShopProductKind::part:
        case ShopProductKind::accessory:
            if (product.part && actions_.onAddToCart) actions_.onAddToCart(*product.part);
            break;
        case ShopProductKind::oldBike:
            if (product.usedBike && actions_.onSellUsedBike) actions_.onSellUsedBike(*product.usedBike);
            break;
        case ShopProductKind::newBike:
            if (product.part && actions_.onSellNewBike) actions_.onSellNewBike(*product.part);
            break;
    }
}

void ShopProductTile::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The colours of the set in use when painted: a switch of the light or
    // dark set repaints the tile in the new one.
    const AppColors& colors = currentAppColors();
    const bool inCart = inputs_.cartQuantity >= 1;
    QPainter painter(this);
    paintShopCardFrame(painter, QRectF(rect()),
                       {colors.surface, inCart ? 2.0 : 1.0, inCart ? colors.primary : colors.border});
}

void ShopProductTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A release outside the tile cancels the tap, as it does for a button. Labels let mouse events
    // through to the tile, so a tap on the title counts too.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (actions_.productCard) openShopProductCard(QPointer<ShopProductTile>(this), *actions_.productCard);
}

ShopViewTabs::ShopViewTabs(ShopView current, bool enabled, std::function<void(ShopView)> onSelect, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const std::array<std::tuple<ShopView, QString, QString>, 2> tabs = {{
        {ShopView::catalog, QStringLiteral("Товары"), QStringLiteral("shop-view-catalog")},
        {ShopView::history, QStringLiteral("История продаж"), QStringLiteral("shop-view-history")},
    }};
    // Each chip gets its own copy of the callback and of the view. The view is copied by name
    // because a structured binding cannot be captured directly in C++17.
    for (const auto& [view, text, key] : tabs)
        row->addWidget(choiceChip(
            text, key, view == current, enabled,
            [onSelect, view = view] {
                if (onSelect) onSelect(view);
            },
            this));
    row->addStretch(1);
}

ShopCategoryChips::ShopCategoryChips(ShopCatalogFilter current, const std::array<std::size_t, 5>& counts, bool enabled,
                                     std::function<void(ShopCatalogFilter)> onSelect, QWidget* parent)
    : QWidget(parent) {
    // The keys, the counts and kShopCatalogFilters are matched by position: index 1 joins
    // "newBikes" with counts[1] and the second filter. The loop runs over the filter list, which
    // therefore must not grow past these five entries, and a reordering has to be made in all
    // three.
    static const std::array<const char*, 5> keys = {"all", "newBikes", "oldBikes", "parts", "accessories"};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (std::size_t i = 0; i < kShopCatalogFilters.size(); ++i) {
        const ShopCatalogFilter filter = kShopCatalogFilters[i];
        row->addWidget(choiceChip(
            toQString(shopCategoryChipLabel(filter, counts[i])),
            QStringLiteral("shop-category:") + QLatin1String(keys[i]), filter == current, enabled,
            [onSelect, filter] {
                if (onSelect) onSelect(filter);
            },
            this));
    }
    row->addStretch(1);
}

ShopLabelRow::ShopLabelRow(const QString& label, const QString& value, bool emphasised, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = new QLabel(label, this);
    // The fixed width lines up the values of rows placed under each other. A long value wraps in
    // its own column while the name stays beside its first line.
    name->setFixedWidth(92);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
    auto* shown = new QLabel(value, this);
    shown->setWordWrap(true);
    if (emphasised) {
        QFont font = shown->font();
        font.setBold(true);
        // Relative to the inherited size: 10 points become 13.
        font.setPointSizeF(font.pointSizeF() * 1.3);
        shown->setFont(font);
    }
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(shown, 1);
}

}  // namespace nurv
