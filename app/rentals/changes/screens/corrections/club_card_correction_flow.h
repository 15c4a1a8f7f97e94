#pragma once
// The row menu's club card entry: a super-administrator switches the club
// card of an existing rental on or off (next backend only). The prices are
// worked out for the new state, the reason is asked with the cash effect,
// and one rental_club_card_correction is staged with its refund expense or
// surcharge income, then confirmed with the server.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

QCoro::Task<void> toggleRentalClubCardFromList(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                               ProtectedActionAppliedMarker* applied);

}  // namespace nurv
