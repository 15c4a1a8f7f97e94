/*
 * Builds the mutation exception and its display text: code "a" with message "b" gives
 * "NurvV3ClientPilotMutationException(a): b".
 */
#include "commands/nurv_v3_client_pilot_models.h"

#include <utility>

namespace nurv {

NurvV3ClientPilotMutationException::NurvV3ClientPilotMutationException(std::string code, std::string message,
                                                                       std::exception_ptr cause)
    : code_(std::move(code)), message_(std::move(message)), cause_(std::move(cause)) {
    // Uses the members because the parameters have already been moved from.
    text_ = "NurvV3ClientPilotMutationException(" + code_ + "): " + message_;
}

}  // namespace nurv
