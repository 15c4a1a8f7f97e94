/*
 * Builds the opening state of the receive and move dialog for a given mode and part. The part's
 * own point is found first, the other points with a server id become the targets, and the first of
 * them is preselected.
 */
#include "stock/receipt/receive_move_dialog_state.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"

#include <utility>

namespace nurv {

namespace {

std::string serverIdOf(const RentalPoint& point) { return trimText(point.external_id.value_or(std::string())); }

// Tries the part's point id, then falls back to its normalized name, so a part whose stored id
// matches no point can still be placed.
std::optional<RentalPoint> ownPointOf(const std::vector<RentalPoint>& points, const PartStockRecord& part) {
    if (part.point_id) {
        for (const RentalPoint& point : points) {
            if (point.id == *part.point_id) return point;
        }
    }
    const std::string name = normalizedKey(part.point_name);
    // A blank name identifies no point and must not match another blank one.
    if (name.empty()) return std::nullopt;
    for (const RentalPoint& point : points) {
        if (normalizedKey(point.name) == name) return point;
    }
    return std::nullopt;
}

}  // namespace

// The strongest match comes first: a shared server id settles it at once, local ids decide only
// when both are set, and names are the last resort.
bool isSameReceiveMovePoint(const RentalPoint& a, const RentalPoint& b) {
    const std::string aId = serverIdOf(a);
    const std::string bId = serverIdOf(b);
    if (!aId.empty() && aId == bId) return true;
    if (a.id != 0 && b.id != 0) return a.id == b.id;
    return normalizedKey(a.name) == normalizedKey(b.name);
}

std::vector<RentalPoint> receiveMoveTargetPoints(const ReceiveMoveDialogState& dialog,
                                                 const std::optional<PartStockRecord>& part) {
    std::vector<RentalPoint> targets;
    if (!part) return targets;
    const std::optional<RentalPoint> own = ownPointOf(dialog.points, *part);
    // An empty result also covers a part whose point can't be found, because its own point might
    // otherwise be offered as a target.
    if (!own) return targets;
    for (const RentalPoint& point : dialog.points) {
        if (!serverIdOf(point).empty() && !isSameReceiveMovePoint(point, *own)) targets.push_back(point);
    }
    return targets;
}

ReceiveMoveDialogState openReceiveMoveDialogState(ReceiveMoveMode mode, std::optional<PartStockRecord> part,
                                                  std::vector<RentalPoint> points,
                                                  const std::vector<PartStockRecord>& parts) {
    ReceiveMoveDialogState dialog;
    dialog.mode = mode;
    dialog.selectedPart = std::move(part);
    dialog.reasonInput = mode == ReceiveMoveMode::receipt ? "Поступление товара" : "";
    dialog.points = std::move(points);
    // Both the stored category and its displayed form are indexed, so a search can find a part by
    // either text.
    dialog.searchIndex = buildGoodsSearchIndex(parts, [](const PartStockRecord& p) {
        return std::vector<std::optional<std::string>>{p.category, partCategoryDisplay(p.category, p.name),
                                                       p.description, p.point_name};
    });
    // Runs after the points and the part are in place, as it reads the former from the dialog.
    // With no targets the target point stays unset.
    dialog.targetPoints = receiveMoveTargetPoints(dialog, dialog.selectedPart);
    if (!dialog.targetPoints.empty()) dialog.targetPoint = dialog.targetPoints.front();
    return dialog;
}

}  // namespace nurv
