/*
 * Derives a movement's direction and label from its signed quantity and its kind key. Both
 * direction tests share hasOutgoingKind and part ways on a positive change: isStockDecrease goes
 * by the sign, isOutgoingStockMovement by the kind. The label is looked up in a table first, and
 * isStockDecrease decides the wording for a kind the table lacks.
 */
#include "sync/list_components/stock_movement.h"

#include "core/base/text.h"

#include <array>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 5> kOutgoingKinds = {"writeoff", "manual_writeoff", "shop_sale", "online_sale",
                                                            "repair_issue"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kKindLabels = {{
    {"manual_writeoff", "Ручное списание"},
    {"shop_sale", "Продажа"},
    {"online_sale", "Продажа с сайта"},
    {"repair_issue", "Списано в ремонт"},
    {"writeoff", "Списание"},
    {"receipt", "Приход / увеличение остатка"},
    {"created", "Создан начальный остаток"},
    {"delete", "Запчасть удалена"},
}};

bool hasOutgoingKind(const StockMovement& movement) {
    const std::string kind = normalizedKey(movement.kindKey);
    for (const std::string_view outgoing : kOutgoingKinds) {
        if (kind == outgoing) return true;
    }
    return false;
}

}  // namespace

bool isStockDecrease(const StockMovement& movement) {
    if (movement.quantityChange && *movement.quantityChange < 0) return true;
    // A change of 0, an absent one and one that is no number (NaN) count by
    // their kind.
    const bool noChange = !movement.quantityChange || !(*movement.quantityChange > 0);
    // A shop_sale of +2 is false here but true in isOutgoingStockMovement; with a change of 0 both
    // are true.
    return noChange && hasOutgoingKind(movement);
}

bool isOutgoingStockMovement(const StockMovement& movement) {
    if (movement.quantityChange && *movement.quantityChange < 0) return true;
    return hasOutgoingKind(movement);
}

std::string stockMovementKindLabel(const StockMovement& movement) {
    const std::string kind = normalizedKey(movement.kindKey);
    for (const auto& [key, label] : kKindLabels) {
        if (kind == key) return std::string(label);
    }
    // The five outgoing kinds have labels above, so for a kind that gets here the sign alone
    // decides: -1 reads as a write-off, 0 or an absent change as a correction.
    return isStockDecrease(movement) ? "Списание" : "Корректировка остатка";
}

}  // namespace nurv
