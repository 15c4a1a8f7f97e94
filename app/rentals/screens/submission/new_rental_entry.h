#pragma once
// The ways into the new-rental form: from a rental schedule board slot or
// without one (the rental fields prefilled, then the start), and the home
// screen's quick actions.

#include "core/enums/enums_navigation.h"
#include "rentals/screens/submission/new_rental_shell.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// The duration field for a slot length: "1" without one; whole hours (at
// least 1) when the remainder is under 30 minutes, else hours + ".5".
std::string rentalDurationTextForSlot(const std::optional<std::int64_t>& slotMinutes);

// Clears the selected rental, prefills the bike, duration and price fields
// and the status, then starts the new rental with the slot.
QCoro::Task<void> prefillRentalFormWithBike(NewRentalShell* shell,
                                            std::optional<RentalSlotPrefill> slot = std::nullopt);

// newRental: the rental section and the form without a slot; newRepair: the
// repair section and its editor; others: their own screens. Refused without
// a login or when the profile may not run the action.
QCoro::Task<void> runHomeQuickAction(NewRentalShell* shell, QuickActionId action);

}  // namespace nurv
