/*
 * The state is built once from the point list, changed by choosing a target, and turned into a
 * request on submit. Every target comes from otherPoints, so neither the source nor a point
 * without a server id can be chosen.
 */
#include "inventory/transfer/inventory_move_dialog_state.h"

#include "core/base/text.h"
#include "session/scope/point_scope.h"

namespace nurv {

InventoryMoveDialogState openInventoryMoveDialogState(std::string itemName, RentalPoint sourcePoint,
                                                      const std::vector<RentalPoint>& points) {
    InventoryMoveDialogState dialog;
    dialog.itemName = std::move(itemName);
    for (const RentalPoint& point : points) {
        if (isBlank(point.external_id.value_or(std::string()))) continue;
        if (pointMatchesSelection(point, sourcePoint)) continue;
        dialog.otherPoints.push_back(point);
    }
    // Moved only after the loop, which still compares each point with sourcePoint.
    dialog.sourcePoint = std::move(sourcePoint);
    if (!dialog.otherPoints.empty()) dialog.targetPoint = dialog.otherPoints.front();
    return dialog;
}

// An unknown id leaves the earlier target in place, but the error is cleared all the same.
void chooseInventoryMoveTarget(InventoryMoveDialogState& dialog, const std::string& externalId) {
    for (const RentalPoint& point : dialog.otherPoints) {
        if (point.external_id.value_or(std::string()) == externalId) {
            dialog.targetPoint = point;
            break;
        }
    }
    dialog.errorText.clear();
}

std::optional<InventoryMoveRequest> submitInventoryMove(InventoryMoveDialogState& dialog) {
    const std::string reason = trimText(dialog.reasonInput);
    // Counted in code points after trimming, so "ab " is 2 and is refused, while "abc" passes.
    if (codePointCount(reason) <= 2) {
        dialog.errorText = "Укажите причину перемещения (не менее 3 символов).";
        return std::nullopt;
    }
    if (!dialog.targetPoint) {
        // The flow opens no dialog without another point; kept for safety.
        dialog.errorText = "Нет другой доступной точки назначения.";
        return std::nullopt;
    }
    dialog.errorText.clear();
    return InventoryMoveRequest{*dialog.targetPoint, reason, trimText(dialog.commentInput)};
}

}  // namespace nurv
