#pragma once
// The inventory move dialog's state without its widgets: the points a unit
// may move to, the chosen target and the submit check that closes it with
// its request.

#include "cache/store/rental_point.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct InventoryMoveRequest {
    RentalPoint targetPoint;
    std::string reason;   // trimmed, at least 3 characters
    std::string comment;  // trimmed
};

struct InventoryMoveDialogState {
    std::string itemName;
    RentalPoint sourcePoint;
    std::vector<RentalPoint> otherPoints;
    std::string reasonInput;
    std::string commentInput;
    std::optional<RentalPoint> targetPoint;  // the first of otherPoints
    std::string errorText;
};

// otherPoints: the points with a server id other than the source
// (pointMatchesSelection), in list order.
InventoryMoveDialogState openInventoryMoveDialogState(std::string itemName, RentalPoint sourcePoint,
                                                      const std::vector<RentalPoint>& points);
// The first of otherPoints with that server id; the error cleared.
void chooseInventoryMoveTarget(InventoryMoveDialogState& dialog, const std::string& externalId);
std::optional<InventoryMoveRequest> submitInventoryMove(InventoryMoveDialogState& dialog);

}  // namespace nurv
