#include "fiscal/sale/accessory_sale.h"

#include "cache/goods/part_categories.h"
#include "cache/goods/shop_item_kinds.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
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
        if (item.quantity <= 0 || !(item.selling_price > 0)) continue;
        const auto key = std::make_pair(item.point_id, item.point_name);
        auto known = atPoint.find(key);
        if (known == atPoint.end()) known = atPoint.emplace(key, atSelectedPoint(item, scope)).first;
        if (!known->second) continue;
        if (scope.searchHits && scope.searchHits->count(item.id) == 0) continue;
        offered.push_back(item);
    }
    return offered;
}

std::vector<PartStockRecord> accessoryOfferOrder(std::vector<PartStockRecord> offered, const AccessoryCart& cart) {
    const auto inCart = [&cart](const PartStockRecord& item) {
        const auto found = cart.find(item.id);
        return found != cart.end() && found->second > 0;
    };
    std::stable_sort(offered.begin(), offered.end(), [&](const PartStockRecord& a, const PartStockRecord& b) {
        const bool aIn = inCart(a);
        const bool bIn = inCart(b);
        if (aIn != bIn) return aIn;
        return a.name < b.name;
    });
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
        if (!(item->selling_price > 0) || quantity <= 0 || item->quantity < quantity) return false;
    }
    return true;
}

std::vector<AccessorySaleLine> accessorySaleLines(const AccessorySale& sale) {
    std::vector<AccessorySaleLine> lines;
    for (const auto& [id, quantity] : sale.cart) {
        const PartStockRecord* item = findStockItem(sale.items, id);
        if (item == nullptr) continue;
        lines.push_back({*item, quantity, isAccessoryShopItem(*item)});
    }
    return lines;
}

QCoro::Task<std::string> saveAccessorySale(ShopSaleWriter* writer, std::string operationId, AccessorySale sale) {
    ShopSaleWrite write;
    write.operationId = operationId;
    write.lines = accessorySaleLines(sale);
    write.income.amount = sale.total - sale.bonusAmount;
    write.income.comment = sale.comment;
    write.bonusAmount = sale.bonusAmount;
    write.paymentMethod = sale.paymentMethod;
    write.point = sale.point;
    write.shiftId = sale.shiftId;
    const std::string stored = co_await writer->writeShopSale(std::move(write));
    if (stored != operationId) throw StateError("Shop sale repository returned another operation id: " + stored);
    co_return stored;
}

}  // namespace nurv
