#pragma once
// Queueing the observation of one cash payout: the stored payout intent of
// the close operation becomes its canonical observation, stored once in the
// outbox by its digest. Refusals are FormatError with their code as the
// message, or those of the observation builder.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/proofs/cash_payout_intent_record.h"
#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

// Inside the caller's transaction: the intent of that organization and
// operation, or none; both ids must be canonical lowercase UUIDs
// ("cash_payout_identity_invalid"), the intent table's schema is checked
// first and the row is read whole (readCashPayoutIntentRow).
std::optional<CashPayoutIntentRecord> findCashPayoutIntent(SqliteDatabase& db, const std::string& operationId,
                                                           const std::string& organizationId);

// Inside the caller's transaction, after the authority check: the
// observation's digest, inserting its row unless one with that digest is
// stored ("cash_observation_source_unavailable",
// "cash_observation_queue_time_invalid",
// "cash_observation_queue_identity_mismatch").
std::string queueCashObservationInTransaction(SqliteDatabase& db, const ClientPilotDatabase& holder,
                                              const ClientPilotRuntimeBinding& binding, const std::string& operationId,
                                              const Instant& now, const ClientContractSettings& settings);

// Under the cash observation authority of the host as it is now, in one
// busy-retried transaction at the host clock's time.
QCoro::Task<std::string> queueCashObservation(std::shared_ptr<ClientPilotRuntimeHost> host, std::string operationId);

}  // namespace nurv
