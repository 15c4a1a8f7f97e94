#pragma once
// The change feed's store operations, forwarded to the pipeline store: the
// cursor state, staging a decoded page with the group limit of its wire
// version, and applying complete staged groups (at most 64 at a time).

#include "commands/store/pilot_command_store.h"
#include "commands/wire/change_pull.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr int kStagedApplyMaxGroups = 64;

class PilotChangeStaging {
public:
    explicit PilotChangeStaging(PilotCommandStore& store) : store_(&store) {}

    QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId);
    // Groups of at most 64 changes.
    QCoro::Task<ChangeCursorState> stageSchema1ChangePage(std::string organizationId, std::string deviceId,
                                                          V3ChangePullResponse page,
                                                          std::optional<std::int64_t> localLoginGeneration);
    // Groups of up to 1024 changes, only from a schema 2 answer
    // (large_wire_version_required).
    QCoro::Task<ChangeCursorState> stageSchema2ChangePage(std::string organizationId, std::string deviceId,
                                                          V3ChangePullResponse page,
                                                          std::optional<std::int64_t> localLoginGeneration);
    QCoro::Task<StagedApplyResult> applyStagedChangeGroups(std::string organizationId, std::string deviceId,
                                                           std::optional<std::int64_t> localLoginGeneration);

private:
    QCoro::Task<ChangeCursorState> stage(std::string organizationId, std::string deviceId, V3ChangePullResponse page,
                                         std::optional<std::int64_t> localLoginGeneration, int groupLimit);

    PilotCommandStore* store_;
};

}  // namespace nurv
