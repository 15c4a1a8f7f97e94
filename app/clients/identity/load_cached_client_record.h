#pragma once
// The client record of one cached clients entity, as a writer reads back
// what it has just written.

#include "cache/records/client_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/clock.h"

#include <optional>
#include <string>

namespace nurv {

// The newest cached row of the id unless it is deleted, with the sum of the
// client's open debts; nothing for a blank id, a missing or deleted row, or
// a record with neither a display name nor a phone.
std::optional<ClientRecord> loadCachedClientRecord(EntityCacheStore& store, const Clock& clock,
                                                   const std::string& entityId);

}  // namespace nurv
