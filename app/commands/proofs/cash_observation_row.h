#pragma once
// A row of nurv_v3_cash_observation_outbox read back and checked whole: the
// canonical observation text and its digest, its permit, its identity
// columns against the permit and the intent, its failure code and its
// receipt. Refusals are ContractFormatError "cash_observation_queue_corrupt"
// unless a reader it uses names its own.

#include "commands/proofs/cash_observation_receipt.h"
#include "core/base/json.h"

#include <cstddef>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashPayoutObservationFormat = "nurv.rental_cash_payout_observation.v1";
inline constexpr const char* kCashObservationQueueCorrupt = "cash_observation_queue_corrupt";
inline constexpr std::size_t kCashObservationMaxBytes = 32768;

struct CashObservationOutboxRow {
    std::string observationJson;
    std::string observationSha256;
    std::string operationId;
    std::string ownershipId;  // the permit's permit_id
    std::optional<CashObservationReceipt> receipt;
    std::optional<std::string> failureCode;
};

// The five failure codes a row may hold.
bool isCashObservationFailureCode(std::string_view code);

// `row` is one table row as a map of its columns.
CashObservationOutboxRow readCashObservationOutboxRow(const Json& row);

}  // namespace nurv
