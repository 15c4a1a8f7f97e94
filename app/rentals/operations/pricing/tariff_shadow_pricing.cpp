/*
 * Compares built-in rental prices with the tariff catalogue without letting a failure reach the
 * caller. recordShadowPriceSample filters the input, asks isShadowPriceSampled whether to take it,
 * finds the catalogue tariff and prices it with tariffPriceKopecks. The result joins a bounded
 * queue in the state the caller passes in; until a catalogue and a percentage above 0 are set
 * there, nothing is recorded.
 */
#include "rentals/operations/pricing/tariff_shadow_pricing.h"

#include "core/base/text.h"
#include "rentals/operations/pricing/tariff_price_kopecks.h"

#include <QString>

namespace nurv {

namespace {

// Different spellings of a kind lead to one catalogue id, so "сутки" looks up "daily"; an unlisted
// kind is used as the id itself once trimmed and lower-cased.
std::string catalogueKindAlias(const std::string& kind) {
    const std::string k = toLowerText(trimText(kind));
    if (k == "day" || k == "сутки") return "daily";
    if (k == "ночь" || k == "ночной") return "night";
    if (k == "sup_2_days") return "sup_daily";
    return k;
}

std::optional<TariffDefinition> usableById(const std::vector<TariffDefinition>& catalogue, const std::string& id,
                                           NurvRentalTariffAudience audience) {
    for (const TariffDefinition& tariff : catalogue) {
        if (tariff.id != id) continue;
        if (tariff.enabled && tariff.audience == audience) return tariff;
        // The first tariff with the id settles the search: if it is disabled or meant for another
        // audience, later duplicates are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

TariffShadowPricing& sharedTariffShadowPricing() {
    static TariffShadowPricing state;
    return state;
}

std::optional<TariffDefinition> findShadowCatalogTariff(const TariffShadowPricing&,
                                                        const std::vector<TariffDefinition>& catalogue,
                                                        const ShadowPriceSample& sample) {
    const std::string kind = catalogueKindAlias(sample.tariffKind);
    if (std::optional<TariffDefinition> found = usableById(catalogue, kind, sample.audience)) return found;
    if (kind != "hourly") return std::nullopt;
    std::string preset = "hourly";
    if (sample.audience == NurvRentalTariffAudience::childBike) preset = "child_bike_hourly";
    if (sample.audience == NurvRentalTariffAudience::childSeat) preset = "child_seat_hourly";
    if (sample.audience == NurvRentalTariffAudience::sup) preset = "sup_day";
    return usableById(catalogue, preset, sample.audience);
}

bool isShadowPriceSampled(const TariffShadowPricing& state, const ShadowPriceSample& sample) {
    if (state.samplingPercent >= 100) return true;
    const std::string text = sample.tariffKind + "|" + tariffAudienceWireText(sample.audience) + "|" +
                             std::to_string(sample.durationMinutes) + "|" + (sample.clubCard ? "true" : "false");
    std::uint32_t h = 17;
    // Unsigned overflow wraps modulo 2^32 and the mask keeps the low 31 bits, so the wrap never
    // alters the result.
    for (const QChar unit : toQString(text)) h = (h * 31U + unit.unicode()) & 0x7FFFFFFFU;
    // The remainder is 0 to 99: at 25 percent, remainders 0 to 24 are taken, and at 0 percent none
    // is. Equal samples always get the same decision.
    return static_cast<int>(h % 100U) < state.samplingPercent;
}

std::optional<ShadowPriceComparison> recordShadowPriceSample(TariffShadowPricing& state,
                                                             const ShadowPriceSample& sample,
                                                             std::int64_t builtInKopecks) noexcept {
    try {
        // Durations below 1 are turned away here because tariffPriceKopecks would throw on them.
        if (!state.catalogue || builtInKopecks < 0 || sample.durationMinutes < 1) return std::nullopt;
        if (!isShadowPriceSampled(state, sample)) return std::nullopt;
        ShadowPriceComparison comparison{sample, builtInKopecks, std::nullopt};
        if (const std::optional<TariffDefinition> tariff = findShadowCatalogTariff(state, *state.catalogue, sample)) {
            comparison.catalogueKopecks = tariffPriceKopecks(*tariff, sample.clubCard, sample.durationMinutes);
        }
        // Makes room before appending, so the queue goes from 128 to 127 and back to 128.
        if (state.comparisons.size() >= TariffShadowPricing::kMaxComparisons) state.comparisons.pop_front();
        state.comparisons.push_back(comparison);
        return comparison;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace nurv
