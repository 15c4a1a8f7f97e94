#pragma once
// The row of the parts movement history: the direction sign and the five
// cells of one stock movement, with the one context action "copy".

#include "sync/list_components/stock_movement.h"
#include "ui/kit/data_list_row.h"

#include <functional>

namespace nurv {

// `onContextAction` receives "copy"; the movement history copies the
// movement.
DataListRow stockMovementRow(const StockMovement& movement, std::function<void(const QString&)> onContextAction);

}  // namespace nurv
