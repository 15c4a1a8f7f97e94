#pragma once
// The shop catalogue's views: the badge over a picture, the product tile
// with its badges, price and action button, the view switch, the five
// category chips and the product card's label row. They write nothing;
// their actions call back.

#include "shop/catalog/shop_catalog_tiles.h"
#include "shop/screens/shop_product_image.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <filesystem>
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

// The stock badge of a product: "1 шт." for a used bike, else the stock and
// " шт.", in the warning tone at 0 or below (never for a used bike).
class ShopStockBadge : public ShopBadge {
public:
    explicit ShopStockBadge(const ShopProduct& product, QWidget* parent = nullptr);
};

// What the product card opens with (the card itself is the screen's).
struct ShopProductCardInputs {
    ShopProduct product;
    std::vector<std::string> assetPaths;
    std::vector<std::string> networkPhotoUrls;
    std::optional<std::filesystem::path> photoFile;
    bool canSell = false;
    std::function<void()> sell;
    // The network photos are fetched through these.
    std::optional<ShopPhotoServices> photoServices;
};

struct ShopProductCardContext {
    // The application's asset list; nothing when it could not be read.
    std::optional<std::vector<std::string>> assetIndex;
    std::optional<ShopPhotoServices> photoServices;
    std::function<void(ShopProductCardInputs)> showProductCard;
};

class ShopProductTile;

// The tile's tap: the shipped pictures the asset list holds, the bike's
// local photo file, then the card, when the tile is still shown.
QCoro::Task<void> openShopProductCard(QPointer<ShopProductTile> tile, ShopProductCardContext context);

struct ShopProductTileActions {
    std::function<void(const PartStockRecord&)> onSellNewBike;
    std::function<void(const InventoryItemRecord&)> onSellUsedBike;
    std::function<void(const PartStockRecord&)> onAddToCart;
    // Opens the part card editor for a part without a price.
    std::function<void(const PartStockRecord&)> editPartCard;
    // The tap on the tile opens the product card through this context.
    std::optional<ShopProductCardContext> productCard;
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
    const ShopProductTileInputs& inputs() const { return inputs_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The card frame is painted, not styled: a tile of its own style sheet
    // was parsed and matched for each of its children on every page.
    void paintEvent(QPaintEvent* event) override;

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
