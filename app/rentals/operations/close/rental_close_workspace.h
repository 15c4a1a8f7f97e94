#pragma once
// The shell's calls about a rental close workspace. Rentals are closed only
// through the close dialog and the shell's close actions, so the shell never
// holds such a workspace and both calls end at once without any effect.

#include "session/scope/session_shell_state.h"

namespace nurv {

// Called by the drain gate each time a drain enters it: nothing to
// reconnect; nothing is logged, shown, stored or navigated.
void startRentalHistoryReconnect(const SessionShellState& shell);

// Called when the shell resets its session-bound state (sign-out, device
// registration, access refresh) and when it is disposed: nothing to drop.
void invalidateRentalCloseWorkspace(const SessionShellState& shell);

}  // namespace nurv
