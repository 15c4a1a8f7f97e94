/*
 * Renders a tariff as one line, builds a tariff from the editor's values and makes codes for new
 * ones. A code from newCustomTariffCode can be passed to tariffDefinitionCopyWith, which does not
 * generate one itself.
 */
#include "rentals/operations/rules/tariff_summary.h"

#include "core/crypto/identifiers.h"
#include "core/text/money.h"

namespace nurv {

std::string tariffSummaryText(const TariffDefinition& tariff) {
    const std::int64_t m = tariff.base_duration_minutes;
    std::string text;
    // The largest unit that divides evenly wins, so nothing is rounded away: 2880 gives "2 сут",
    // 1500 gives "25 ч" and 90 gives "90 мин".
    if (m % 1440 == 0) {
        text = std::to_string(m / 1440) + " сут";
    } else if (m % 60 == 0) {
        text = std::to_string(m / 60) + " ч";
    } else {
        text = std::to_string(m) + " мин";
    }
    text += " · " + formatRublesExact(Money::fromKopecks(tariff.regular_price_kopecks));
    if (!tariff.enabled) text += " · выключен";
    return text;
}

TariffDefinition tariffDefinitionCopyWith(const TariffFormValues& values, NurvRentalTariffAudience audience,
                                          const std::string& code, bool enabled) {
    TariffDefinition tariff;
    tariff.id = code;
    tariff.title = values.title;
    tariff.audience = audience;
    tariff.billing_mode = values.billing_mode;
    tariff.enabled = enabled;
    tariff.booking_allowed = values.booking_allowed;
    tariff.show_on_site = values.show_on_site;
    // The form has a value for the site switch in either position, so it is marked as given even
    // when it is false.
    tariff.show_on_site_given = true;
    tariff.base_duration_minutes = values.base_duration_minutes;
    tariff.regular_price_kopecks = values.regular_price_kopecks;
    tariff.club_price_kopecks = values.club_price_kopecks;
    tariff.extension_duration_minutes = values.extension_duration_minutes;
    tariff.extension_regular_price_kopecks = values.extension_regular_price_kopecks;
    tariff.extension_club_price_kopecks = values.extension_club_price_kopecks;
    tariff.finish_minute_of_day = values.finish_minute_of_day;
    // Runs last because it needs the filled-in fields; when it throws, no tariff reaches the
    // caller.
    validateTariffDefinition(tariff);
    return tariff;
}

std::string newCustomTariffCode() { return "ct_" + randomHexText(12); }

std::string randomHexText(std::size_t n) { return randomHexString(n); }

}  // namespace nurv
