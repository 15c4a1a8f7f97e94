#include "fiscal/sale/accessory_sale.h"

#include "cache/goods/part_categories.h"
#include "cache/goods/shop_item_kinds.h"
#include "core/base/text.h"

#include <map>
#include <utility>

namespace nurv {

namespace {

const PartStockRecord* findStockItem(const std::vector<PartStockRecord>& items, std::int64_t id) {
    for (const PartStockRecord& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

bool atSelectedPoint(const PartStockRecord& item, const AccessoryOfferScope& scope) {
    if (!scope.selectedPoint) return true;
    if (scope.scope != nullptr) {
        const std::optional<RentalPoint> point =
            recordRentalPointOrDefault(*scope.scope, item.point_id, item.point_name);
        if (point && pointMatchesSelection(*point, *scope.selectedPoint)) return true;
    }
    return sameNormalisedName(item.point_name, scope.selectedPoint->name);
}

}  // namespace

bool isSamePartStockItem(const PartStockRecord& a, const PartStockRecord& b) {
    const std::string ref = trimText(a.local_ref.value_or(""));
    if (!ref.empty() && ref == trimText(b.local_ref.value_or(""))) return true;
    if (a.id != 0 && a.id == b.id) return true;
    return a.name == b.name && a.sku == b.sku && a.point_name == b.point_name;
}

std::vector<std::string> partSearchFields(const PartStockRecord& item) {
    return {partDisplayCategory(item), item.category, item.description, item.point_name};
}

std::vector<PartStockRecord> accessoryOfferFilters(const std::vector<PartStockRecord>& items,
                                                   const AccessoryOfferScope& scope) {
    std::vector<PartStockRecord> offered;
    // Items share a few points: each point's answer is worked out once.
    std::map<std::pair<std::optional<std::int64_t>, std::string>, bool> atPoint;
    for (const PartStockRecord& item : items) {
        if (isNewBikeShopItem(item)) continue;
        if (item.quantity <= 0 || !item.selling_price.isPositive()) continue;
        const auto key = std::make_pair(item.point_id, item.point_name);
        auto known = atPoint.find(key);
        if (known == atPoint.end()) known = atPoint.emplace(key, atSelectedPoint(item, scope)).first;
        if (!known->second) continue;
        if (scope.searchHits && scope.searchHits->count(item.id) == 0) continue;
        offered.push_back(item);
    }
    return offered;
}

AccessoryCart initialAccessoryCart(const std::vector<PartStockRecord>& offered,
                                   const std::optional<PartStockRecord>& givenItem, const AccessoryCart& cart) {
    if (!givenItem || !cart.empty()) return cart;
    for (const PartStockRecord& item : offered) {
        if (!isSamePartStockItem(*givenItem, item)) continue;
        if (item.quantity > 0) return AccessoryCart{{item.id, 1}};
        break;
    }
    return cart;
}

bool isCartItemSellable(const AccessoryCart& cart, const std::vector<PartStockRecord>& items) {
    std::optional<std::string> pointName;
    for (const auto& [id, quantity] : cart) {
        const PartStockRecord* item = findStockItem(items, id);
        if (item == nullptr) return false;
        const std::string name = trimText(item->point_name);
        if (pointName && *pointName != name) return false;
        pointName = name;
        if (isNewBikeShopItem(*item)) return false;
        if (!item->selling_price.isPositive() || quantity <= 0 || item->quantity < quantity) return false;
    }
    return true;
}

}  // namespace nurv
