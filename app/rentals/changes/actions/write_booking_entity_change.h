#pragma once
// The booking payment update's write: the booking's cache row and its
// outbox event under a new id, in one transaction.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;
class SqliteDatabase;

// Writes the row and then the event (merged into an unsent pending event of
// the entity when `coalesce`), inside `openTransaction` when given, else in
// one entity cache transaction; the event carries `outboxPayload`, else the
// payload. Returns the stored event's id.
std::string writeBookingEntityChange(BusinessOperationStore& store, const std::string& changedAt,
                                     const std::string& entityId, const std::string& entityType, const Json& payload,
                                     std::int64_t revision, bool coalesce = true,
                                     const std::optional<Json>& outboxPayload = std::nullopt,
                                     SqliteDatabase* openTransaction = nullptr);

}  // namespace nurv
