#pragma once
// What the pipeline derives from a loaded runtime binding: where its offline
// intake stands and whether it may adjudicate cash payouts.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/pilot_status.h"

namespace nurv {

// `blocked` for a binding not sealed active; else `valid` while the trusted
// server time is before the offline intake deadline, `drainOnly` while it is
// before the grant's accept_until, `blocked` after both.
OfflineGrantIntakeState runtimeBindingIntakeState(const ClientPilotRuntimeBinding& binding);

// An active binding whose grant and final bootstrap are both "super_admin":
// true while intake is `valid`, and while it is `drainOnly` only when the
// grant allows "rental.cash_payout_adjudicate.v3".
bool runtimeBindingAllowsCashAdjudication(const ClientPilotRuntimeBinding& binding);

}  // namespace nurv
