#pragma once
// The pilot database's coded problem with the failure that led to it kept
// as its cause (the cause takes no part in the text form). Callers that
// catch the plain problem type catch this one too.

#include "core/errors/errors_pilot.h"

#include <exception>
#include <string>
#include <utility>

namespace nurv {

class PilotCausedProblem : public NurvV3PilotDatabaseException {
public:
    PilotCausedProblem(std::string code, std::string message, std::exception_ptr cause)
        : NurvV3PilotDatabaseException(std::move(code), std::move(message)), cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

}  // namespace nurv
