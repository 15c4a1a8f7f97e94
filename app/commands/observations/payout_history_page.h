#pragma once
// The device's payout history page: the payout intents of the runtime
// binding's device, point and actor that no stored close has taken up yet,
// newest first, 100 a page. The read runs in the local read model of the
// current scope; this client has none, so its runner always fails with
// "runtime_read_unavailable" and no page is returned.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/scopes/runtime_read_scope.h"
#include "core/base/instant.h"
#include "core/enums/enums_sync.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kPayoutHistoryPageSize = 100;

struct PayoutHistoryEntry {
    std::string operationId;
    std::string rentalId;
    std::int64_t amountKopecks = 0;
    Instant preparedAt;  // the intent's reserved time
    std::optional<Instant> confirmedAt;
    NurvV3CashPayoutAttentionState status = NurvV3CashPayoutAttentionState::awaitingReconciliation;
};

// The scope the local read model hands a read.
struct LocalReadModelScope {
    std::string organizationId;
    std::string pointId;
};

using LocalPilotRead = std::function<void(const ClientPilotDatabase&, SqliteDatabase&, const LocalReadModelScope&)>;

// Runs a read in the local read model of a runtime read scope.
class LocalReadRunner {
public:
    virtual ~LocalReadRunner() = default;
    virtual QCoro::Task<void> runLocalRead(RuntimeReadScope scope, LocalPilotRead read) = 0;
};

// The runner of this client: RentalWorkspaceProblem "runtime_read_unavailable",
// "NURV v3 local read model is unavailable.", running nothing.
std::shared_ptr<LocalReadRunner> unavailableLocalReadRunner();

// The read inside the model's transaction: the scope must be the binding's
// organization and point ("cash_payout_history_authority_changed"), a cursor
// a lowercase UUID (ArgumentError on "beforeOperationId") that names a
// visible entry ("cash_payout_history_cursor_invalid"), the stored binding
// the one in use (PilotProblem "runtime_binding_changed"), and a payout with
// a stored close command must agree with it (PilotProblem
// "cash_payout_history_identity_mismatch").
std::vector<PayoutHistoryEntry> readPayoutHistoryEntries(const ClientPilotDatabase& holder, SqliteDatabase& db,
                                                         const ClientPilotRuntimeBinding& binding,
                                                         const LocalReadModelScope& scope,
                                                         const std::optional<std::string>& beforeOperationId,
                                                         const ClientContractSettings& settings);

// Loads the binding (without one, or without rental read rights,
// "cash_payout_history_authority_unavailable"), checks the read scope, runs
// the read through `runner`, then requires the binding's client directory
// authority unchanged and the read scope still current.
QCoro::Task<std::vector<PayoutHistoryEntry>> readPayoutHistoryPage(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                                   std::shared_ptr<LocalReadRunner> runner,
                                                                   std::optional<std::string> beforeOperationId);

}  // namespace nurv
