#pragma once
// Recording the outcome of one observation upload on its outbox row: the
// server's receipt (stored canonical with `replayed` false, never changed
// afterwards) or the failure code. Refusals are FormatError with their code
// as the message.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "commands/proofs/cash_observation_receipt.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

struct CashObservationOutcome {
    std::optional<CashObservationReceipt> receipt;
    std::optional<std::string> failureCode;
};

// Inside the caller's transaction: the authority check, then
// "cash_observation_delivery_result_invalid" unless exactly one of receipt
// and code is given, "cash_observation_source_unavailable" when the
// observation is no longer among the authority's rows; a failure code
// ("cash_observation_failure_code_invalid", "cash_observation_queue_changed")
// or a receipt ("cash_observation_queue_identity_mismatch",
// "cash_observation_receipt_conflict", "cash_observation_receipt_changed").
void recordCashObservationOutcome(SqliteDatabase& db, const ClientPilotDatabase& holder,
                                  const ClientPilotRuntimeBinding& binding, const std::string& observationSha256,
                                  const std::string& observationJson, const CashObservationOutcome& outcome,
                                  const ClientContractSettings& settings);

}  // namespace nurv
