/*
 * Turns free-form tariff kind texts into the preset keys and plain kinds used by the rental forms,
 * and derives day counts and rounded lengths from them. Lookups go through supPreset, which
 * normalises its input and searches one constant table, so raw text may be passed. The two word
 * tests compare exactly and need text already lowered.
 */
#include "rentals/operations/rules/tariff_kinds.h"

#include "rentals/operations/rules/rule_words.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

// Row order matters: chooseSupPreset returns the first row whose price matches. The span from
// supPresets stays valid for the whole run, since the table is static.
constexpr std::array<SupPreset, 4> kSupPresets = {{
    {"sup_day", "Дневной · 1000 ₽", Money::fromKopecks(100000), 1, true},
    {"sup_daily", "Суточный · 1500 ₽", Money::fromKopecks(150000), 1, false},
    {"sup_week", "Неделя · 6000 ₽", Money::fromKopecks(600000), 7, false},
    {"sup_month", "Месяц · 12000 ₽", Money::fromKopecks(1200000), 30, false},
}};

}  // namespace

std::span<const SupPreset> supPresets() { return kSupPresets; }

bool isDailyKindWord(std::string_view lowered) { return isWordOf(lowered, {"daily", "day", "сутки"}); }

bool isNightKindWord(std::string_view lowered) { return isWordOf(lowered, {"night", "ночь", "ночной"}); }

std::optional<SupPreset> supPreset(std::string_view kind) {
    const std::string k = lowerTrim(kind);
    const std::string_view key = k == "sup_2_days" ? std::string_view("sup_daily") : std::string_view(k);
    for (const SupPreset& preset : kSupPresets) {
        if (preset.key == key) return preset;
    }
    return std::nullopt;
}

bool isKnownTariffKind(std::string_view kind) { return supPreset(kind).has_value(); }

std::int64_t tariffDayCount(std::string_view kind, std::int64_t minutes) {
    const std::string k = lowerTrim(kind);
    // Rounds up to started days: 1440 minutes give 1, 1441 give (1441 + 1439) / 1440 = 2. The
    // clamp turns zero or negative lengths into 1.
    if (k == "sup_daily" || k == "daily") return std::clamp<std::int64_t>((minutes + 1439) / 1440, 1, 365);
    if (isKnownTariffKind(k)) return supPresetDays(k);
    return 1;
}

int supPresetDays(std::string_view kind) {
    const std::optional<SupPreset> preset = supPreset(kind);
    return preset ? preset->days : 1;
}

std::string chooseSupPreset(std::string_view kind, std::int64_t minutes, std::string_view fallback,
                            std::optional<Money> price) {
    const std::string k = lowerTrim(kind);
    if (k == "sup_2_days") return "sup_daily";
    if (const std::optional<SupPreset> preset = supPreset(k)) return std::string(preset->key);
    // A kind that is neither a preset nor a daily word ignores length and price and takes the
    // fallback, or "sup_day" when that is unknown too.
    if (!isDailyKindWord(k)) {
        const std::optional<SupPreset> fallbackPreset = supPreset(fallback);
        return fallbackPreset ? std::string(fallbackPreset->key) : std::string("sup_day");
    }
    // An exact price decides before the length does: 6000 ₽ gives "sup_week" even for 1440
    // minutes.
    if (price && !price->isNegative()) {
        for (const SupPreset& preset : kSupPresets) {
            if (preset.price == *price) return std::string(preset.key);
        }
    }
    // Without a price match the started days choose: 8641 minutes make 7 days and so "sup_week",
    // 8640 make 6 and stay "sup_daily".
    const std::int64_t m = std::max<std::int64_t>(minutes, 1);
    const std::int64_t days = (m + 1439) / 1440;
    if (days >= 30) return "sup_month";
    if (days >= 7) return "sup_week";
    return "sup_daily";
}

std::string normaliseEditTariffKind(std::string_view kind) {
    const std::string k = lowerTrim(kind);
    if (isKnownTariffKind(k)) return k;
    if (isDailyKindWord(k)) return "daily";
    if (isNightKindWord(k)) return "night";
    return "hourly";
}

std::string presetKindAlias(std::string_view kind) {
    const std::string k = lowerTrim(kind);
    if (k == "day" || k == "сутки") return "daily";
    if (k == "ночь" || k == "ночной") return "night";
    if (k == "sup_2_days") return "sup_daily";
    return k;
}

std::int64_t halfHourSnap(std::int64_t minutes) {
    // Also catches zero and negative lengths, so the remainder below is never negative.
    if (minutes < 30) return 30;
    const std::int64_t rest = minutes % 30;
    if (rest == 0) return minutes;
    return minutes - rest + (rest >= 15 ? 30 : 0);
}

}  // namespace nurv
