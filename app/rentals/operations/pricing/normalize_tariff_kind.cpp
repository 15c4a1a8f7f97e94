/*
 * Maps free tariff kind texts to small sets of words and turns the form's time fields into
 * minutes. The three word functions differ mainly in what they do with codes and unknown words, so
 * they are not interchangeable: ct_adult_daily stays as it is in the first, becomes "daily" in the
 * second and "hourly" in the third.
 */
#include "rentals/operations/pricing/normalize_tariff_kind.h"

#include "core/base/text.h"
#include "rentals/operations/pricing/category_tariff_code.h"

#include <algorithm>

namespace nurv {

// An empty or unknown text, and the hourly words themselves, reach the last return and become
// "hourly".
std::string normalizeTariffKind(const std::string& tariffKind) {
    const std::string t = toLowerText(trimText(tariffKind));
    if (t == "mixed") return t;
    if (isCustomCategoryTariffCode(t)) return t;
    if (t == "daily" || t == "day" || t == "сутки") return "daily";
    if (t == "night" || t == "ночь" || t == "ночной") return "night";
    if (t == "sup_2_days") return "sup_daily";
    if (t == "sup_day" || t == "sup_daily" || t == "sup_week" || t == "sup_month") return t;
    return "hourly";
}

// SUP day, week and month codes have no word here and give "mixed", which resolveCategoryTariff
// takes as a sign to skip its lookup by word.
std::string normaliseCategoryTariffKind(std::string_view kind) {
    const std::string k = toLowerText(trimText(std::string(kind)));
    if (k == "daily" || k == "day" || k == "сутки" || k.ends_with("_daily")) return "daily";
    if (k == "night" || k == "ночь" || k == "ночной" || k.ends_with("_night")) return "night";
    if (k == "hourly" || k == "hour" || k == "почасовой" || k.ends_with("_hourly")) return "hourly";
    return "mixed";
}

std::string legacyTariffKind(const std::string& tariffKind) {
    const std::string t = toLowerText(trimText(tariffKind));
    if (t == "daily" || t == "day" || t == "сутки") return "daily";
    if (t == "night" || t == "ночь" || t == "ночной") return "night";
    return "hourly";
}

// halfHours works as a flag, so any positive value adds 30 minutes once: 2 hours with halfHours 3
// gives 150. Negative hours count as 0. A daily kind ignores both fields, and 0 days gives 1440
// minutes.
std::int64_t plannedRentalDuration(std::int64_t days, std::int64_t halfHours, std::int64_t hours,
                                   const std::string& tariffKind) {
    if (tariffKind == "daily") return std::max<std::int64_t>(days, 1) * 24 * 60;
    const std::int64_t m = std::max<std::int64_t>(hours, 0) * 60 + (halfHours > 0 ? 30 : 0);
    if (tariffKind == "night") return m >= 30 ? m : 870;
    return std::max<std::int64_t>(m, 30);
}

}  // namespace nurv
