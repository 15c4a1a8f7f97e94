#include "stock/writeoff/stock_dialog_requests.h"

#include "core/base/text.h"
#include "core/text/typed_decimal.h"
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
    if (std::optional<std::string> refusal = typedQuantityRefusal(dialog.quantityInput)) return refuse(*refusal);
    const std::int64_t quantity = *readTypedQuantity(dialog.quantityInput);
    if (dialog.part.quantity < quantity)
        return refuse("Нельзя списать больше, чем есть на остатке (" + std::to_string(dialog.part.quantity) + ").");
    const std::string description = trimText(dialog.descriptionInput);
    if (description.empty()) return refuse("Опишите причину списания.");
    if (dialog.reasonKind == kWriteOffOwnBike && !dialog.bike) return refuse("Выберите велосипед для списания.");
    dialog.errorText.clear();
    return PartWriteOffRequest{quantity, dialog.reasonKind, description, dialog.bike};
}

}  // namespace nurv
