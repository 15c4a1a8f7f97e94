/*
 * Estimates rental prices from the built-in price list, with the category tariff supplying the
 * first hour of category items. legacyRentalPrice hands the whole calculation to the built-in list
 * and passes legacyHourlyPrice along as a callback where a category tariff applies. Both take an
 * optional club choice that overrides the client's card.
 */
#include "rentals/operations/rules/legacy_rental_price.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/rental_item_kinds.h"

#include <string>

namespace nurv {

namespace {

// An explicit choice wins, so false gives the regular price even to a card holder. With neither a
// choice nor a client, the regular price applies.
bool clubOf(const ClientRecord* client, std::optional<bool> club) {
    return club.value_or(client != nullptr && client->has_card);
}

}  // namespace

Money supRentalPrice(std::string_view kind, std::int64_t minutes) {
    return builtInSupPrice(std::string(kind), minutes);
}

Money legacyHourlyPrice(const ClientRecord* client, const InventoryItemRecord& item, std::optional<bool> club) {
    // Tested before the SUP check, so an item that is both is priced by its category tariff.
    if (isCategoryTariffItem(item)) {
        const std::optional<TariffDefinition> tariff = resolveCategoryTariff({item}, "");
        if (!tariff) throw StateError("Тариф категории не загружен.");
        const bool c = clubOf(client, club);
        return Money::fromKopecks(c ? tariff->club_price_kopecks : tariff->regular_price_kopecks);
    }
    // A SUP has no hourly figure here: the result is the day preset for the default 1440 minutes.
    if (isSupItem(item)) return supRentalPrice("sup_day");
    return builtInFirstHourPrice(item, clubOf(client, club));
}

// The built-in list, but a category item's first hour comes from its
// category tariff.
Money legacyRentalPrice(const ClientRecord* client, std::optional<bool> club, std::int64_t minutes,
                        const InventoryItemRecord& item, std::string_view kind) {
    // Left empty for items outside category tariffs. The lambda holds references to this call's
    // arguments, so it must not be kept after the call; a missing tariff throws only when the
    // lambda is run.
    std::function<Money()> firstHour;
    if (isCategoryTariffItem(item)) firstHour = [&] { return legacyHourlyPrice(client, item, club); };
    return builtInRentalItemPrice(client, club, minutes, item, std::string(kind), firstHour);
}

}  // namespace nurv
