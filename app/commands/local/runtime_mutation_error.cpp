/*
 * Rethrows a captured failure and sorts it by type into one coded exception that callers can
 * handle uniformly. Coded failures keep their code, input failures share a single code, and
 * anything unrecognized ends in a general one.
 */
#include "commands/local/runtime_mutation_error.h"

#include "commands/host/host_context.h"
#include "core/base/errors.h"
#include "core/base/json.h"

#include <stdexcept>
#include <string>

namespace nurv {

// The first matching handler wins, so a specific type must stay above any base class it derives
// from, or its own message would be lost.
NurvV3ClientPilotMutationException toRuntimeMutationError(const std::exception_ptr& failure) {
    // Attaches the original failure as the cause, so its details stay reachable where a fixed
    // message replaces them.
    const auto mapped = [&failure](std::string code, std::string message) {
        return NurvV3ClientPilotMutationException(std::move(code), std::move(message), failure);
    };
    try {
        // A null pointer must not be rethrown; it falls through to "runtime_mutation_failed" with
        // a null cause.
        if (failure) std::rethrow_exception(failure);
    } catch (const NurvV3ClientPilotMutationException& error) {
        // Returned as a copy without wrapping, so its own cause is kept.
        return error;
    } catch (const RentalPriceChangedError&) {
        return mapped("rental_price_confirmation_required", std::string(kRentalPriceConfirmationRequiredMessage));
    } catch (const RentalSelectionError& error) {
        return mapped(error.code(), "Rental selection is no longer valid.");
    } catch (const PilotProblem& error) {
        return mapped(error.code(), error.message());
    } catch (const NurvV3ClientPilotRuntimeBindingException& error) {
        return mapped(error.code(), "Protected runtime binding rejected the typed mutation.");
    } catch (const ClientPilotHostContextError& error) {
        return mapped(error.code(), "Host context rejected the typed mutation.");
    } catch (const NurvV3CodedException& error) {
        // Every further coded error of the pilot keeps its code and message.
        return mapped(error.code(), error.message());
    } catch (const FormatError&) {
        return mapped("runtime_mutation_input_invalid", "Typed mutation input failed frozen-contract validation.");
    } catch (const Json::parse_error&) {
        return mapped("runtime_mutation_input_invalid", "Typed mutation input failed frozen-contract validation.");
    } catch (const ArgumentError&) {
        return mapped("runtime_mutation_input_invalid", "Typed mutation input failed frozen-contract validation.");
    } catch (const std::invalid_argument&) {
        return mapped("runtime_mutation_input_invalid", "Typed mutation input failed frozen-contract validation.");
    } catch (...) {
    }
    return mapped("runtime_mutation_failed", "Typed runtime mutation failed closed.");
}

}  // namespace nurv
