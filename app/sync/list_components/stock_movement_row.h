#pragma once
// The texts of one row of the parts movement history: its direction sign
// and its five cells, each a first line above a second one.

#include "sync/list_components/stock_movement.h"

#include <array>
#include <string>
#include <string_view>

namespace nurv {

// The row's one context action; the movement history copies the movement.
inline constexpr std::string_view kStockMovementCopyActionId = "copy";
inline constexpr std::string_view kStockMovementCopyActionLabel = "Копировать";

// Outgoing rows show a minus-in-circle sign in the error colour, the others
// a plus-in-circle sign in the success colour.
enum class StockMovementIcon { outgoing, incoming };

struct StockMovementCell {
    std::string firstLine;
    std::string secondLine;  // empty when the cell has one line
};

struct StockMovementRowTexts {
    StockMovementIcon icon = StockMovementIcon::incoming;
    // Date, part, change and balance, kind and reason, point and employee.
    std::array<StockMovementCell, 5> cells;
};

// With a change: "+" (above 0), "−" (U+2212, below 0) or no sign, the
// absolute quantity and " шт."; without one: "остаток " + the balance after
// + " шт." when known, else "без изменения остатка".
std::string stockDeltaText(const StockMovement& movement);

// Balance before + " → " + balance after when both are known, else
// "предыдущий остаток неизвестен".
std::string stockBalanceText(const StockMovement& movement);

// The cells, as the parts movement history shows them: "DD.MM.YYYY" above
// "HH:MM" of the occurred time; the part name ("Без названия") above
// "арт. " + article ("без артикула"); the change text above the balance
// text; the kind label above the description (left out when empty or equal
// to the label); the point ("Без точки") above the employee ("сотрудник не
// указан").
StockMovementRowTexts stockMovementRowTexts(const StockMovement& movement);

}  // namespace nurv
