#pragma once
// The cash payout checkpoint of the pilot's payout history: every intent
// row proven against its signed permit, counted and digested, and compared
// with the checkpoint a runtime binding carries, so that a restored or
// foreign pilot file cannot hide a payout already made.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/proofs/cash_payout_checkpoint.h"
#include "commands/proofs/cash_payout_intent_record.h"
#include "commands/proofs/cash_payout_permit.h"
#include "commands/storage/runtime_binding_storage.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

// Reads one nurv_v3_cash_payout_intents row (a map of its columns); any
// defect raises NurvV3CashPayoutIntentException "cash_payout_intent_corrupt".
CashPayoutIntentRecord readCashPayoutIntentRow(const Json& row);

// Inside the caller's transaction: the intent table's schema, then every
// row (with `extraRow` when given) in operation id order, each proven; a
// repeated operation id, permit id or organization and receive event
// raises "cash_payout_attention_required". None when there is no row.
std::optional<CashPayoutCheckpoint> computePayoutHistoryCheckpoint(SqliteDatabase& db,
                                                                   const std::optional<Json>& extraRow = std::nullopt);

// The binding's checkpoint equals the history's, or both are absent; else
// NurvV3PilotDatabaseException "cash_payout_checkpoint_mismatch".
void checkPayoutHistoryCheckpoint(SqliteDatabase& db, const ClientPilotRuntimeBinding& binding);

// The binding storage's payout history test backed by the checkpoint.
RuntimeBindingPayoutHistory cashPayoutHistoryCheck();

}  // namespace nurv
