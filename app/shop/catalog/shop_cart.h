#pragma once
// The shop's cart: spare parts and accessories of one point, never more of
// a part than its stock, collected before the quick sale takes them.

#include "cache/records/part_stock_record.h"
#include "core/text/money.h"
#include "shop/catalog/shop_catalog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kShopCartOtherPointNotice =
    "В корзине товары другой точки. Сначала оформите или очистите корзину.";
inline constexpr const char* kShopCartNoMoreNotice = "Больше нет в наличии.";
inline constexpr const char* kShopCartCheckFailedNotice =
    "Проверьте результат оформления и очередь синхронизации перед повтором.";

enum class ShopCartAddResult { ignored, added, otherPoint, noMoreStock };

// One unit more of the part, unless a checkout runs, the shell is busy, the
// cart holds another point's goods or the stock is taken.
ShopCartAddResult addShopProductToCart(ShopScreenState& state, const std::vector<PartStockRecord>& parts,
                                       const PartStockRecord& part, bool busy);
// The notice of a refused addition; empty for the others.
std::string shopCartAddNotice(ShopCartAddResult result);
// One unit less; the part leaves the cart at 1.
void removeOneFromShopCart(ShopScreenState& state, std::int64_t partId);

// The workspace parts in the cart, in the order of the parts list.
std::vector<PartStockRecord> shopCartParts(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts);
// Selling price times quantity over the cart parts still in the workspace.
Money shopCartTotal(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts);
// Every quantity of the cart, vanished parts included.
std::int64_t shopCartQuantitySum(const AccessoryCart& cart);
// "Корзина · <point> · <total>".
std::string shopCartBarText(const AccessoryCart& cart, const std::vector<PartStockRecord>& parts);
// "<quantity> шт. · <unit price>".
std::string shopCartLineText(std::int64_t quantity, const PartStockRecord& part);

}  // namespace nurv
