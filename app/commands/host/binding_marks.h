#pragma once
// The marks of a runtime binding that the secure high-water record and the
// host context compare, taken from the binding itself.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/high_water_binding.h"
#include "commands/host/host_context.h"

namespace nurv {

// The digest is runtimeBindingDigest of the binding's document.
SecureHighWaterBindingMarks highWaterMarksOf(const ClientPilotRuntimeBinding& binding);
// The user, device, point and role of the final bootstrap answer, with the
// binding's local identity.
ClientPilotBindingContextMarks contextMarksOf(const ClientPilotRuntimeBinding& binding);

}  // namespace nurv
