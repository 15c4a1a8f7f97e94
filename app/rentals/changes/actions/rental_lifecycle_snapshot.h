#pragma once
// Whether a rental is still untouched, from its cached payloads: the
// lifecycle snapshot of a rental or rental item (normalised status, the
// closing and reopening marks) and the two tests the deletion access of a
// rental loaded from the cache asks.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RecordLifecycleSnapshot {
    // Trimmed, lower-cased, "ё" read as "е", each run of blanks and hyphens
    // one "_".
    std::string status;
    std::optional<std::string> closedAt;
    std::optional<std::string> completedAt;
    std::optional<std::string> issuedAt;
    std::optional<std::string> actualEndTime;
    // cancelled_at, else canceled_at.
    std::optional<std::string> cancelledAt;
    std::optional<std::string> reopenedAt;
    std::int64_t reopenCount = 0;
};

std::string normalizedLifecycleStatus(const std::string& status);
RecordLifecycleSnapshot recordLifecycleSnapshot(const Json& payload);

// Open ("active", "open", "started", "rented"), no closing mark that is a
// non-blank text, and never reopened.
bool isUntouchedOpenRentalRow(const Json& rentalPayload);
// False for no items and when any was reopened; each item untouched open or
// finished (cancelled, completed, closed, returned, their Russian forms…),
// and at least one untouched open.
bool isUntouchedOpenRental(const std::vector<RecordLifecycleSnapshot>& items);
// A repair still in its first life: an open repair status (active, accepted,
// in_work, ready, "готово"…), no closing mark and never reopened.
bool isOpenFirstLifeRepair(const RecordLifecycleSnapshot& repair);
bool isOpenFirstLifeRepairRow(const Json& repairPayload);

}  // namespace nurv
