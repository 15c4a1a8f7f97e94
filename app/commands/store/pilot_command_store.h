#pragma once
// The pipeline store as the delivery and the change feed reach it: the
// receipt journal, the command transitions, the drain, the offline grant
// secrets, and the staging and cursor transactions. The pilot database
// implements it; this library only forwards to it.

#include "commands/delivery/command_delivery_records.h"
#include "commands/staging/change_cursor_state.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class PilotDrainMode { skip, drainExisting };

class PilotCommandStore {
public:
    virtual ~PilotCommandStore() = default;

    // Appends a receipt (its JSON form) under the claim and moves the
    // command on; `nextProbeAt` is set for a retryable receipt.
    virtual QCoro::Task<StoredReceipt> journalCommandReceipt(CommandDeliveryClaim claim, Json receipt,
                                                             std::optional<Instant> nextProbeAt, bool retainLease) = 0;
    // pending_external waiting for a probe at `nextProbeAt`, lease cleared.
    virtual QCoro::Task<void> moveClaimedCommandToProbe(CommandDeliveryClaim claim, std::string errorCode,
                                                        Instant nextProbeAt) = 0;
    // The terminal local attention state.
    virtual QCoro::Task<void> moveClaimedCommandToAttention(CommandDeliveryClaim claim, std::string errorCode) = 0;
    virtual QCoro::Task<void> drainStoredCommands(std::string organizationId, std::string deviceId) = 0;
    // Runs `action` with the unprotected secret of the grant.
    virtual QCoro::Task<void> withOfflineGrantSecret(std::string grantId,
                                                     std::function<QCoro::Task<void>(std::string)> action) = 0;

    virtual QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId) = 0;
    // Stages a page whole or not at all; `maxChangeCount` is 64 or 1024.
    virtual QCoro::Task<ChangeCursorState> stageChangePage(std::string organizationId, std::string deviceId,
                                                           std::int64_t serverHeadCursor, std::int64_t cursor,
                                                           std::vector<Json> changes,
                                                           std::optional<std::int64_t> localLoginGeneration,
                                                           int maxChangeCount) = 0;
    virtual QCoro::Task<StagedApplyResult> applyStagedChangeGroups(std::string organizationId, std::string deviceId,
                                                                   std::optional<std::int64_t> localLoginGeneration,
                                                                   int maxGroups) = 0;
};

}  // namespace nurv
