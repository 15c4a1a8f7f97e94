#pragma once
// The partner rentals capability probe: whether the server takes odometer
// readings with handovers and returns, kept per server address in the
// settings table for the rental screens.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

class MainDatabase;

inline constexpr const char* kPartnerRentalCapabilitiesPath = "/api/partner-rentals/capabilities";

struct OdometerCapabilityProbe {
    // GET of the capabilities path as the signed-in user.
    std::function<QCoro::Task<Json>()> request;
    // The trimmed server id of the signed-in user; empty while nobody is.
    std::function<std::string()> accountKey;
    MainDatabase* database = nullptr;
    // The configured server base address the capability is kept for.
    std::string serverBaseAddress;
};

// Writes "1" for "odometer_version" 1 and "0" for any other answer, when
// the signed-in user is still the one who asked; a failure leaves the kept
// value as it was and reaches the caller.
QCoro::Task<void> fetchOdometerCapability(OdometerCapabilityProbe probe);

}  // namespace nurv
