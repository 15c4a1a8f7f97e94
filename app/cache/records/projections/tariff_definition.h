#pragma once
// One rental tariff: audience, billing mode, base period and extension step
// with regular and club prices in kopecks, the local finish minute and three
// switches. Its strict JSON reader, validation and writer are the only way a
// definition is built, so no invalid definition exists in memory.

#include "core/base/json.h"
#include "core/enums/enums_rentals.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>

namespace nurv {

// Raised by every check of a tariff definition; it carries no text, callers
// catch it by kind and show their own message.
class TariffDefinitionInvalid : public std::exception {
public:
    const char* what() const noexcept override { return "TariffDefinitionInvalid"; }
};

struct TariffDefinition {
    std::string id;
    std::string title;
    NurvRentalTariffAudience audience = NurvRentalTariffAudience::standard;
    NurvRentalTariffBillingMode billing_mode = NurvRentalTariffBillingMode::startedPeriods;
    bool enabled = true;
    bool booking_allowed = true;
    bool show_on_site = true;
    // Whether show_on_site was stated; only decides whether the writer emits it.
    bool show_on_site_given = true;
    std::int64_t base_duration_minutes = 60;
    std::int64_t regular_price_kopecks = 0;
    std::int64_t club_price_kopecks = 0;
    std::int64_t extension_duration_minutes = 0;
    std::int64_t extension_regular_price_kopecks = 0;
    std::int64_t extension_club_price_kopecks = 0;
    std::optional<std::int64_t> finish_minute_of_day;

    bool operator==(const TariffDefinition&) const = default;
};

// Reads a definition; raises TariffDefinitionInvalid.
TariffDefinition parseTariffDefinition(const Json& value);
// Checks every field and cross-field rule; raises TariffDefinitionInvalid.
void validateTariffDefinition(const TariffDefinition& definition);
// Keys in the fixed writing order; show_on_site only when it was given,
// finish_minute_of_day null when absent.
Json tariffDefinitionToJson(const TariffDefinition& definition);
// The same object without show_on_site.
Json tariffDefinitionToVersionJson(const TariffDefinition& definition);
// False for a title containing "курьер" (any case); else true for a base of
// 1 to 1440 minutes.
bool defaultShowOnSite(std::int64_t baseDurationMinutes, const std::string& title);
// The wire texts "standard", "child_bike", "child_seat", "sup" and
// "started_periods", "fixed_period", "until_local_time", matched exactly.
NurvRentalTariffAudience parseTariffAudience(const Json& value);
NurvRentalTariffBillingMode parseTariffBillingMode(const Json& value);
std::string tariffAudienceWireText(NurvRentalTariffAudience audience);
std::string tariffBillingModeWireText(NurvRentalTariffBillingMode mode);
// The object has exactly the given keys; else TariffDefinitionInvalid.
void requireExactKeys(const Json& object, const std::set<std::string>& keys);

}  // namespace nurv
