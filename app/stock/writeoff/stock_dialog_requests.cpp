#include "stock/writeoff/stock_dialog_requests.h"

#include "core/base/text.h"
#include "session/scope/point_scope.h"
#include "stock/lines/stock_lines.h"

#include <utility>

namespace nurv {

PartWriteOffDialogState openPartWriteOffDialogState(PartStockRecord part) {
    PartWriteOffDialogState dialog;
    dialog.quantityInput = part.quantity >= 1 ? "1" : "0";
    dialog.part = std::move(part);
    return dialog;
}

bool choosePartWriteOffReason(PartWriteOffDialogState& dialog, const std::string& reasonKind) {
    dialog.reasonKind = reasonKind;
    const bool ownBike = reasonKind == kWriteOffOwnBike;
    if (!ownBike) dialog.bike.reset();
    dialog.errorText.clear();
    return ownBike;
}

void pickPartWriteOffBike(PartWriteOffDialogState& dialog, std::optional<InventoryItemRecord> bike) {
    if (bike) dialog.bike = std::move(bike);
}

std::optional<PartWriteOffRequest> submitPartWriteOff(PartWriteOffDialogState& dialog) {
    const auto refuse = [&dialog](std::string message) {
        dialog.errorText = std::move(message);
        return std::optional<PartWriteOffRequest>();
    };
    const std::int64_t quantity = typedWholeQuantity(dialog.quantityInput);
    if (quantity <= 0) return refuse("Укажите количество больше нуля.");
    if (dialog.part.quantity < quantity)
        return refuse("Нельзя списать больше, чем есть на остатке (" + std::to_string(dialog.part.quantity) + ").");
    const std::string description = trimText(dialog.descriptionInput);
    if (description.empty()) return refuse("Опишите причину списания.");
    if (dialog.reasonKind == kWriteOffOwnBike && !dialog.bike) return refuse("Выберите велосипед для списания.");
    dialog.errorText.clear();
    return PartWriteOffRequest{quantity, dialog.reasonKind, description, dialog.bike};
}

InventoryMoveDialogState openInventoryMoveDialogState(std::string itemName, RentalPoint sourcePoint,
                                                      const std::vector<RentalPoint>& points) {
    InventoryMoveDialogState dialog;
    dialog.itemName = std::move(itemName);
    for (const RentalPoint& point : points) {
        if (isBlank(point.external_id.value_or(std::string()))) continue;
        if (pointMatchesSelection(point, sourcePoint)) continue;
        dialog.otherPoints.push_back(point);
    }
    dialog.sourcePoint = std::move(sourcePoint);
    if (!dialog.otherPoints.empty()) dialog.targetPoint = dialog.otherPoints.front();
    return dialog;
}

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
