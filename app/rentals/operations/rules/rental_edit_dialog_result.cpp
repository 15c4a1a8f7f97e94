/*
 * Gives an edited rental its length and finish: a kept finish wins outright, and otherwise the
 * length under the tariff kind is added to the start.
 */
#include "rentals/operations/rules/rental_edit_dialog_result.h"

#include "rentals/operations/rules/rental_durations.h"

#include <chrono>

namespace nurv {

std::int64_t rentalEditResultMinutes(const RentalEditDialogResult& result) {
    return rentalDurationMinutes(result.days, result.halfHour, result.hours, result.tariffKind);
}

Instant rentalEditResultPlannedEnd(const RentalEditDialogResult& result) {
    if (result.plannedEnd) return *result.plannedEnd;
    return result.start + std::chrono::minutes(rentalEditResultMinutes(result));
}

}  // namespace nurv
