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
// Rows of the ledger types (business operations, financial transactions and
// postings) carry their derived parent from this version on.
inline constexpr int kLedgerTimelineProjectionVersion = 2;
inline constexpr int kLifecycleProjectionVersion = 3;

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

// The timeline projection version rows of the type are derived at: the
// ledger's version for the ledger types, else the common one.
int timelineProjectionVersionOf(std::string_view entityType);

// The timeline projection of any row. Never fails. The parent of a ledger
// row is lower-cased, as its readers match ids in any case: a business
// operation's rental_id, else repair_id (of its embedded command when it has
// one); a financial transaction's source_id, or for a reversal the
// transaction it reverses; a posting's transaction_id.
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
