#pragma once
// The price of a rental duration under one tariff: the base price covers the
// base period, then every started extension step adds the extension price.

#include "cache/records/projections/tariff_definition.h"

#include <cstdint>

namespace nurv {

// Kopecks; club prices when `club`. A duration below 1 minute raises the
// ArgumentError named "durationMinutes".
std::int64_t tariffPriceKopecks(const TariffDefinition& tariff, bool club, std::int64_t durationMinutes);

}  // namespace nurv
