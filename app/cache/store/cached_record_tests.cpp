/*
 * Answers small questions about decoded cache rows without touching the database.
 */
#include "cache/store/cached_record_tests.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

// Only the payload's side is trimmed: " 7 " matches "7", but a padded userId matches nothing.
bool isPermissionRowOfUser(const std::string& userId, const CachedEntityRecord& row) {
    return trimText(memberText(row.payload, "user_id").value_or("")) == userId;
}

bool isCachedAfter(const Instant& reference, const CachedEntityRecord& row) { return row.cached_at > reference; }

RentalPoint rentalPointFromCachedEntity(const CachedEntityRecord& row) {
    // The hash cannot be turned back into the entity id, so external_id carries it.
    return RentalPoint{stablePositiveHash31(row.entity_id), memberText(row.payload, "name").value_or(""),
                       row.entity_id};
}

std::string pointExternalIdText(const RentalPoint& point) { return point.external_id.value_or(std::string()); }

}  // namespace nurv
