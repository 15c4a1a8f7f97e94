#pragma once
// What the pilot's published status allows, and the class of a pilot
// failure for the diagnostics log.

#include "commands/host/pilot_status.h"

#include <exception>
#include <string>

namespace nurv {

// Ready online or offline, or draining while the intake is still valid.
bool canAcceptNewPilotWork(const ClientPilotStatus& status);

// Draining, no hold, and either "rental_close_recovery_only" or the closed
// intake window with the intake itself draining.
bool allowsRentalCloseRecovery(const ClientPilotStatus& status);

// As the rental close recovery, with "cash_adjudication_recovery_only" as a
// further accepted reason.
bool allowsCashReviewRecovery(const ClientPilotStatus& status);

// "sqlite_busy" when the text form names a busy or locked database (any
// type), "binding:<code>", "mutation:<code>" or "pilot_database:<code>" for
// the pipeline's coded errors, else "other".
std::string classifyPilotFailure(const std::exception_ptr& error);

}  // namespace nurv
