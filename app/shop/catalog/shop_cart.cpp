/*
 * Changes the cart kept in the shop screen state and works out its totals and texts. The cart
 * stores only quantities by part id; prices, points and names come from the parts list passed to
 * each call, so totals follow the current records. Removal drops an entry instead of leaving it at
 * zero, because the other functions treat the presence of an id as being in the cart.
 */
#include "shop/catalog/shop_cart.h"

#include "core/base/text.h"
#include "core/text/money_format.h"

namespace nurv {

ShopCartAddResult addShopProductToCart(ShopScreenState& state, const std::vector<PartStockRecord>& parts,
                                       const PartStockRecord& part, bool busy) {
    if (state.checkoutInProgress || busy) return ShopCartAddResult::ignored;
    const std::string point = trimText(part.point_name);
    // Names are compared trimmed, so stray spaces do not make two points of one. This check comes
    // before the stock check and decides the notice when both would refuse.
    for (const PartStockRecord& inCart : shopCartParts(state.cart, parts))
        if (trimText(inCart.point_name) != point) return ShopCartAddResult::otherPoint;
    const auto found = state.cart.find(part.id);
    const std::int64_t quantity = found == state.cart.end() ? 0 : found->second;
    // With a stock of 2, the third addition is refused; with a stock of 0, the first is.
    if (quantity >= part.quantity) return ShopCartAddResult::noMoreStock;
    state.cart[part.id] = quantity + 1;
    return ShopCartAddResult::added;
}

std::string shopCartAddNotice(ShopCartAddResult result) {
    switch (result) {
        case ShopCartAddResult::otherPoint:
            return kShopCartOtherPointNotice;
        case ShopCartAddResult::noMoreStock:
            return kShopCartNoMoreNotice;
        case ShopCartAddResult::ignored:
        case ShopCartAddResult::added:
            break;
    }
    return std::string();
}

void removeOneFromShopCart(ShopScreenState& state, std::int64_t partId) {
    const auto found = state.cart.find(partId);
    if (found == state.cart.end()) return;
    if (found->second <= 1) {
        state.cart.erase(found);
    } else {
        --found->second;
    }
}

std::vector<PartStockRecord> shopCartParts(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts) {
    std::vector<PartStockRecord> inCart;
    if (cart.empty()) return inCart;
    for (const PartStockRecord& part : parts)
        if (cart.count(part.id)) inCart.push_back(part);
    return inCart;
}

Money shopCartTotal(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts) {
    Money total;
    // The lookup with at() cannot throw, since shopCartParts returns only parts whose id is in the
    // cart.
    for (const PartStockRecord& part : shopCartParts(cart, parts)) total += part.selling_price.times(cart.at(part.id));
    return total;
}

std::int64_t shopCartQuantitySum(const AccessoryCart& cart) {
    std::int64_t sum = 0;
    for (const auto& [id, quantity] : cart) sum += quantity;
    return sum;
}

std::string shopCartBarText(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts) {
    const std::vector<PartStockRecord> inCart = shopCartParts(cart, parts);
    // The first part can name the point for the whole cart because additions refuse a second
    // point.
    const std::string point = inCart.empty() ? std::string() : inCart.front().point_name;
    return "Корзина · " + point + " · " + formatRublesExact(shopCartTotal(cart, parts));
}

std::string shopCartLineText(std::int64_t quantity, const PartStockRecord& part) {
    return std::to_string(quantity) + " шт. · " + formatRublesExact(part.selling_price);
}

}  // namespace nurv
