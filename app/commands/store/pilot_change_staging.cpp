/*
 * Hands the change feed's calls to the store, choosing the group limit by the wire version of the
 * page. Both staging entry points meet in one private method that turns the decoded changes into
 * JSON; loading the cursor state and applying staged groups pass straight through. The object
 * holds only a store pointer it does not own, so the store must outlive it and its running tasks.
 */
#include "commands/store/pilot_change_staging.h"

#include "commands/fields/pilot_problem.h"
#include "commands/staging/staged_change.h"

namespace nurv {

QCoro::Task<ChangeCursorState> PilotChangeStaging::loadChangeCursorState(std::string organizationId,
                                                                         std::string deviceId) {
    co_return co_await store_->loadChangeCursorState(std::move(organizationId), std::move(deviceId));
}

QCoro::Task<ChangeCursorState> PilotChangeStaging::stageSchema1ChangePage(
    std::string organizationId, std::string deviceId, V3ChangePullResponse page,
    std::optional<std::int64_t> localLoginGeneration) {
    co_return co_await stage(std::move(organizationId), std::move(deviceId), std::move(page), localLoginGeneration,
                             kStagedGroupLimitSchema1);
}

QCoro::Task<ChangeCursorState> PilotChangeStaging::stageSchema2ChangePage(
    std::string organizationId, std::string deviceId, V3ChangePullResponse page,
    std::optional<std::int64_t> localLoginGeneration) {
    // Refused before any conversion or store call, so a schema 1 page cannot gain the 1024 limit
    // through this entry point.
    if (page.schemaVersion != 2)
        raisePilotProblem("large_wire_version_required",
                          "Large-group intake requires an explicitly validated wire2 response.");
    co_return co_await stage(std::move(organizationId), std::move(deviceId), std::move(page), localLoginGeneration,
                             kStagedGroupLimitSchema2);
}

QCoro::Task<StagedApplyResult> PilotChangeStaging::applyStagedChangeGroups(
    std::string organizationId, std::string deviceId, std::optional<std::int64_t> localLoginGeneration) {
    co_return co_await store_->applyStagedChangeGroups(std::move(organizationId), std::move(deviceId),
                                                       localLoginGeneration, kStagedApplyMaxGroups);
}

QCoro::Task<ChangeCursorState> PilotChangeStaging::stage(std::string organizationId, std::string deviceId,
                                                         V3ChangePullResponse page,
                                                         std::optional<std::int64_t> localLoginGeneration,
                                                         int groupLimit) {
    std::vector<Json> changes;
    changes.reserve(page.changes.size());
    for (const PulledChange& change : page.changes) changes.push_back(pulledChangeToJson(change));
    // The server's head cursor goes before the page's own cursor; both parameters are 64-bit
    // integers, so swapping them would still compile.
    co_return co_await store_->stageChangePage(std::move(organizationId), std::move(deviceId), page.headCursor,
                                               page.cursor, std::move(changes), localLoginGeneration, groupLimit);
}

}  // namespace nurv
