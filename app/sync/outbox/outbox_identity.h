#pragma once
// The identity-guarded update of an outbox event: the WHERE clause that
// names the event by every field of its identity and the status the caller
// expects, so that a late answer never changes an event that moved on.

#include "cache/store/outbox_event_record.h"
#include "core/sqlite/sqlite_statement.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// " WHERE event_id = ? AND entity_type = ? AND entity_id = ? AND operation
// = ? AND payload_hash = ? AND revision = ? AND status = ?"
std::string_view outboxIdentityWhere();
SqlParams outboxIdentityParams(const OutboxEventRecord& record, std::string_view status);

// SET values followed by the identity values.
SqlParams withOutboxIdentity(SqlParams values, const OutboxEventRecord& record, std::string_view status);

// An optional text as a bound value: null when absent.
Json sqlText(const std::optional<std::string>& text);

// A failure text as the outbox stores it: secrets redacted.
std::optional<std::string> storedFailureText(const std::optional<std::string>& text);

}  // namespace nurv
