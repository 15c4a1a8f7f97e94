#pragma once
// The one-line summary of a tariff, the tariff built from the tariff
// editor's values, and the code of a new custom tariff.

#include "cache/records/projections/tariff_definition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// What the tariff editor answers for a tariff.
struct TariffFormValues {
    std::string title;
    std::int64_t base_duration_minutes = 60;
    std::int64_t regular_price_kopecks = 0;
    std::int64_t club_price_kopecks = 0;
    std::int64_t extension_duration_minutes = 0;
    std::int64_t extension_regular_price_kopecks = 0;
    std::int64_t extension_club_price_kopecks = 0;
    bool booking_allowed = true;
    bool show_on_site = true;
    NurvRentalTariffBillingMode billing_mode = NurvRentalTariffBillingMode::startedPeriods;
    std::optional<std::int64_t> finish_minute_of_day;
};

// "90 мин · 250 ₽", "2 ч · …", "2 сут · …", and " · выключен" when disabled.
std::string tariffSummaryText(const TariffDefinition& tariff);
// Validated with validateTariffDefinition; TariffDefinitionInvalid otherwise.
TariffDefinition tariffDefinitionCopyWith(const TariffFormValues& values, NurvRentalTariffAudience audience,
                                          const std::string& code, bool enabled = true);
// "ct_" and 12 random lower-case hexadecimal digits.
std::string newCustomTariffCode();
// n random lower-case hexadecimal digits from the shared secure source.
std::string randomHexText(std::size_t n);

}  // namespace nurv
