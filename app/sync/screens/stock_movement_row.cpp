/*
 * Builds the list row of one stock movement from the texts of stockMovementRowTexts, adding the
 * sign, the column weights and the copy action.
 */
#include "sync/screens/stock_movement_row.h"

#include "core/base/text.h"
#include "sync/list_components/stock_movement_row.h"
#include "sync/screens/sync_sign_icons.h"
#include "ui/theme/app_colors.h"

namespace nurv {

DataListRow stockMovementRow(const StockMovement& movement, std::function<void(const QString&)> onContextAction) {
    const StockMovementRowTexts texts = stockMovementRowTexts(movement);
    const AppColors& colors = currentAppColors();
    DataListRow row;
    row.tableKey = QStringLiteral("stock_movements");
    // Any icon other than outgoing gets the plus sign in the success colour.
    row.leading = texts.icon == StockMovementIcon::outgoing ? syncSignIcon(SyncSign::minusCircle, colors.danger)
                                                            : syncSignIcon(SyncSign::plusCircle, colors.success);
    // The weights of the history's columns.
    const int flex[] = {2, 4, 3, 4, 3};
    // Cells and weights share one index, so a column added to the texts needs its weight in flex
    // too. The weights make 16, which gives the second column 4 of 16, a quarter.
    for (std::size_t i = 0; i < texts.cells.size(); ++i) {
        const StockMovementCell& cell = texts.cells[i];
        row.cells.push_back({cellTitleSubtitle(toQString(cell.firstLine), toQString(cell.secondLine)), flex[i]});
    }
    row.contextActions = {{toQString(kStockMovementCopyActionId), toQString(kStockMovementCopyActionLabel)}};
    row.onContextAction = std::move(onContextAction);
    return row;
}

}  // namespace nurv
