#pragma once
// The screen-side question for odometer readings before a handover or a
// return: asked only when the server declared the odometer capability, in the
// odometer dialog that the rental screens provide.

#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct OdometerReadingsContext {
    // The app_meta value under the key, or none.
    std::function<std::optional<std::string>(const std::string& key)> readAppMetaValue;
    // The configured server base address the HTTP clients use.
    std::string serverBaseAddress;
    // False when there is no window to show a dialog in.
    std::function<bool()> hasWindowContext;
    // Shows the dialog for the items; none when it is dismissed, else one
    // map per answered item with item_id, start_km and, for a return, end_km.
    std::function<QCoro::Task<std::optional<Json>>(Json items, bool returnMode)> showOdometerDialog;
    std::function<std::int64_t()> loginGeneration;
};

// "rental.odometer.capability.v1." followed by the server base address.
std::string odometerCapabilityKey(const std::string& serverBaseAddress);

// An empty list without items or without the capability; none when no dialog
// can be shown, the dialog is dismissed or the login changed meanwhile
// (callers treat none as cancellation); else the dialog's readings.
QCoro::Task<std::optional<Json>> collectOdometerReadings(const OdometerReadingsContext* context, Json items,
                                                         bool returnMode);

}  // namespace nurv
