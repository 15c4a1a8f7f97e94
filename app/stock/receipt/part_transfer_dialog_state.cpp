/*
 * Keeps the dialog's selected part, target point, picker text and error consistent while the user
 * types and chooses. Opening or choosing a part derives the allowed target points from the
 * dialog's points, while editing the picker text can drop the selection again. Submitting reads
 * that state, runs the checks in a fixed order and yields either an error text or a finished
 * result; nothing here changes stock.
 */
#include "stock/receipt/part_transfer_dialog_state.h"

#include "cache/goods/goods_search.h"
#include "cache/goods/part_categories.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "stock/lines/stock_lines.h"

#include <utility>

namespace nurv {

namespace {

// A missing server id and a blank one both become empty, which the callers treat as having none.
std::string serverIdOf(const RentalPoint& point) { return trimText(point.external_id.value_or(std::string())); }

}  // namespace

// A point id that matches none of the points does not end the search; the name is tried next.
std::optional<RentalPoint> receiveMoveSourcePoint(const std::vector<RentalPoint>& points, const PartStockRecord& part) {
    if (part.point_id) {
        for (const RentalPoint& point : points) {
            if (point.id == *part.point_id) return point;
        }
    }
    const std::string name = normalizedKey(part.point_name);
    // Without this a part with no point name would match a point whose name is blank.
    if (name.empty()) return std::nullopt;
    for (const RentalPoint& point : points) {
        if (normalizedKey(point.name) == name) return point;
    }
    return std::nullopt;
}

// Different server ids do not settle the question: the local ids, then the names, still decide.
// Points with server ids "A" and "B" but the same local id 3 count as the same.
bool isSameReceiveMovePoint(const RentalPoint& a, const RentalPoint& b) {
    const std::string aId = serverIdOf(a);
    const std::string bId = serverIdOf(b);
    if (!aId.empty() && aId == bId) return true;
    // An id of 0 stands for no local id, so two such points are compared by name instead of being
    // taken as equal.
    if (a.id != 0 && b.id != 0) return a.id == b.id;
    return normalizedKey(a.name) == normalizedKey(b.name);
}

std::vector<RentalPoint> receiveMoveTargetPoints(const PartTransferDialogState& dialog,
                                                 const std::optional<PartStockRecord>& part) {
    std::vector<RentalPoint> targets;
    if (!part) return targets;
    const std::optional<RentalPoint> own = receiveMoveSourcePoint(dialog.points, *part);
    // With the own point unknown it could not be left out of the list, so no targets are offered
    // at all.
    if (!own) return targets;
    for (const RentalPoint& point : dialog.points) {
        if (!serverIdOf(point).empty() && !isSameReceiveMovePoint(point, *own)) targets.push_back(point);
    }
    return targets;
}

// The points have to be in the dialog before the targets are computed, since
// receiveMoveTargetPoints reads them from there. A transfer opens with an empty reason, which the
// user must fill in before submitting.
PartTransferDialogState openPartTransferDialogState(PartTransferDialogKind kind, std::optional<PartStockRecord> part,
                                                    std::vector<RentalPoint> points,
                                                    const std::vector<PartStockRecord>& parts) {
    PartTransferDialogState dialog;
    dialog.kind = kind;
    dialog.selectedPart = std::move(part);
    dialog.reasonInput = kind == PartTransferDialogKind::receipt ? "Поступление товара" : "";
    dialog.points = std::move(points);
    dialog.searchIndex = buildGoodsSearchIndex(parts, [](const PartStockRecord& p) {
        return std::vector<std::optional<std::string>>{p.category, partCategoryDisplay(p.category, p.name),
                                                       p.description, p.point_name};
    });
    dialog.targetPoints = receiveMoveTargetPoints(dialog, dialog.selectedPart);
    if (!dialog.targetPoints.empty()) dialog.targetPoint = dialog.targetPoints.front();
    if (dialog.selectedPart) dialog.pickerText = partPickerDisplayText(*dialog.selectedPart);
    return dialog;
}

// Besides being shown, this text is what editPartPickerText compares with to tell whether the
// selection still stands, so both must use the same format.
std::string partPickerDisplayText(const PartStockRecord& part) {
    const std::string name = trimText(part.name);
    std::vector<std::string> bits{name.empty() ? std::string("Без названия") : name};
    for (const std::string& text : {trimText(part.sku), trimText(part.point_name)}) {
        if (!text.empty()) bits.push_back(text);
    }
    return joinTexts(bits, " · ");
}

std::string partPickerMatchDetails(const PartStockRecord& part) {
    std::vector<std::string> bits;
    for (const std::string& text :
         {trimText(part.sku), partCategoryDisplay(part.category, part.name), trimText(part.point_name)}) {
        if (!text.empty()) bits.push_back(text);
    }
    bits.push_back("остаток " + std::to_string(part.quantity));
    return joinTexts(bits, " · ");
}

std::vector<const PartStockRecord*> partPickerMatches(const PartTransferDialogState& dialog) {
    return searchGoods(dialog.searchIndex, dialog.pickerText, static_cast<int>(kPartPickerMatchLimit));
}

void choosePartTransferPart(PartTransferDialogState& dialog, const PartStockRecord& part) {
    dialog.selectedPart = part;
    dialog.targetPoints = receiveMoveTargetPoints(dialog, dialog.selectedPart);
    // Cleared first so that a part without targets does not keep the target of the part chosen
    // before.
    dialog.targetPoint.reset();
    if (!dialog.targetPoints.empty()) dialog.targetPoint = dialog.targetPoints.front();
    dialog.pickerText = partPickerDisplayText(part);
    dialog.errorText.clear();
}

// An id that is not among the targets leaves the current target as it was.
void choosePartTransferTarget(PartTransferDialogState& dialog, const std::string& externalId) {
    for (const RentalPoint& point : dialog.targetPoints) {
        if (point.external_id.value_or(std::string()) == externalId) {
            dialog.targetPoint = point;
            break;
        }
    }
    dialog.errorText.clear();
}

void editPartPickerText(PartTransferDialogState& dialog, std::string text) {
    dialog.pickerText = std::move(text);
    // Spaces typed around the shown text keep the selection; any other edit drops it, so a part
    // can't be submitted under a text that no longer names it.
    if (dialog.selectedPart && trimText(dialog.pickerText) != partPickerDisplayText(*dialog.selectedPart)) {
        dialog.selectedPart.reset();
        dialog.targetPoint.reset();
        dialog.errorText.clear();
    }
}

std::optional<std::string> partTransferQuantityRefusal(const PartTransferDialogState& dialog) {
    if (!dialog.selectedPart) return std::nullopt;
    if (std::optional<std::string> refusal = typedQuantityRefusal(dialog.quantityInput)) return refusal;
    // Dereferenced without a check because typedQuantityRefusal has already turned away input that
    // gives no quantity.
    const std::int64_t quantity = *readTypedQuantity(dialog.quantityInput);
    const bool transfer = dialog.kind == PartTransferDialogKind::transfer;
    // Compares by subtraction so that the sum past the bound is never formed. With a bound of 100
    // and 30 typed, a stock of 70 passes and 71 is refused.
    if (!transfer && dialog.selectedPart->quantity > kMaxStockQuantity - quantity) return kStockTooLargeText;
    // Only a transfer takes from this stock: 5 typed against a stock of 4 is refused, while a
    // receipt of 5 is not.
    if (transfer && dialog.selectedPart->quantity < quantity)
        return "Количество должно быть от 1 до " + std::to_string(dialog.selectedPart->quantity) + ".";
    return std::nullopt;
}

std::optional<PartTransferDialogResult> submitPartTransferDialog(PartTransferDialogState& dialog) {
    // Each refusal sets the flag anew, so a message about another field does not stay marked as
    // the quantity's.
    const auto refuse = [&dialog](std::string message, bool quantityRefused = false) {
        dialog.errorText = std::move(message);
        dialog.quantityRefused = quantityRefused;
        return std::optional<PartTransferDialogResult>();
    };
    if (!dialog.selectedPart) return refuse("Выберите запчасть из списка.");
    if (std::optional<std::string> refusal = partTransferQuantityRefusal(dialog)) return refuse(*refusal, true);
    const std::int64_t quantity = *readTypedQuantity(dialog.quantityInput);
    const bool transfer = dialog.kind == PartTransferDialogKind::transfer;
    // A receipt goes through without a target, as when the part's own point is unknown.
    if (transfer && !dialog.targetPoint) return refuse("Выберите доступную точку назначения.");
    const std::string reason = trimText(dialog.reasonInput);
    // Counts code points after trimming, so a Cyrillic letter is one character although it takes
    // two bytes in UTF-8; "ок" is too short.
    if (codePointCount(reason) < 3) return refuse("Укажите причину (не менее 3 символов).");
    dialog.errorText.clear();
    return PartTransferDialogResult{*dialog.selectedPart, dialog.targetPoint, quantity, reason,
                                    trimText(dialog.commentInput)};
}

}  // namespace nurv
