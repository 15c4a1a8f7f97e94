#pragma once
// The one coded error every typed read and mutation of the pilot ends in:
// whatever a read raised is turned into a NurvV3ClientPilotMutationException
// whose cause is the original failure.

#include "core/errors/errors_pilot.h"

#include <exception>

namespace nurv {

// A NurvV3ClientPilotMutationException passes unchanged; every other
// failure is mapped by its kind (price change, selection, pilot problem,
// runtime binding, host context, other coded pilot errors, input errors,
// anything else) and carried as the cause.
NurvV3ClientPilotMutationException toRuntimeMutationError(const std::exception_ptr& failure);

}  // namespace nurv
