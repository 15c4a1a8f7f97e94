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

std::optional<std::string> partWriteOffQuantityRefusal(const PartWriteOffDialogState& dialog) {
    if (std::optional<std::string> refusal = typedQuantityRefusal(dialog.quantityInput)) return refusal;
    if (dialog.part.quantity < *readTypedQuantity(dialog.quantityInput))
        return "Нельзя списать больше, чем есть на остатке (" + std::to_string(dialog.part.quantity) + ").";
    return std::nullopt;
}

std::optional<PartWriteOffRequest> submitPartWriteOff(PartWriteOffDialogState& dialog) {
    const auto refuse = [&dialog](std::string message, bool quantityRefused = false) {
        dialog.errorText = std::move(message);
        dialog.quantityRefused = quantityRefused;
        return std::optional<PartWriteOffRequest>();
    };
    if (std::optional<std::string> refusal = partWriteOffQuantityRefusal(dialog)) return refuse(*refusal, true);
    const std::int64_t quantity = *readTypedQuantity(dialog.quantityInput);
    const std::string description = trimText(dialog.descriptionInput);
    if (description.empty()) return refuse("Опишите причину списания.");
    if (dialog.reasonKind == kWriteOffOwnBike && !dialog.bike) return refuse("Выберите велосипед для списания.");
    dialog.errorText.clear();
    return PartWriteOffRequest{quantity, dialog.reasonKind, description, dialog.bike};
}

}  // namespace nurv
