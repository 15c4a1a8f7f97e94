#pragma once
// The change feed cursors of one organization and device, as the cursor
// state table holds them: ack <= applied <= delivered <= server head.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>

namespace nurv {

struct ChangeCursorState {
    std::int64_t serverHeadCursor = 0;
    std::int64_t deliveredCursor = 0;  // highest cursor staged
    std::int64_t appliedCursor = 0;    // highest cursor applied to the projections
    std::int64_t ackCursor = 0;        // highest cursor acknowledged to the server
    std::optional<Instant> lastPullAt;
    std::optional<Instant> enrolledAt;
};

// What one application of staged groups did: the applied cursor after it
// and the groups and rows it applied.
struct StagedApplyResult {
    std::int64_t appliedCursor = 0;
    std::int64_t appliedGroups = 0;
    std::int64_t appliedChanges = 0;
};

// A null row (no row) reads as all cursors 0 and no times; a time that does
// not parse reads as none.
ChangeCursorState readChangeCursorState(const Json& row);

}  // namespace nurv
