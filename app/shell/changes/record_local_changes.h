#pragma once
// The local changes of an area or one record that the server has not
// received yet, read from the send queues of the main database.

#include "cache/store/outbox_event_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/enums/enums_core.h"
#include "core/files/app_data_directory.h"
#include "sync/journal/local_change_entry.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kLocalChangeRowsPerQueue = 30;
inline constexpr int kLocalChangePhotoRows = 10;
inline constexpr int kLocalChangesShown = 30;

// The action key of an outbox event: "next." + operation without an entity
// type ("next.operation" without either), "table.delete" for a delete, the
// type + ".patch" for an update, else the type, "." and the operation
// ("upsert" when none); type and operation trimmed and lower-cased.
std::string outboxEventActionName(const OutboxEventRecord& event);

// Opens a connection of its own (closed again before returning, also on a
// failure, which then reaches the caller). A record id given matches the
// record itself and every payload that mentions it.
std::vector<LocalChangeEntry> collectRecordLocalChanges(const AppDataLocation& location, BackendKind backend,
                                                        const std::string& areaWord, const std::string& recordId,
                                                        const std::string& entityType, Instant now);

// The object of a JSON text; the empty object for anything else.
Json decodeJsonObject(const std::optional<std::string>& text);

}  // namespace nurv
