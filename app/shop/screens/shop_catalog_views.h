#pragma once
// The shop catalogue's views: the badge over a picture, the product tile
// with its badges, price and action button, the view switch, the five
// category chips and the product card's label row. They write nothing;
// their actions call back.

#include "shop/catalog/shop_catalog_tiles.h"
#include "shop/screens/shop_product_image.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QGraphicsOpacityEffect;

namespace nurv {

// A small rounded label over a picture, at most two lines, tabular figures:
// emphasised (accent), warning or plain (dark translucent, white text).
class ShopBadge : public QLabel {
public:
    ShopBadge(const QString& text, bool warning, bool emphasised, QWidget* parent = nullptr);
};

struct ShopProductTileActions {
    std::function<void(const PartStockRecord&)> onSellNewBike;
    std::function<void(const InventoryItemRecord&)> onSellUsedBike;
    std::function<void(const PartStockRecord&)> onAddToCart;
    // Opens the part card editor for a part without a price.
    std::function<void(const PartStockRecord&)> onSetPrice;
    // The tap on the tile: the screen opens the product card.
    std::function<void(const ShopProduct&, bool canSell)> onOpenCard;
};

struct ShopProductTileInputs {
    ShopProduct product;
    std::int64_t cartQuantity = 0;
    bool busy = false;
    bool hasPartsServices = false;
    std::optional<ShopPhotoServices> photoServices;
};

class ShopProductTile : public QFrame {
public:
    ShopProductTile(ShopProductTileInputs inputs, ShopProductTileActions actions, QWidget* parent = nullptr);
    // Runs the tile's sell action: a part or accessory to the cart, a used
    // bike or a new bike to its sale; a product without the record does
    // nothing.
    void sell();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ShopProductTileInputs inputs_;
    ShopProductTileActions actions_;
};

// "Товары" and "История продаж"; the current one highlighted.
class ShopViewTabs : public QWidget {
public:
    ShopViewTabs(ShopView current, bool enabled, std::function<void(ShopView)> onSelect, QWidget* parent = nullptr);
};

// The five category chips with their counts.
class ShopCategoryChips : public QWidget {
public:
    ShopCategoryChips(ShopCatalogFilter current, const std::array<std::size_t, 5>& counts, bool enabled,
                      std::function<void(ShopCatalogFilter)> onSelect, QWidget* parent = nullptr);
};

// One line of the product card: the label in a 92-wide column, the value in
// the rest; an emphasised value larger and heavier.
class ShopLabelRow : public QWidget {
public:
    ShopLabelRow(const QString& label, const QString& value, bool emphasised, QWidget* parent = nullptr);
};

}  // namespace nurv
