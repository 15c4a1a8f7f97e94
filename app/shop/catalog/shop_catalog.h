#pragma once
// The shop catalogue's state and rules: the products of the workspace in one
// ordered list, the section, category, point, stock, price and search
// filters, the choices of the drop-downs, the texts and sizes of the two
// layouts, and the user's saved search, section and category.

#include "cache/goods/goods_search_index.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "core/database/ui_preference_store.h"
#include "fiscal/sale/accessory_sale.h"
#include "shop/catalog/shop_catalog_tiles.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The catalogue's sections are the tile chips' filters.
using ShopSection = ShopCatalogFilter;

inline constexpr const char* kShopStockInStock = "В наличии";
inline constexpr const char* kShopStockOutOfStock = "Нет в наличии";
inline constexpr const char* kShopPriceWith = "С ценой";
inline constexpr const char* kShopPriceWithout = "Без цены";

struct ShopScreenState {
    std::string search;
    ShopSection section = ShopSection::all;
    ShopView view = ShopView::catalog;
    std::string category;
    std::string point;
    std::string stock;  // empty, kShopStockInStock or kShopStockOutOfStock
    std::string price;  // empty, kShopPriceWith or kShopPriceWithout
    bool tableLayout = false;
    AccessoryCart cart;
    bool checkoutInProgress = false;
};

// "all", "newBikes", "oldBikes", "parts", "accessories".
std::string shopSectionKey(ShopSection section);
// The section of that key; `all` for any other text or none.
ShopSection shopSectionOfKey(const std::optional<std::string>& key);

// New bikes, free used bikes with a name, then the other parts (accessory or
// part); by kind, category and title.
std::vector<ShopProduct> buildShopCatalog(const std::vector<PartStockRecord>& parts,
                                          const std::vector<InventoryItemRecord>& bikes);
// The goods index over the parts with their display category, category,
// point name, description and section word.
GoodsSearchIndex buildShopSearchIndex(const std::vector<PartStockRecord>& parts);

// The distinct categories of the section's products, sorted.
std::vector<std::string> shopCategoryOptions(const std::vector<ShopProduct>& catalog, ShopSection section);
// The distinct point texts of the whole catalogue, sorted.
std::vector<std::string> shopPointOptions(const std::vector<ShopProduct>& catalog);
std::size_t countShopSection(const std::vector<ShopProduct>& catalog, ShopSection section);
// The category filter while the section offers it, else empty.
std::string effectiveShopCategory(const std::vector<ShopProduct>& catalog, const ShopScreenState& state);
// The shown products in catalogue order; they point into the catalogue.
std::vector<const ShopProduct*> filterShopCatalog(const std::vector<ShopProduct>& catalog, const ShopScreenState& state,
                                                  const std::string& effectiveCategory, const GoodsSearchIndex& index);
// "товаров N" when every product is shown, else "найдено N из M".
std::string shopCatalogStatusText(std::size_t shown, std::size_t total);

// Sets the section and clears the category.
void selectShopSection(ShopScreenState& state, ShopSection section);
// Empties the search and the filters and shows every section.
void resetShopFilters(ShopScreenState& state);
// Sets the view; true when it changed.
bool switchShopView(ShopScreenState& state, ShopView view);
// Stores search, section and category for the signed-in user; false when
// nobody is signed in.
bool saveShopPreferences(UiPreferenceStore& store, const ShopScreenState& state);
// The stored search, section and category, read once at screen start.
void applyShopPreferences(ShopScreenState& state, const std::optional<std::string>& search,
                          const std::optional<std::string>& section, const std::optional<std::string>& category);

// The card grid: ceil((width + 12) / 292) columns, at least 1.
int shopCardGridColumns(double width);
// The table is never narrower than 860.
int shopCatalogTableWidth(int available);

struct ShopTableAction {
    using Kind = ShopTileAction::Kind;
    Kind kind = Kind::sell;
    std::string label;  // "Указать цену", "Оформить" or "В корзину"
    bool enabled = false;
};
ShopTableAction shopTableAction(const ShopProduct& product, bool busy, bool canEditPart);
// The part's article ("—" without one), a used bike's inventory number.
std::string shopTableArticleText(const ShopProduct& product);
// The price in whole roubles, else "Цена не указана".
std::string shopTablePriceText(const ShopProduct& product);

}  // namespace nurv
