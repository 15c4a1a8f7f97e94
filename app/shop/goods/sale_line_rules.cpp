/*
 * Classifies, describes and tests single sale lines; each function reads only the line it is given
 * and changes nothing.
 */
#include "shop/goods/sale_line_rules.h"

#include "cache/goods/shop_item_kinds.h"

namespace nurv {

bool isAccessorySaleLine(const QuickSaleLine& line) { return isAccessoryShopItem(line.item); }

std::string saleLineSummary(const QuickSaleLine& line) { return line.item.name + " x" + std::to_string(line.quantity); }

bool isPositiveIncomeLine(const SaleIncomeLine& line) { return line.amount.isPositive(); }

}  // namespace nurv
