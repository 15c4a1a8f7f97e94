/*
 * Connects the quick rental fields to the item price: the typed hours are read, turned into
 * minutes, priced at the hourly kind and written back as whole roubles. Unreadable hours become 1
 * instead of an error, while a price that cannot be computed becomes a message for the form.
 */
#include "rentals/operations/pricing/rental_price_for_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/money.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace nurv {

std::int64_t quickRentalHours(const std::string& text) {
    const std::string trimmed = trimText(text);
    if (trimmed.empty()) return 1;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise turn valid hours into 1.
    errno = 0;
    const long long hours = std::strtoll(trimmed.c_str(), &end, 10);
    // The end pointer must reach the end of the text: "2.5" stops at the point and counts as 1
    // hour. A negative number is returned as it is, and rentalPriceForClient raises it to 1.
    if (end == trimmed.c_str() || *end != '\0' || errno == ERANGE || hours > INT_MAX || hours < INT_MIN) return 1;
    return hours;
}

Money rentalPriceForClient(const InventoryItemRecord& bike, const ClientRecord* client, std::int64_t hours,
                           std::optional<bool> clubCard) {
    return computeRentalItemPrice(client, std::max<std::int64_t>(hours, 1) * 60, bike, "hourly", clubCard);
}

std::optional<std::string> recomputeRentalPriceForClubCard(QuickRentalFields& fields,
                                                           const std::optional<InventoryItemRecord>& bike,
                                                           const ClientRecord* client, bool clubCard) {
    if (!bike) return std::nullopt;
    try {
        const Money price = rentalPriceForClient(*bike, client, quickRentalHours(fields.hoursText), clubCard);
        // Assigned only after the price has been computed, so a throw leaves the old text.
        // Exceptions that are not a StateError pass on to the caller.
        fields.priceText = wholeRoublesText(price);
    } catch (const StateError& error) {
        return personErrorText(error);
    }
    return std::nullopt;
}

}  // namespace nurv
