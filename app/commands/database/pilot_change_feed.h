#pragma once
// The change feed's three write transactions on the pilot file, each one
// retrySqliteWriteOnBusy transaction that first checks the directory login
// generation: staging a pulled page append-only (the delivered cursor moves
// to the page's cursor), applying complete staged groups to the entity
// cache and the client directory (the applied cursor moves by whole
// groups), and recording a cursor the server acknowledged. No cursor ever
// falls, none runs ahead of its data, and a refusal rolls everything back.
// The ...Transaction forms run inside a transaction the caller holds.

#include "commands/staging/change_cursor_state.h"
#include "commands/staging/staged_change.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ClientPilotDatabase;

inline constexpr int kStagedApplyReadLimit = 1024;
inline constexpr int kStagedApplyGroupLimit = 256;

// The cursor row; a missing one is inserted (cursors 0, `now` as its
// updated_at) when `createIfMissing`, else read as all cursors 0.
ChangeCursorState loadChangeCursorState(SqliteDatabase& db, const std::string& organizationId,
                                        const std::string& deviceId, bool createIfMissing, const std::string& now);

// `changes` already checked as a page (buildStagedChange and
// checkStagedChangeGroups); `now` becomes staged_at and last_pull_at.
ChangeCursorState stageChangePageTransaction(SqliteDatabase& db, const std::string& organizationId,
                                             const std::string& deviceId, std::int64_t serverHeadCursor,
                                             std::int64_t cursor, const std::vector<StagedChange>& changes,
                                             std::optional<std::int64_t> localLoginGeneration, const std::string& now);

StagedApplyResult applyStagedChangeGroupsTransaction(SqliteDatabase& db, const std::string& organizationId,
                                                     const std::string& deviceId,
                                                     std::optional<std::int64_t> localLoginGeneration, int maxGroups,
                                                     const std::string& now);

ChangeCursorState recordAcknowledgedCursor(SqliteDatabase& db, const std::string& organizationId,
                                           const std::string& deviceId, std::int64_t cursor,
                                           std::optional<std::int64_t> localLoginGeneration, const std::string& now);

// The stored cursors (all 0 without a row); writes nothing.
QCoro::Task<ChangeCursorState> loadChangeCursorState(ClientPilotDatabase* database, std::string organizationId,
                                                     std::string deviceId);

// `changes` are the page's change maps; `maxChangeCount` is 64 for a wire
// version 1 page and 1024 for version 2. Returns the stored state.
QCoro::Task<ChangeCursorState> stageChangePage(ClientPilotDatabase* database, std::string organizationId,
                                               std::string deviceId, std::int64_t serverHeadCursor, std::int64_t cursor,
                                               std::vector<Json> changes,
                                               std::optional<std::int64_t> localLoginGeneration, int maxChangeCount);

// At most `maxGroups` (1 to 256) complete groups above the applied cursor.
QCoro::Task<StagedApplyResult> applyStagedChangeGroups(ClientPilotDatabase* database, std::string organizationId,
                                                       std::string deviceId,
                                                       std::optional<std::int64_t> localLoginGeneration, int maxGroups);

// Records `cursor` (at least 0) as acknowledged once the server confirmed
// it: it must be applied and end a complete group or the directory
// snapshot. A cursor at or below the stored one changes nothing.
QCoro::Task<ChangeCursorState> storeChangeAcknowledgement(ClientPilotDatabase* database, std::string organizationId,
                                                          std::string deviceId, std::int64_t cursor,
                                                          std::optional<std::int64_t> localLoginGeneration);

}  // namespace nurv
