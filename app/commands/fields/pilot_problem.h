#pragma once
// Raising the pipeline store's coded problem (NurvV3PilotDatabaseException)
// without bringing its header into the library's unity batches: that header
// also declares a pilot mutation failure of the same name as this library's
// own, so only pilot_problem.cpp, compiled on its own, includes it.

#include <string>

namespace nurv {

[[noreturn]] void raisePilotProblem(std::string code, std::string message);

}  // namespace nurv
