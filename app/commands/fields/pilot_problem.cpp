/*
 * Moves both strings into the store's exception and throws it, so control never returns.
 */
#include "commands/fields/pilot_problem.h"

#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

void raisePilotProblem(std::string code, std::string message) {
    throw NurvV3PilotDatabaseException(std::move(code), std::move(message));
}

}  // namespace nurv
