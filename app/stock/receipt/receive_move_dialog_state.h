#pragma once
// The opening state of the receive and move dialog: its mode, the part it
// was opened with, the typed texts, the goods search over its parts, and the
// points a part may move to (every point with a server id but the part's
// own).

#include "cache/goods/goods_search_index.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class ReceiveMoveMode { receipt, transfer };

struct ReceiveMoveDialogState {
    ReceiveMoveMode mode = ReceiveMoveMode::receipt;
    std::optional<PartStockRecord> selectedPart;
    std::string quantityInput = "1";
    std::string reasonInput;  // "Поступление товара" for a receipt
    std::string commentInput;
    std::vector<RentalPoint> points;
    GoodsSearchIndex searchIndex;
    std::vector<RentalPoint> targetPoints;
    std::optional<RentalPoint> targetPoint;  // the first target point
};

// The same point: equal non-empty server ids; else, when both have a
// non-zero id, equal ids; else equal names (trimmed, lower-cased).
bool isSameReceiveMovePoint(const RentalPoint& a, const RentalPoint& b);

// The dialog's points with a server id other than the part's own point;
// none when the part's point is not among them (by id, else by name) or
// there is no part.
std::vector<RentalPoint> receiveMoveTargetPoints(const ReceiveMoveDialogState& dialog,
                                                 const std::optional<PartStockRecord>& part);

// The dialog as it opens; the search index holds the parts with their
// category, displayed category, description and point name as extra texts.
ReceiveMoveDialogState openReceiveMoveDialogState(ReceiveMoveMode mode, std::optional<PartStockRecord> part,
                                                  std::vector<RentalPoint> points,
                                                  const std::vector<PartStockRecord>& parts);

}  // namespace nurv
