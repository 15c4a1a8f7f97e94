#pragma once
// Small readers of cached entity rows shared by the account authority read
// and the point lists: whose permission row it is, whether it was cached
// after a moment, and the rental point a cached row describes.

#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <string>

namespace nurv {

// The payload's user_id as text (a number in its usual form), trimmed,
// equals `userId` exactly.
bool isPermissionRowOfUser(const std::string& userId, const CachedEntityRecord& row);

// The row's cached_at is strictly later than `reference`, as moments.
bool isCachedAfter(const Instant& reference, const CachedEntityRecord& row);

// Id: stablePositiveHash31 of the entity id; name: the payload's name as
// text (empty when absent, not trimmed); external id: the entity id.
RentalPoint rentalPointFromCachedEntity(const CachedEntityRecord& row);

// The point's external id, or the empty text.
std::string pointExternalIdText(const RentalPoint& point);

}  // namespace nurv
