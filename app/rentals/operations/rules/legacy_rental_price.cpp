#include "rentals/operations/rules/legacy_rental_price.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rule_words.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <algorithm>
#include <string>

namespace nurv {

namespace {

bool clubOf(const ClientRecord* client, std::optional<bool> club) {
    return club.value_or(client != nullptr && client->has_card);
}

}  // namespace

double supRentalPrice(std::string_view kind, std::int64_t minutes) {
    const std::string preset = chooseSupPreset(kind, minutes);
    if (preset == "sup_daily") {
        const std::int64_t days = (std::max<std::int64_t>(minutes, 1) + 1439) / 1440;
        return static_cast<double>(days - 1) * 1000.0 + 1500.0;
    }
    return supPreset(preset)->price;
}

double legacyHourlyPrice(const ClientRecord* client, const InventoryItemRecord& item, std::optional<bool> club) {
    if (isCategoryTariffItem(item)) {
        const std::optional<TariffDefinition> tariff = resolveCategoryTariff({item}, "");
        if (!tariff) throw StateError("Тариф категории не загружен.");
        const bool c = clubOf(client, club);
        return static_cast<double>(c ? tariff->club_price_kopecks : tariff->regular_price_kopecks) / 100.0;
    }
    if (isSupItem(item)) return supRentalPrice("sup_day");
    const bool s = clubOf(client, club);
    if (isChildSeatItem(item)) return s ? 500 : 1000;
    if (isChildItem(item)) return s ? 300 : 400;
    return s ? 500 : 600;
}

double legacyRentalPrice(const ClientRecord* client, std::optional<bool> club, std::int64_t minutes,
                         const InventoryItemRecord& item, std::string_view kind) {
    const std::string k = lowerTrim(kind);
    if (isSupItem(item)) return supRentalPrice(k, minutes);
    const bool s = clubOf(client, club);
    if (isDailyKindWord(k) || isKnownTariffKind(k)) {
        return (s ? 1500.0 : 2000.0) * static_cast<double>(wholeTariffDays(minutes));
    }
    if (isNightKindWord(k)) return s ? 800 : 1000;
    const std::int64_t m = halfHourSnap(minutes);
    const double first = legacyHourlyPrice(client, item, club);
    return m > 60 ? first + static_cast<double>(m - 60) / 60.0 * 200.0 : first;
}

}  // namespace nurv
