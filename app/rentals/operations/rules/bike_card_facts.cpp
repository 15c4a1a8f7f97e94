/*
 * Derives a bike's ownership text from its partner fields and picks its latest rental, matching
 * rentals through rentalIsForBike.
 */
#include "rentals/operations/rules/bike_card_facts.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "rentals/operations/rules/bike_availability.h"

namespace nurv {

std::string bikeOwnershipLabel(const InventoryItemRecord& item) {
    // The id alone decides ownership, so a partner name without an id still gives the own-bike
    // text.
    if (trimText(item.partner_id.value_or(std::string())).empty()) return "Свой велосипед";
    const std::string partner = trimText(item.partner_name);
    return partner.empty() ? std::string("Партнёрская техника") : "Партнёр: " + partner;
}

std::optional<RentalRecord> latestRentalOfBike(const InventoryItemRecord& item,
                                               const std::vector<RentalRecord>& rentals, const Clock& clock) {
    const RentalRecord* latest = nullptr;
    Instant latestAt;
    for (const RentalRecord& rental : rentals) {
        if (!rentalIsForBike(rental, item)) continue;
        std::optional<Instant> at;
        for (const std::optional<std::string>* field :
             {&rental.closed_at, &rental.end_time, &rental.start_time, &rental.created_at}) {
            // An unreadable value leaves the time empty and the loop moves on to the next field,
            // just as for a missing one.
            if (*field) at = parseFlexibleDate(std::optional<std::string_view>(**field), clock);
            if (at) break;
        }
        const Instant when = at.value_or(clock.now());
        // The strict comparison keeps the earlier list entry on a tie; the pointer stays valid
        // because the list is not changed meanwhile.
        if (latest == nullptr || latestAt < when) {
            latest = &rental;
            latestAt = when;
        }
    }
    if (latest == nullptr) return std::nullopt;
    return *latest;
}

}  // namespace nurv
