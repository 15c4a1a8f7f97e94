#pragma once
// The receive and move dialog's state without its widgets: the opening
// state (kind, the part it was opened with, the typed texts, the goods
// search over its parts, the points a part may move to: every point with a
// server id but the part's own), the part picker's text and matches, and
// the submit checks that close it with a result.

#include "cache/goods/goods_search_index.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class PartTransferDialogKind { receipt, transfer };

struct PartTransferDialogState {
    PartTransferDialogKind kind = PartTransferDialogKind::receipt;
    std::optional<PartStockRecord> selectedPart;
    std::string quantityInput = "1";
    std::string reasonInput;  // "Поступление товара" for a receipt
    std::string commentInput;
    std::vector<RentalPoint> points;
    GoodsSearchIndex searchIndex;
    std::vector<RentalPoint> targetPoints;
    std::optional<RentalPoint> targetPoint;  // the first target point
    std::string pickerText;                  // the part picker's input
    std::string errorText;
    bool quantityRefused = false;  // errorText is the quantity's: it stands under its field
};

struct PartTransferDialogResult {
    PartStockRecord part;
    std::optional<RentalPoint> targetPoint;  // for a receipt the first target, unused
    std::int64_t quantity = 0;               // at least 1
    std::string reason;                      // trimmed, at least 3 characters
    std::string comment;                     // trimmed
};

inline constexpr std::size_t kPartPickerMatchLimit = 12;

// The part's own point among the points: by its point id, else by its point
// name (trimmed, lower-cased).
std::optional<RentalPoint> receiveMoveSourcePoint(const std::vector<RentalPoint>& points, const PartStockRecord& part);

// The same point: equal non-empty server ids; else, when both have a
// non-zero id, equal ids; else equal names (trimmed, lower-cased).
bool isSameReceiveMovePoint(const RentalPoint& a, const RentalPoint& b);

// The dialog's points with a server id other than the part's own point;
// none when the part's point is not among them (by id, else by name) or
// there is no part.
std::vector<RentalPoint> receiveMoveTargetPoints(const PartTransferDialogState& dialog,
                                                 const std::optional<PartStockRecord>& part);

// The dialog as it opens; the search index holds the parts with their
// category, displayed category, description and point name as extra texts.
PartTransferDialogState openPartTransferDialogState(PartTransferDialogKind kind, std::optional<PartStockRecord> part,
                                                    std::vector<RentalPoint> points,
                                                    const std::vector<PartStockRecord>& parts);

// The trimmed name (or "Без названия"), article and point name joined by
// " · ", the empty ones left out.
std::string partPickerDisplayText(const PartStockRecord& part);
// The second line of a match: article, displayed category, point name and
// "остаток <quantity>" joined by " · ", the empty ones left out.
std::string partPickerMatchDetails(const PartStockRecord& part);
// At most 12 candidates the picker's text finds (the first 12 for an empty
// text).
std::vector<const PartStockRecord*> partPickerMatches(const PartTransferDialogState& dialog);

// A chosen match: the part selected, its target points recomputed, the first
// of them the target, the picker showing the part, the error cleared.
void choosePartTransferPart(PartTransferDialogState& dialog, const PartStockRecord& part);
// A target chosen in the drop-down: the first target point with that server
// id; the error cleared.
void choosePartTransferTarget(PartTransferDialogState& dialog, const std::string& externalId);
// The picker's text typed: a selection whose display text the trimmed text
// no longer equals is dropped (no part, no target, no error).
void editPartPickerText(PartTransferDialogState& dialog, std::string text);

// The submit checks in order; the first that fails sets errorText and gives
// nothing; else the result.
std::optional<PartTransferDialogResult> submitPartTransferDialog(PartTransferDialogState& dialog);
// The quantity's refusal for the selected part (checks 2 and 3, and a
// receipt past the bound of one stock), none without a part.
std::optional<std::string> partTransferQuantityRefusal(const PartTransferDialogState& dialog);

}  // namespace nurv
