/*
 * Finds a preset by exact id and hands the shadow tariff choice and the sampling decision to the
 * pricing code. shadowPresetFor uses the shared comparator, whereas shouldSampleTariffShadow asks
 * the one its caller passes. presetByCode returns a copy, independent of the list.
 */
#include "rentals/operations/rules/tariff_shadow_rules.h"

namespace nurv {

std::optional<TariffDefinition> presetByCode(const std::vector<TariffDefinition>& presets, const std::string& code) {
    for (const TariffDefinition& preset : presets) {
        if (preset.id == code) return preset;
    }
    return std::nullopt;
}

std::optional<TariffDefinition> shadowPresetFor(const std::vector<TariffDefinition>& presets,
                                                const ShadowPriceSample& observation) {
    return findShadowCatalogTariff(sharedTariffShadowPricing(), presets, observation);
}

bool shouldSampleTariffShadow(const TariffShadowPricing& comparator, const ShadowPriceSample& observation) {
    return isShadowPriceSampled(comparator, observation);
}

}  // namespace nurv
