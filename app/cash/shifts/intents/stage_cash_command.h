#pragma once
// The staging of a cash command: in one transaction the operation id is
// checked for reuse (the same command again stages nothing), a new command
// is refused while earlier ones of the point are unsettled (shift open and
// close excepted, which chain over the undelivered events instead), then the
// projection, the pending business_operations row, its outbox event and the
// cash command intent are written, or nothing is.

#include "cache/lists/cash_drawer_snapshot.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "sync/outbox/queued_before_direct.h"

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashOperationIdReusedMessage =
    "Идентификатор операции кассы уже использован с другими данными.";

// Earlier cash commands of the point are still unsettled.
class PendingCashCommandBlocked : public StateError {
public:
    PendingCashCommandBlocked() : StateError(kQueuedCashBeforeDirectText) {}
};

struct CashCommandStaging {
    Json payload = Json::object();
    std::string kind;
    std::string operationId;
    std::string pointId;
    std::optional<std::string> shiftId;
    std::string summary;
    // Writes the command's optimistic local effects in the staging
    // transaction, with the staging time.
    std::function<void(SqliteDatabase&, const std::string& stagedAt)> projection;
    // The base of a shift command when the point has no stored drawer.
    std::optional<CashDrawerSnapshot> drawer;
    bool requiresDrawer = true;
};

struct StagedCashCommand {
    std::string operationId;
    std::string kind;
    std::optional<std::string> shiftId;
    bool alreadyStaged = false;
};

StagedCashCommand stageCashCommand(BusinessOperationStore& store, CashCommandStaging staging);

}  // namespace nurv
