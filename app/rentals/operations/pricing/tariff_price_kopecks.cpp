/*
 * Prices one duration in whole kopecks from the tariff's club or regular prices, without touching
 * any shared state.
 */
#include "rentals/operations/pricing/tariff_price_kopecks.h"

#include "core/base/errors.h"

#include <string>

namespace nurv {

std::int64_t tariffPriceKopecks(const TariffDefinition& tariff, bool club, std::int64_t durationMinutes) {
    if (durationMinutes < 1) throw ArgumentError("durationMinutes: " + std::to_string(durationMinutes));
    const std::int64_t base = club ? tariff.club_price_kopecks : tariff.regular_price_kopecks;
    const std::int64_t step = tariff.extension_duration_minutes;
    // With a zero step the base price covers any duration, and the division below is never
    // reached.
    if (durationMinutes <= tariff.base_duration_minutes || step == 0) return base;
    const std::int64_t extension = club ? tariff.extension_club_price_kopecks : tariff.extension_regular_price_kopecks;
    // Rounds up to started steps: with a base of 60 and a step of 30, 61 minutes give 30 / 30 = 1
    // step and 91 minutes give 60 / 30 = 2.
    const std::int64_t steps = (durationMinutes - tariff.base_duration_minutes + step - 1) / step;
    return base + extension * steps;
}

}  // namespace nurv
