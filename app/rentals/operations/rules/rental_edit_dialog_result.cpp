#include "rentals/operations/rules/rental_edit_dialog_result.h"

#include "rentals/operations/rules/rental_durations.h"

namespace nurv {

std::int64_t rentalEditResultMinutes(const RentalEditDialogResult& result) {
    return rentalDurationMinutes(result.days, result.halfHour, result.hours, result.tariffKind);
}

}  // namespace nurv
