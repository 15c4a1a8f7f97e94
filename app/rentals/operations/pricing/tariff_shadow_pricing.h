#pragma once
// Shadow comparison of built-in prices with the organization's tariff
// catalogue: a sampled share of built-in prices is recorded next to what the
// matching catalogue tariff would charge. Nothing reads the comparisons yet;
// they exist so that a switch to catalogue prices can be judged.

#include "cache/records/projections/tariff_definition.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ShadowPriceSample {
    std::string tariffKind;
    NurvRentalTariffAudience audience = NurvRentalTariffAudience::standard;
    std::int64_t durationMinutes = 0;
    bool clubCard = false;
};

struct ShadowPriceComparison {
    ShadowPriceSample sample;
    std::int64_t builtInKopecks = 0;
    std::optional<std::int64_t> catalogueKopecks;  // absent when no tariff matched
};

struct TariffShadowPricing {
    static constexpr std::size_t kMaxComparisons = 128;
    std::optional<std::vector<TariffDefinition>> catalogue;
    int samplingPercent = 0;  // 0..100
    std::deque<ShadowPriceComparison> comparisons;
};

// The application's one shadow state, created on first use.
TariffShadowPricing& sharedTariffShadowPricing();

// The catalogue tariff of the sample's kind and audience, or for an hourly
// sample the audience's hourly preset; only enabled tariffs of the audience.
std::optional<TariffDefinition> findShadowCatalogTariff(const TariffShadowPricing& state,
                                                        const std::vector<TariffDefinition>& catalogue,
                                                        const ShadowPriceSample& sample);
// Deterministic sampling by a 31-bit hash of kind, audience, minutes and club.
bool isShadowPriceSampled(const TariffShadowPricing& state, const ShadowPriceSample& sample);
// Appends a comparison (dropping the oldest beyond 128) and returns it, or
// nothing when the sample is not taken. Never raises.
std::optional<ShadowPriceComparison> recordShadowPriceSample(TariffShadowPricing& state,
                                                             const ShadowPriceSample& sample,
                                                             std::int64_t builtInKopecks) noexcept;

}  // namespace nurv
