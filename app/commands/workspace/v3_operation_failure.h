#pragma once
// What a failed rental operation of the pilot (an issue, a close, a read of
// the rental form's models) tells the user and the log: one Russian sentence,
// the failure's code when it is a known one, the kind of error underneath
// and, for a changed price, the new amount. Classification never fails.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kUnclassifiedFailureCode = "unclassified";

struct ClassifiedFailure {
    std::string message;
    std::string code;                    // a known code, else "unclassified"
    std::string stage;                   // failureStageOf the underlying error
    std::optional<std::int64_t> amount;  // kopecks, only for a price to confirm

    bool operator==(const ClassifiedFailure&) const = default;
};

// True for the 64 codes a rental operation failure may carry.
bool isRecognisedRentalFailureCode(const std::string& code);

ClassifiedFailure classifyV3OperationFailure(const std::exception_ptr& failure);

// A word naming the kind of the error: "none" for no error, "snapshot_cache",
// "price_changed", "rental_selection", "binding", "pilot_database",
// "command_factory", a "format_…" word by the format error's message,
// "argument", "state", "type", else "unclassified".
std::string failureStageOf(const std::exception_ptr& failure);

// The message of classifyV3OperationFailure: the failure text the rental
// close workspace hands to its views.
std::string describeRentalWorkspaceFailure(const std::exception_ptr& failure);

// "nurv_v3:rental form_read_failed cause=" and "workspace:" with the code of
// a rental workspace exception, else the failure's stage.
std::string rentalFormReadFailedLogLine(const std::exception_ptr& failure);

}  // namespace nurv
