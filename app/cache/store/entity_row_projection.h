#pragma once
// The derived columns of an entity cache row, computed from its payload and
// its two times: the cash projection (business date, cash shift) and the
// timeline projection (sort time, status, lifecycle, parent).

#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr int kCashProjectionVersion = 3;
inline constexpr int kTimelineProjectionVersion = 1;
inline constexpr int kLifecycleProjectionVersion = 2;

struct CashRowBusinessKey {
    std::optional<std::string> business_date;
    std::optional<std::string> cash_shift_id;
    int cache_projection_version = 0;
};

struct EntityTimelineProjection {
    std::string lifecycle_key;  // "open", "terminal" or empty
    int lifecycle_projection_version = kLifecycleProjectionVersion;
    std::optional<std::string> parent_id;
    std::string status_key;
    std::optional<std::string> timeline_at;
    int timeline_projection_version = kTimelineProjectionVersion;
};

// Cash types only (others: nothing, nothing, 0): the business date of the
// first candidate that gives one ("0001-01-01" when none does), the cash
// shift, version 3. Never fails.
CashRowBusinessKey cashRowBusinessKey(const std::optional<std::string>& cachedAt,
                                      const std::optional<std::string>& changedAt, std::string_view entityType,
                                      const Json& payload);

// The timeline projection of any row. Never fails.
EntityTimelineProjection businessTimestampCandidates(const std::optional<std::string>& cachedAt,
                                                     const std::optional<std::string>& changedAt,
                                                     std::string_view entityType, const Json& payload);

// "terminal", "open" or empty for a canonical type, payload and status key.
std::string lifecycleKeyOf(std::string_view canonicalType, const Json& payload, std::string_view statusKey);

// The first non-blank close time (trimmed) that does not parse, is later than
// the payload's parsable reopened_at, or any when there is none; nothing
// when every close time belongs to an earlier closing.
std::optional<std::string> lastEffectiveCloseTime(const Json& payload, std::initializer_list<std::string_view> keys);

}  // namespace nurv
