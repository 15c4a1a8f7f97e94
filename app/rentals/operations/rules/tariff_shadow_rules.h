#pragma once
// The tariff shadow comparison under the rental rules' names: which built-in
// preset a sampled legacy price is compared with, and whether it is sampled.

#include "rentals/operations/pricing/tariff_shadow_pricing.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The first preset whose code equals `code` exactly.
std::optional<TariffDefinition> presetByCode(const std::vector<TariffDefinition>& presets, const std::string& code);
// The enabled preset of the observation's kind and audience, else for an
// hourly kind the audience's hourly preset.
std::optional<TariffDefinition> shadowPresetFor(const std::vector<TariffDefinition>& presets,
                                                const ShadowPriceSample& observation);
bool shouldSampleTariffShadow(const TariffShadowPricing& comparator, const ShadowPriceSample& observation);

}  // namespace nurv
