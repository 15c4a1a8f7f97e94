#pragma once
// The server's receipt for an uploaded cash payout observation, read
// strictly against the observation it answers. Refusals are
// ContractFormatError "cash_observation_receipt_invalid", or
// "cash_observation_receipt_time_invalid" for its time.

#include "core/base/json.h"

#include <string>

namespace nurv {

inline constexpr const char* kCashObservationReceiptFormat = "nurv.cash_observation_receipt.v1";
inline constexpr const char* kCashObservationReceiptInvalid = "cash_observation_receipt_invalid";
inline constexpr const char* kCashObservationReceiptTimeInvalid = "cash_observation_receipt_time_invalid";

struct CashObservationReceipt {
    std::string observationId;
    std::string ownershipId;
    std::string observationSha256;
    std::string receivedAt;  // the text as received
    bool replayed = false;
};

// The name-based UUID of an observation: namespace the ownership id (a
// permit id), name "nurv.cash_payout_observation.v1:" and the digest.
std::string deriveCashObservationId(const std::string& ownershipId, const std::string& observationSha256);

CashObservationReceipt parseCashObservationReceipt(const Json& value, const std::string& expectedObservationSha256,
                                                   const std::string& expectedOwnershipId);

// The seven keys: format, status, observation_id, ownership_id,
// observation_sha256, received_at, replayed.
Json cashObservationReceiptToJson(const CashObservationReceipt& receipt);

}  // namespace nurv
