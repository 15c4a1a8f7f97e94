#pragma once
// Taking an erroneous rental out of the accounting on the server: the
// preview request and its check, the reason codes, the dialog's state with
// the one request it prepares and sends again on a retry, and the check of
// the server's receipt.

#include "core/base/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalAnnulmentWord = "АННУЛИРОВАТЬ";

struct RentalAnnulmentReason {
    const char* code;
    const char* label;
};
// In the order of the picker; the first is the default.
const std::vector<RentalAnnulmentReason>& rentalAnnulmentReasons();

Json rentalAnnulmentPreviewBody(const std::string& rentalId, std::int64_t expectedRevision);
// The preview is of version "rental_annulment.v1", for the rental and the
// revision sent.
bool rentalAnnulmentPreviewConfirms(const Json& preview, const std::string& rentalId, std::int64_t expectedRevision);
// The blockers' messages, in order.
std::vector<std::string> rentalAnnulmentBlockers(const Json& preview);

struct RentalAnnulmentDialogState {
    std::string reasonCode = "test";
    bool accountingCorrectionConfirmed = false;
    bool busy = false;
    std::optional<std::string> error;
    // Once set, every later attempt sends it unchanged.
    std::optional<Json> preparedRequest;
    std::string comment;
    std::string word;
};

// The inputs can change only while nothing is sent and no request is kept.
bool rentalAnnulmentInputsEnabled(const RentalAnnulmentDialogState& state);
// The filled button: not busy and no blockers.
bool rentalAnnulmentSubmitEnabled(const RentalAnnulmentDialogState& state, const Json& preview);
// "Аннулировать" before a request is kept, "Повторить подтверждение" after.
std::string rentalAnnulmentSubmitCaption(const RentalAnnulmentDialogState& state);

// The request to send for this press: the kept one, else a new one built
// from the preview and the inputs (kept in the state); none when the inputs
// do not confirm, with the state's error set.
std::optional<Json> prepareRentalAnnulmentRequest(RentalAnnulmentDialogState& state, const Json& preview);

// "annulled" for the request's operation and rental.
bool isValidRentalAnnulmentReceipt(const Json& receipt, const Json& request);
// The server's detail.message of an HTTP error, else the retry text.
std::string rentalAnnulmentFailureText(std::exception_ptr error);

}  // namespace nurv
