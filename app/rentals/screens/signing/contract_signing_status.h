#pragma once
// The rules of the signing dialog over the status it shows: whether the code
// has expired by the clock, how a fresh answer is merged with the shown
// status (a refresh that omits the code keeps the code of that version), the
// state handed to the customer display's page, and the stage line.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/screens/signing/rental_contract_signing_session.h"

#include <optional>
#include <string>

namespace nurv {

// Expired by its state, or awaiting with a code expiry not later than now.
bool isSigningCodeExpired(const std::optional<RentalContractSigningModel>& status, Instant now);
bool isSignatureConfirmed(const RentalContractSigningModel& status);
RentalContractSigningModel mergeSigningStatus(RentalContractSigningModel fresh,
                                              const RentalContractSigningModel& shown);
// {"status", "signing_url", "pin", "expires_at" (whole Unix seconds, 0 for none)}.
Json buildSigningPageState(const RentalContractSigningModel& status, Instant now);
std::string signingStageText(const std::optional<RentalContractSigningModel>& status, Instant now);
// The code is shown: awaiting, not expired, with a URL and a PIN.
bool signingCodeShown(const std::optional<RentalContractSigningModel>& status, Instant now);
// "dd.MM.yyyy HH:mm" in local time.
std::string signingTimeText(Instant at);

}  // namespace nurv
