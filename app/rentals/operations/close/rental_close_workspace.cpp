/*
 * Keeps both calls as deliberate no-ops; the casts mark shell as unused.
 */
#include "rentals/operations/close/rental_close_workspace.h"

namespace nurv {

void startRentalHistoryReconnect(const SessionShellState& shell) { static_cast<void>(shell); }

void invalidateRentalCloseWorkspace(const SessionShellState& shell) { static_cast<void>(shell); }

}  // namespace nurv
