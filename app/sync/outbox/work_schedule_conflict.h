#pragma once
// Conflicts of work-schedule cash shifts: the server reports that a local
// shift edit did not advance its revision, or that a restore was
// superseded. Newer local edits are rebased onto the server revision;
// otherwise the server's state replaces the local one.

#include "cache/store/outbox_event_record.h"
#include "core/base/enum_text.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>
#include <string_view>

namespace nurv {

class EntityCacheStore;
class OutboxRepository;
class SqliteDatabase;

NURV_ENUM(WorkScheduleConflictOutcome, unhandled, rebased, serverWins);

// Whether a later event of the entity exists: it carries a newer local
// edit, which must neither be overwritten in the cache nor overtaken by a
// copy of an older one.
bool hasLaterEventOfEntity(SqliteDatabase& db, const OutboxEventRecord& event);

// "server_revision_not_advanced" or "work_schedule_restore_superseded",
// compared trimmed and lower-cased.
bool isWorkScheduleConflictReason(const Json& reason);

// A trimmed text with "T" that ends with "Z" or "+hh:mm"/"-hh:mm", as UTC;
// anything else gives nothing.
std::optional<Instant> parseZonedTimestamp(const Json& value);

// The payload's updated_at read by parseZonedTimestamp.
std::optional<Instant> payloadUpdatedAt(const Json& payload);

// The server payload's deleted_at when present and not null, else its
// updated_at, read by parseZonedTimestamp.
std::optional<Instant> serverStateTime(const Json& serverPayload);

// The server payload is the same work-schedule shift as the event: its id is
// the entity id, its schedule_source "work_schedule", and its point_id and
// employee_id those of the event's payload (trimmed, lower-cased).
bool isSameWorkScheduleShift(const OutboxEventRecord& event, const Json& serverPayload);

// The work-schedule conflict in an event's stored answer: the answer itself
// or its conflict_details entry for the event.
std::optional<Json> findWorkScheduleConflict(const OutboxEventRecord& event);

// Handles the conflict detail of the answer for one Sending event.
WorkScheduleConflictOutcome rebaseWorkScheduleConflict(EntityCacheStore& cache, OutboxRepository& repository,
                                                       const OutboxEventRecord& event, const Json& detail);

}  // namespace nurv
