#pragma once
// The snapshot the rental form works from: the tariff schedule, the
// inventory snapshot and the rental context of the dedicated rental caches,
// bound to the authority's organization, point, user and device, with the
// locally reserved items.

#include "core/base/instant.h"
#include "rentals/operations/authority/nurv_v3_rental_context.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"

#include <cstdint>
#include <set>
#include <string>

namespace nurv {

struct RentalFormModels {
    TariffSchedule tariffs;
    RentalInventorySnapshot inventory;
    RentalContextSnapshot context;
    std::string organizationId;
    std::string pointId;
    std::string userId;
    std::string deviceId;
    std::int64_t authorizationEpoch = 0;
    Instant trustedTime;
    // True when any of the three caches answered from its offline state.
    bool offline = false;
    // The reservation keys of the local rental reservations.
    std::set<std::string> reservations;
};

}  // namespace nurv
