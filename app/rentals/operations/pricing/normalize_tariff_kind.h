#pragma once
// Tariff kind words of the rental forms and the planned duration of a kind.

#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

// "mixed", a custom category code unchanged, "daily", "night", "sup_daily"
// for "sup_2_days", a SUP preset unchanged, else "hourly".
std::string normalizeTariffKind(const std::string& tariffKind);
// The kind word a category tariff is looked up by: "daily", "night" or
// "hourly" for those words and codes ending in "_daily", "_night" or
// "_hourly"; "mixed" for "mixed" and every other word.
std::string normaliseCategoryTariffKind(std::string_view kind);
// "daily", "night" or "hourly".
std::string legacyTariffKind(const std::string& tariffKind);
// Minutes: "daily" max(days, 1) days; "night" the hours and half hour, 870
// under 30 minutes; any other kind the hours and half hour, at least 30. The
// kind is compared exactly.
std::int64_t plannedRentalDuration(std::int64_t days, std::int64_t halfHours, std::int64_t hours,
                                   const std::string& tariffKind);

}  // namespace nurv
