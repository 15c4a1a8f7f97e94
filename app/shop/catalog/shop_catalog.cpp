/*
 * Merges stock parts and used bikes into one sorted product list, then narrows and words it for
 * the shop screen. The list from buildShopCatalog feeds the option lists, the counts and the
 * filter; effectiveShopCategory settles the category before filterShopCatalog applies it along
 * with the other choices in ShopScreenState. The filter returns pointers into the catalogue, so
 * the catalogue must outlive the result and stay unchanged meanwhile. Search, section and category
 * can also be saved as user preferences and restored.
 */
#include "shop/catalog/shop_catalog.h"

#include "cache/goods/goods_search.h"
#include "cache/goods/part_categories.h"
#include "cache/goods/shop_item_kinds.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/inventory_number.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/bike_availability.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

namespace nurv {

namespace {

// Indexed by the section's numeric value and read back by position through kShopCatalogFilters, so
// all three must keep the same order. The words are also what preferences store: after a renaming,
// a section saved under the old word would read back as "all".
constexpr std::array<const char*, 5> kSectionKeys = {"all", "newBikes", "oldBikes", "parts", "accessories"};

std::string shopSectionWord(const PartStockRecord& part) {
    if (isNewBikeShopItem(part)) return "Новые велосипеды";
    return isAccessoryShopItem(part) ? "Аксессуары" : "Запчасти";
}

bool onlyDigits(const std::string& text) {
    // Empty text is not a number, although all_of alone would accept it.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string shopSectionKey(ShopSection section) { return kSectionKeys[static_cast<std::size_t>(section)]; }

ShopSection shopSectionOfKey(const std::optional<std::string>& key) {
    if (!key) return ShopSection::all;
    for (std::size_t i = 0; i < kSectionKeys.size(); ++i)
        if (*key == kSectionKeys[i]) return kShopCatalogFilters[i];
    return ShopSection::all;
}

std::vector<ShopProduct> buildShopCatalog(const std::vector<PartStockRecord>& parts,
                                          const std::vector<InventoryItemRecord>& bikes) {
    // The sort keys are worked out once per record (the display category
    // decides the kind of a part too), and each record is copied once, in
    // its final place.
    struct Keyed {
        ShopProductKind kind;
        std::string category;
        std::string title;
        // The pointers borrow the caller's records and are used only until the final copies are
        // made below. Exactly one of part and bike is set.
        const PartStockRecord* part;
        const InventoryItemRecord* bike;
    };
    std::vector<Keyed> keys;
    keys.reserve(parts.size() + bikes.size());
    const auto partTitle = [](const PartStockRecord& part) {
        std::string title = trimText(part.name);
        return title.empty() ? std::string("Без названия") : title;
    };
    for (const PartStockRecord& part : parts) {
        std::string category = partDisplayCategory(part);
        // The new bike test comes first and replaces the part's own category with one fixed name,
        // so new bikes form a single category.
        if (isNewBikeDisplayCategory(category)) {
            keys.push_back({ShopProductKind::newBike, "Новые велосипеды", partTitle(part), &part, nullptr});
            continue;
        }
        const ShopProductKind kind =
            isAccessoryDisplayCategory(category) ? ShopProductKind::accessory : ShopProductKind::part;
        keys.push_back({kind, std::move(category), partTitle(part), &part, nullptr});
    }
    for (const InventoryItemRecord& bike : bikes) {
        std::string title = trimText(bike.name);
        // A used bike without a name or not free is left out entirely, whereas a nameless part
        // stays in the list under a placeholder title.
        if (title.empty() || bikeAvailabilityStatus(bike) != "free") continue;
        keys.push_back({ShopProductKind::oldBike, "БУ велосипеды", std::move(title), nullptr, &bike});
    }
    // Stable: within a kind the records keep the order they were given in.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        // The order of the kinds on screen is the order of their enumerators. Category and title
        // are compared byte by byte, so upper and lower case sort apart.
        if (a.kind != b.kind) return static_cast<int>(a.kind) < static_cast<int>(b.kind);
        if (a.category != b.category) return a.category < b.category;
        return a.title < b.title;
    });
    std::vector<ShopProduct> ordered;
    ordered.reserve(keys.size());
    for (const Keyed& key : keys) {
        if (key.part != nullptr) {
            ordered.push_back({key.kind, *key.part, std::nullopt});
        } else {
            ordered.push_back({key.kind, std::nullopt, *key.bike});
        }
    }
    return ordered;
}

GoodsSearchIndex buildShopSearchIndex(const std::vector<PartStockRecord>& parts) {
    return buildGoodsSearchIndex(parts, [](const PartStockRecord& part) -> std::vector<std::optional<std::string>> {
        // The section word is among the searchable texts, so a part can be found by the name of
        // its section and not just by its own fields.
        return {partDisplayCategory(part), part.category, part.point_name, part.description, shopSectionWord(part)};
    });
}

std::vector<std::string> shopCategoryOptions(const std::vector<ShopProduct>& catalog, ShopSection section) {
    // The set both removes duplicates and sorts the options.
    std::set<std::string> categories;
    for (const ShopProduct& product : catalog)
        if (shopProductMatchesFilter(product, section)) categories.insert(shopProductCategory(product));
    return {categories.begin(), categories.end()};
}

std::vector<std::string> shopPointOptions(const std::vector<ShopProduct>& catalog) {
    std::set<std::string> points;
    for (const ShopProduct& product : catalog) points.insert(shopProductPointName(product));
    return {points.begin(), points.end()};
}

std::size_t countShopSection(const std::vector<ShopProduct>& catalog, ShopSection section) {
    return static_cast<std::size_t>(std::count_if(catalog.begin(), catalog.end(), [section](const ShopProduct& p) {
        return shopProductMatchesFilter(p, section);
    }));
}

// A chosen or restored category may have no product in the current section. Empty is returned
// then, which the filter takes as no category limit instead of showing an empty list. The state
// itself is not changed, so the choice works again once matching products return.
std::string effectiveShopCategory(const std::vector<ShopProduct>& catalog, const ShopScreenState& state) {
    if (state.category.empty()) return std::string();
    for (const ShopProduct& product : catalog)
        if (shopProductMatchesFilter(product, state.section) && shopProductCategory(product) == state.category)
            return state.category;
    return std::string();
}

std::vector<const ShopProduct*> filterShopCatalog(const std::vector<ShopProduct>& catalog, const ShopScreenState& state,
                                                  const std::string& effectiveCategory, const GoodsSearchIndex& index) {
    // The search is prepared once: the parts the goods search finds, by the
    // address of their record in the index.
    const std::vector<std::size_t> found = searchGoodsPositions(index, state.search);
    // The views borrow the key texts held by the index, which has to stay unchanged during the
    // call. The index should come from the same parts as the catalogue, since a part whose key is
    // absent from it is never shown.
    std::unordered_set<std::string_view> foundKeys;
    foundKeys.reserve(found.size());
    for (const std::size_t at : found) foundKeys.insert(index.entries[at].key);
    const bool articleQuery = isArticleQuery(state.search);
    const std::string trimmed = trimText(state.search);
    const bool digitsOnly = onlyDigits(trimmed);

    std::vector<const ShopProduct*> shown;
    for (const ShopProduct& product : catalog) {
        if (!shopProductMatchesFilter(product, state.section)) continue;
        if (!effectiveCategory.empty() && shopProductCategory(product) != effectiveCategory) continue;
        if (!state.point.empty() && shopProductPointName(product) != state.point) continue;
        const bool used = product.kind == ShopProductKind::oldBike;
        // Used bikes are not counted by stock: they pass the in-stock filter and drop out of the
        // out-of-stock one.
        if (state.stock == kShopStockInStock && !used && shopProductStock(product) < 1) continue;
        if (state.stock == kShopStockOutOfStock && (used || shopProductStock(product) > 0)) continue;
        if (state.price == kShopPriceWith && !shopProductHasPrice(product)) continue;
        if (state.price == kShopPriceWithout && shopProductHasPrice(product)) continue;
        if (product.part) {
            // Parts depend on the goods search result alone, even when the search text is empty.
            // Used bikes are not in that index and are matched separately below.
            if (!foundKeys.count(partKey(*product.part))) continue;
        } else if (used && product.usedBike && !trimmed.empty()) {
            // A query of digits is compared with the inventory number only, so "26" does not bring
            // up a bike merely because its name contains 26. The plain number and its formatted
            // form are both tried; a bike with no number, or one below 1, is dropped.
            if (digitsOnly) {
                const std::optional<std::int64_t> number = product.usedBike->inventory_number;
                if (!number || *number < 1) continue;
                if (!matchesSearchQuery(trimmed, {std::to_string(*number), formatInventoryNumber(number)})) continue;
            } else if (articleQuery) {
                continue;
            } else if (!matchesSearchQuery(state.search, {shopProductSearchText(product)})) {
                continue;
            }
        }
        shown.push_back(&product);
    }
    return shown;
}

std::string shopCatalogStatusText(std::size_t shown, std::size_t total) {
    // The counts decide, not whether a filter is set: 40 of 40 reads "товаров 40", while 7 of 40
    // reads "найдено 7 из 40".
    if (shown == total) return "товаров " + std::to_string(total);
    return "найдено " + std::to_string(shown) + " из " + std::to_string(total);
}

void selectShopSection(ShopScreenState& state, ShopSection section) {
    state.section = section;
    // The category was picked among the old section's products, so it is dropped. Search, point,
    // stock and price carry over to the new section.
    state.category.clear();
}

// Restores only what narrows the list; the cart and the chosen view stay as they are.
void resetShopFilters(ShopScreenState& state) {
    state.search.clear();
    state.category.clear();
    state.point.clear();
    state.stock.clear();
    state.price.clear();
    state.section = ShopSection::all;
}

bool switchShopView(ShopScreenState& state, ShopView view) {
    // False tells the caller that the view was already the current one and nothing changed.
    if (state.view == view) return false;
    state.view = view;
    return true;
}

bool saveShopPreferences(UiPreferenceStore& store, const ShopScreenState& state) {
    // Without a bound user nothing is written. Point, stock and price filters are not part of what
    // is saved.
    if (!store.boundUser()) return false;
    return store.saveUserViewPreferences({{"shop.search", state.search},
                                          {"shop.section", shopSectionKey(state.section)},
                                          {"shop.category", state.category}});
}

void applyShopPreferences(ShopScreenState& state, const std::optional<std::string>& search,
                          const std::optional<std::string>& section, const std::optional<std::string>& category) {
    state.search = search.value_or("");
    state.section = shopSectionOfKey(section);
    // Taken over unchecked, as the catalogue is not at hand here; effectiveShopCategory ignores it
    // later if nothing matches.
    state.category = category.value_or("");
}

int shopCardGridColumns(double width) {
    // The negated comparison catches zero and negative widths; NaN and infinity must be stopped
    // before the cast to int.
    if (!std::isfinite(width) || !(width > 0)) return 1;
    // Rounds up, so a started column counts as a whole one: 280 gives 292 / 292 = 1, 281 gives 2,
    // and 1000 gives 1012 / 292, about 3.47, hence 4.
    return std::max(1, static_cast<int>(std::ceil((width + 12) / 292)));
}

// Never narrower than 860: with 700 available the table is still 860 wide, and with 1200 it takes
// all 1200.
int shopCatalogTableWidth(int available) { return std::max(860, available); }

ShopTableAction shopTableAction(const ShopProduct& product, bool busy, bool canEditPart) {
    ShopTableAction action;
    // Setting a price is offered only for products backed by a part record and to users who may
    // edit it. Others without a price fall through to the selling action, where canSellShopProduct
    // decides whether it is enabled.
    if (!shopProductHasPrice(product) && product.part && canEditPart) {
        action.kind = ShopTableAction::Kind::setPrice;
        action.label = "Указать цену";
        action.enabled = !busy;
        return action;
    }
    // New bikes are part records but get the same label as used ones, so the kind is asked here
    // and not the record.
    const bool bike = product.kind == ShopProductKind::newBike || product.kind == ShopProductKind::oldBike;
    action.label = bike ? "Оформить" : "В корзину";
    action.enabled = !busy && canSellShopProduct(product);
    return action;
}

std::string shopTableArticleText(const ShopProduct& product) {
    // A part shows its article and a used bike its inventory number; the dash stands in when
    // either is missing.
    if (product.part) return product.part->sku.empty() ? "—" : product.part->sku;
    if (product.usedBike && product.usedBike->inventory_number)
        return formatInventoryNumber(product.usedBike->inventory_number);
    return "—";
}

std::string shopTablePriceText(const ShopProduct& product) {
    return shopProductHasPrice(product) ? formatRublesExact(shopProductPrice(product)) : "Цена не указана";
}

}  // namespace nurv
