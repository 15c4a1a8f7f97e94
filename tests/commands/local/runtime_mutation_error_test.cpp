/*
 * Throws one failure of each kind, passes it through toRuntimeMutationError and checks the code,
 * message, cause and text that come out. A helper catches the throw as an exception pointer, which
 * is the form the mapping takes. Failures of the rental, pilot, binding, host context, coordinator
 * and shell kinds end with a specific code, malformed input shares one code, and the remaining
 * kinds in the table share a closed failure code. A second test covers an error that already has
 * the target type and must not be wrapped again.
 */
#include "commands/local/runtime_mutation_error.h"

#include "commands/host/host_context.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace nurv {
namespace {

// Returns null when the callable throws nothing, which the caller has to rule out before mapping.
std::exception_ptr raised(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        // The pointer keeps the exception alive after the handler ends. Two such pointers that are
        // not null compare equal only when they refer to the same exception object, which the
        // cause checks rely on.
        return std::current_exception();
    }
    return nullptr;
}

// Keeping the code doesn't imply keeping the message: the selection row keeps
// "rental_bike_unavailable" but swaps "Bike is taken." for a fixed sentence, while the pilot,
// coordinator and shell rows keep both. Where the message is replaced, the original stays
// reachable through the cause.
TEST(RuntimeMutationErrorTest, EachFailureKindMapsToItsCodeAndMessageWithTheFailureAsCause) {
    const char* kInputInvalid = "Typed mutation input failed frozen-contract validation.";
    const char* kFailedClosed = "Typed runtime mutation failed closed.";
    struct Row {
        const char* name;
        std::function<void()> raise;
        const char* code;
        const char* message;
    };
    // Near neighbours differ on purpose. Text that fails to parse as JSON is invalid input, but
    // reading a parsed string as a number is a closed failure. A plain CodedProblem loses
    // "server_down", so having a code is not enough to keep it. The thrown 42 shows that the
    // mapping also copes with something that is no std::exception.
    const Row rows[] = {
        {"price changed", [] { throw RentalPriceChangedError(125000); }, "rental_price_confirmation_required",
         "Rental price changed and requires a new operator confirmation."},
        {"selection", [] { throw RentalSelectionError("rental_bike_unavailable", "Bike is taken."); },
         "rental_bike_unavailable", "Rental selection is no longer valid."},
        {"pilot problem", [] { throw PilotProblem("uuid_invalid", "operationId is not a canonical UUID."); },
         "uuid_invalid", "operationId is not a canonical UUID."},
        {"runtime binding", [] { throw NurvV3ClientPilotRuntimeBindingException("binding_stale", "kept apart"); },
         "binding_stale", "Protected runtime binding rejected the typed mutation."},
        {"context changed", [] { throw ClientPilotHostContextError("contextChanged"); }, "contextChanged",
         "Host context rejected the typed mutation."},
        {"context provider", [] { throw ClientPilotHostContextError("contextProviderFailed"); },
         "contextProviderFailed", "Host context rejected the typed mutation."},
        {"coordinator coded",
         [] { throw NurvV3ClientPilotCoordinatorException("bootstrap_owner_mismatch", "Bootstrap moved."); },
         "bootstrap_owner_mismatch", "Bootstrap moved."},
        {"shell coded", [] { throw NurvV3ClientPilotAppShellException("host_session_detached", "No session."); },
         "host_session_detached", "No session."},
        {"format", [] { throw FormatError("bad field"); }, "runtime_mutation_input_invalid", kInputInvalid},
        {"contract format", [] { throw ContractFormatError("payload.client_id"); }, "runtime_mutation_input_invalid",
         kInputInvalid},
        {"json parse", [] { [[maybe_unused]] const Json parsed = Json::parse("{not json"); },
         "runtime_mutation_input_invalid", kInputInvalid},
        {"argument", [] { throw ArgumentError("A local client state requires durable operations."); },
         "runtime_mutation_input_invalid", kInputInvalid},
        {"std argument", [] { throw std::invalid_argument("negative"); }, "runtime_mutation_input_invalid",
         kInputInvalid},
        {"state", [] { throw StateError("Нет активной сессии"); }, "runtime_mutation_failed", kFailedClosed},
        {"json type", [] { static_cast<void>(Json("text").get<int>()); }, "runtime_mutation_failed", kFailedClosed},
        {"database", [] { throw SqliteError(5, "database is locked"); }, "runtime_mutation_failed", kFailedClosed},
        {"other coded problem", [] { throw CodedProblem("server_down", "Server down."); }, "runtime_mutation_failed",
         kFailedClosed},
        {"anything", [] { throw 42; }, "runtime_mutation_failed", kFailedClosed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::exception_ptr failure = raised(row.raise);
        // A row that failed to throw stops the test here instead of passing a null pointer to the
        // mapping.
        ASSERT_NE(failure, nullptr);
        const NurvV3ClientPilotMutationException mapped = toRuntimeMutationError(failure);
        EXPECT_EQ(mapped.code(), row.code);
        EXPECT_EQ(mapped.message(), row.message);
        EXPECT_EQ(mapped.cause(), failure);
        // The text holds only the mapped code and message, so for the thrown 42 it ends in
        // "(runtime_mutation_failed): Typed runtime mutation failed closed." and says nothing of
        // the cause.
        EXPECT_EQ(mapped.text(), std::string("NurvV3ClientPilotMutationException(") + row.code + "): " + row.message);
    }
}

// An error of the target type keeps its specific code instead of falling into the closed failure.
TEST(RuntimeMutationErrorTest, AMutationErrorPassesUnchangedWithItsOwnCause) {
    const std::exception_ptr inner = std::make_exception_ptr(std::runtime_error("disk"));
    const std::exception_ptr failure = std::make_exception_ptr(
        NurvV3ClientPilotMutationException("runtime_read_scope_changed", "Scope moved.", inner));
    const NurvV3ClientPilotMutationException mapped = toRuntimeMutationError(failure);
    EXPECT_EQ(mapped.code(), "runtime_read_scope_changed");
    EXPECT_EQ(mapped.message(), "Scope moved.");
    // The cause is the inner error and not the failure passed in, unlike in the table above;
    // otherwise each pass through the mapping would add a layer.
    EXPECT_EQ(mapped.cause(), inner);
}

}  // namespace
}  // namespace nurv
