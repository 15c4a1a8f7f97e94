#pragma once
// The pricing snapshot of a category-priced rental item: the registry
// revision, category, tariff with its digest, times, club card, duration and
// gross amount it was priced from, sealed by its own digest so that later
// operations can compare against it.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// The snapshot object with keys in their stored order (see the builder).
using PricingSnapshot = Json;

struct PricingSnapshotOptions {
    std::optional<std::string> mainItemId;         // the main item of an extra
    std::optional<std::int64_t> equipmentOrdinal;  // 1-based among the extras
    // A snapshot only looked at and never stored goes without its own
    // digest (snapshot_sha256).
    bool sealed = true;
};

// Raises FormatError with the cashier's text on a category that is missing or
// disabled, an unknown tariff, a wrong main item, a bad duration, a fixed
// tariff off its exact term, a bad ordinal or a price over the limit.
PricingSnapshot buildPricingSnapshot(const std::string& bikeId, const std::string& categoryKey, bool clubCardApplied,
                                     const std::string& itemId, const Instant& plannedEnd,
                                     const InventoryCategoryCatalog& registry, const Instant& start,
                                     const std::string& tariffKindOrId, const PricingSnapshotOptions& options = {});

// The id of the category tariff for a tariff kind; StateError when the
// category is missing, disabled or without an enabled tariff.
std::string resolveCategoryTariffId(const std::optional<std::string>& bikeId, const std::string& categoryKey,
                                    const InventoryCategoryCatalog& registry, const std::string& tariffKind);

// UTC ISO-8601 with exactly six fraction digits and "Z".
std::string pricingSnapshotTimeText(const Instant& moment);

}  // namespace nurv
