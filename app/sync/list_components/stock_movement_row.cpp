/*
 * Turns one stock movement into the strings and icon of a history row. stockMovementRowTexts fills
 * the five cells, taking the change and balance from the helpers here and the label and direction
 * from the movement rules. Missing names, article and quantities get a placeholder text, while a
 * missing description leaves its line empty.
 */
#include "sync/list_components/stock_movement_row.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/stock_quantity.h"

#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

std::string hoursAndMinutes(const Instant& moment) {
    const CalendarFields f = moment.fields();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", f.hour, f.minute);
    return buffer;
}

std::string orText(const std::string& text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

}  // namespace

std::string stockDeltaText(const StockMovement& movement) {
    if (movement.quantityChange) {
        const double change = *movement.quantityChange;
        // Zero gets no sign, and neither does NaN, which fails both comparisons.
        const std::string sign = change > 0 ? "+" : change < 0 ? "\u2212" : "";
        // The sign is already written, so the quantity is formatted from its absolute value;
        // otherwise -2 would carry two minus signs.
        return sign + formatStockQuantity(std::fabs(change)) + " шт.";
    }
    if (movement.stockAfter) return "остаток " + formatStockQuantity(*movement.stockAfter) + " шт.";
    return "без изменения остатка";
}

std::string stockBalanceText(const StockMovement& movement) {
    if (movement.stockBefore && movement.stockAfter) {
        return formatStockQuantity(*movement.stockBefore) + " → " + formatStockQuantity(*movement.stockAfter);
    }
    return "предыдущий остаток неизвестен";
}

StockMovementRowTexts stockMovementRowTexts(const StockMovement& movement) {
    StockMovementRowTexts row;
    // The kind outweighs a positive change here, so a shop_sale of +2 gets the outgoing icon
    // beside a text that starts with "+".
    row.icon = isOutgoingStockMovement(movement) ? StockMovementIcon::outgoing : StockMovementIcon::incoming;
    const Instant local = movement.occurredAt.toLocal();
    row.cells[0] = {formatDateDayMonthYear(local), hoursAndMinutes(local)};
    row.cells[1] = {orText(movement.partName, "Без названия"),
                    movement.sku.empty() ? std::string("без артикула") : "арт. " + movement.sku};
    row.cells[2] = {stockDeltaText(movement), stockBalanceText(movement)};
    const std::string kindLabel = stockMovementKindLabel(movement);
    // A description equal to the label would print the same words twice. The comparison is exact,
    // so a difference in case or spacing keeps the second line.
    if (movement.description.empty() || movement.description == kindLabel) {
        row.cells[3] = {kindLabel, {}};
    } else {
        row.cells[3] = {kindLabel, movement.description};
    }
    row.cells[4] = {orText(movement.pointName, "Без точки"), orText(movement.employeeName, "сотрудник не указан")};
    return row;
}

}  // namespace nurv
