#pragma once
// The cash payout observation the server reviews: a canonical document built
// from one stored payout intent and the device's payout checkpoint, after
// the intent was bound to its permit again. The same intent and checkpoint
// always give the same text and digest. Refusals are ContractFormatError
// with one of the three codes below as their whole message.

#include "commands/proofs/cash_payout_checkpoint.h"
#include "commands/proofs/cash_payout_intent_record.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

inline constexpr const char* kFinalPreserveCloseIntentFormat =
    "nurv.rental_final_preserve_cash_deposit_return_close_intent.v1";
inline constexpr const char* kCashObservationSourceMismatch = "cash_observation_source_mismatch";
inline constexpr const char* kCashObservationTimeInvalid = "cash_observation_time_invalid";
inline constexpr const char* kCashObservationSize = "cash_observation_size";

struct CashPayoutObservation {
    std::string observationJson;
    std::string observationSha256;  // of the text's UTF-8 bytes
};

// "cash_observation_source_mismatch": the intent is no object, differs from
// its digest, or names another format, operation, rental or amount than the
// record and its permit. "cash_observation_time_invalid": the prepared time
// is outside [issued_at, prepare_before), attention time and code are not
// both present or both absent, or a later time is not UTC or precedes the
// prepared one. "cash_observation_size": the text passes 32768 bytes.
CashPayoutObservation buildCashPayoutObservation(const CashPayoutCheckpoint& checkpoint,
                                                 const CashPayoutIntentRecord& intent);

// The decoded document of an observation.
Json observationDocumentOf(const CashPayoutObservation& observation);

}  // namespace nurv
