#pragma once
// The runtime binding kept protected in the pilot database: one row of
// nurv_v3_meta under "client_pilot_runtime_binding" whose value is the
// protected text of the canonical binding document. Every operation also
// holds the binding against the cash payout history. Writes run in one
// transaction of the pilot file retried on busy; a refused store leaves
// the previous row as it was.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kRuntimeBindingMetaKey = "client_pilot_runtime_binding";

// The payout history test of a binding inside the open transaction: raises
// "cash_payout_checkpoint_mismatch" when the binding's checkpoint and the
// stored intents disagree; `hasHistory` tells whether any intent exists.
struct RuntimeBindingPayoutHistory {
    std::function<void(SqliteDatabase&, const ClientPilotRuntimeBinding&)> check;
    std::function<bool(SqliteDatabase&)> hasHistory;
};

// Without the full checkpoint computation only the case it can prove
// passes: a binding without checkpoint over no intents. Anything else is
// refused as a mismatch, so that no payout history is trusted unchecked.
RuntimeBindingPayoutHistory emptyPayoutHistoryOnly();

struct RuntimeBindingStorageOptions {
    ClientContractSettings settings = ClientContractSettings::current();
    RuntimeBindingPayoutHistory payoutHistory = emptyPayoutHistoryOnly();
};

// Stores `bindingJson` for the grant, replacing the stored row; with
// `expectedSha256` only while the stored binding's text still has that
// SHA-256 ("runtime_binding_changed" otherwise, a deleted row included).
QCoro::Task<void> storeProtectedRuntimeBinding(ClientPilotDatabase* database, std::string bindingJson,
                                               std::optional<std::string> expectedSha256, std::string grantId,
                                               std::string grantMetadataSha256,
                                               RuntimeBindingStorageOptions options = {});

// The stored binding's canonical text, or nothing when none is stored and
// no payout history exists.
QCoro::Task<std::optional<std::string>> readStoredRuntimeBinding(ClientPilotDatabase* database,
                                                                 RuntimeBindingStorageOptions options = {});

// The stored binding inside the caller's open transaction on `db`, for a
// write that is about to change pilot data.
std::string requireRuntimeBindingForMutation(const ClientPilotDatabase& database, SqliteDatabase& db,
                                             const RuntimeBindingStorageOptions& options = {});

}  // namespace nurv
