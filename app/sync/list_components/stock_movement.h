#pragma once
// One real change of spare-part stock as the movement history shows it,
// its kind label and its direction.

#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

struct StockMovement {
    std::string partName;
    std::string sku;  // the article
    std::string pointName;
    std::string employeeName;
    std::string description;  // the server's reason
    std::string kindKey;      // the operation: "manual_writeoff", "receipt", ...
    Instant occurredAt;       // local time
    std::optional<double> quantityChange;
    std::optional<double> stockBefore;
    std::optional<double> stockAfter;
};

// A decrease: the change is below 0, or it is 0 or absent and the kind is
// writeoff, manual_writeoff, shop_sale, online_sale or repair_issue.
bool isStockDecrease(const StockMovement& movement);

// The row's direction: outgoing when the change is below 0, or whatever the
// change when the kind is one of those five (a positive shop sale still
// leaves the stock).
bool isOutgoingStockMovement(const StockMovement& movement);

// "Ручное списание", "Продажа", "Продажа с сайта", "Списано в ремонт",
// "Списание", "Приход / увеличение остатка", "Создан начальный остаток",
// "Запчасть удалена"; another kind reads "Списание" for a decrease, else
// "Корректировка остатка". The kind is compared trimmed and lower-cased.
std::string stockMovementKindLabel(const StockMovement& movement);

}  // namespace nurv
