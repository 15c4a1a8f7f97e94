#pragma once
// Tariff kind keys of the rental forms: the SUP presets, the normal form of
// a kind for the edit dialog (the one for category tariffs is pricing's),
// and the half-hour snap of rental lengths.

#include "core/text/money.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"  // normaliseCategoryTariffKind

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nurv {

struct SupPreset {
    std::string_view key;
    std::string_view label;
    Money price;
    int days = 1;
    bool endsInEvening = false;
};

// The four presets in table order ("sup_day", "sup_daily", "sup_week",
// "sup_month"); lookups by price take the first that matches.
std::span<const SupPreset> supPresets();

// "sup_2_days" is read as "sup_daily"; otherwise the row of that key.
std::optional<SupPreset> supPreset(std::string_view kind);
bool isKnownTariffKind(std::string_view kind);
int supPresetDays(std::string_view kind);
std::string chooseSupPreset(std::string_view kind, std::int64_t minutes = 1440, std::string_view fallback = "sup_day",
                            std::optional<Money> price = std::nullopt);

// A SUP preset key, "daily", "night" or "hourly".
std::string normaliseEditTariffKind(std::string_view kind);
// "daily" for "day"/"сутки", "night" for "ночь"/"ночной", "sup_daily" for
// "sup_2_days", else the kind trimmed and lower-cased.
std::string presetKindAlias(std::string_view kind);

bool isDailyKindWord(std::string_view lowered);
bool isNightKindWord(std::string_view lowered);

// Below 30 gives 30; otherwise the nearest multiple of 30, a remainder of 15
// or more rounding up (44 gives 30, 45 gives 60).
std::int64_t halfHourSnap(std::int64_t minutes);

// The days a form's length is priced for: "sup_daily" and "daily" (any
// case) its started days within 1..365; a SUP preset its preset days; else 1.
std::int64_t tariffDayCount(std::string_view kind, std::int64_t minutes);

}  // namespace nurv
