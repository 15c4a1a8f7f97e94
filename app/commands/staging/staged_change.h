#pragma once
// The local side of the change feed: a pulled change checked and made ready
// for the append-only staging table, its row, the group checks over a staged
// page and over staged rows. Refusals are the store's coded problems
// (NurvV3PilotDatabaseException).

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kStagedGroupLimitSchema1 = 64;
inline constexpr int kStagedGroupLimitSchema2 = 1024;

struct StagedChange {
    std::int64_t cursor = 0;
    std::string organizationId;
    std::optional<std::string> pointId;
    std::string operationId;
    std::string sourceKind;  // command or legacy_correction
    std::optional<std::string> sourceCommandId;
    std::int64_t changeIndex = 0;
    std::int64_t changeCount = 0;
    std::string entityType;
    std::string entityId;
    std::string operation;  // upsert or delete
    std::int64_t revision = 0;
    std::optional<std::string> payloadJson;  // canonical text; none for a delete
    bool tombstone = false;
    Instant occurredAt;
    Instant changedAt;
    std::optional<std::string> sourceDeviceId;
    // SHA-256 of the canonical text of the whole pulled change: a replayed
    // cursor is recognised by it.
    std::string identitySha256;
};

// `change` in pulledChangeToJson form; `expectedOrganizationId` canonical;
// `groupLimit` 64 for a schema 1 answer, 1024 for schema 2.
StagedChange buildStagedChange(const Json& change, const std::string& expectedOrganizationId, int groupLimit);

// The staging row, keys in the table's order.
Json stagedChangeToRow(const StagedChange& change, const std::string& deviceId, const std::string& stagedAt);

// Every operation group of the page complete, in order, with distinct
// entity revisions, and the last change at the answer's cursor.
void checkStagedChangeGroups(const std::vector<StagedChange>& changes, std::int64_t answerCursor);

// The leading complete groups of staged rows in cursor order (at most
// `maxGroups`); stops without error at the first incomplete or
// inconsistent group.
std::vector<std::vector<Json>> takeCompleteStagedGroups(const std::vector<Json>& rows, int maxGroups,
                                                        std::int64_t appliedCursor);

}  // namespace nurv
