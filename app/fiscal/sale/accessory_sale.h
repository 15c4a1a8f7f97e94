#pragma once
// The accessory sale (shop goods sold on their own or with a bike): which
// stock items the sale dialog offers, the cart it starts with and the check
// of a cart handed to it (the shop's sale flow orders, writes and pays the
// sale). An item's kind (new bike, accessory) follows from its display
// category (cache/goods).

#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "session/scope/point_scope.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// Stock item id to the quantity in the cart.
using AccessoryCart = std::map<std::int64_t, std::int64_t>;

inline constexpr const char* kAccessoryCartChangedNotice =
    "Корзина изменилась: проверьте остатки, цены и точку товаров.";

// The same non-blank local ref (trimmed), or the same non-zero id, or the
// same name, sku and point name.
bool isSamePartStockItem(const PartStockRecord& a, const PartStockRecord& b);

// The texts the dialog's search looks in: display category, category,
// description and point name.
std::vector<std::string> partSearchFields(const PartStockRecord& item);

struct AccessoryOfferScope {
    // The point chosen in the dialog; none offers every point.
    std::optional<RentalPoint> selectedPoint;
    // The user's point scope, for the item's point (recordRentalPointOrDefault).
    const PointScopeState<RentalPoint, EmployeeRecord>* scope = nullptr;
    // The ids the search index found for the typed query; none without one.
    std::optional<std::set<std::int64_t>> searchHits;
};

// Not a new bike, in stock, priced, at the selected point and found by the
// search, in the items' order.
std::vector<PartStockRecord> accessoryOfferFilters(const std::vector<PartStockRecord>& items,
                                                   const AccessoryOfferScope& scope);

// Opened for one item with an empty cart: the first offered item that is
// the same item goes in with quantity 1 when it is in stock.
AccessoryCart initialAccessoryCart(const std::vector<PartStockRecord>& offered,
                                   const std::optional<PartStockRecord>& givenItem, const AccessoryCart& cart);

// The cart handed to the dialog is accepted only when every key names a
// stock item, all its items lie at one point (trimmed name), and each is no
// new bike, priced, with a positive cart quantity and enough stock.
bool isCartItemSellable(const AccessoryCart& cart, const std::vector<PartStockRecord>& items);

}  // namespace nurv
