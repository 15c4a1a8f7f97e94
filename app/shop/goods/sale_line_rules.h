#pragma once
// The small rules on the lines of a shop sale that the sale dialogs and the
// shop sale operations share.

#include "cache/records/part_stock_record.h"
#include "core/text/money.h"

#include <cstdint>
#include <string>

namespace nurv {

// A shop item with the quantity sold (at least 1).
struct QuickSaleLine {
    PartStockRecord item;
    std::int64_t quantity = 1;
};

// One income line of a shop sale.
struct SaleIncomeLine {
    std::string title;  // the income category
    Money amount;
    std::string comment;
    std::string sourceTable = "business_operations";
};

// The line's item is an accessory (isAccessoryShopItem).
bool isAccessorySaleLine(const QuickSaleLine& line);
// The item's name, " x" and the quantity ("Фляга x2").
std::string saleLineSummary(const QuickSaleLine& line);
// The amount is above 0 (not for 0, a negative amount or NaN).
bool isPositiveIncomeLine(const SaleIncomeLine& line);

}  // namespace nurv
