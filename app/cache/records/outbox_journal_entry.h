#pragma once
// One entry of the operations journal: a queued legacy operation (a row of
// outbox_operations) or an outbox event shown the same way.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv {

struct OutboxJournalEntry {
    std::string id;
    std::string operation_type;         // the kind; for outbox events their label
    std::string table_name;             // or the entity type
    std::optional<std::string> row_id;  // or the entity id
    std::string payload_json;
    std::string status;
    std::string updated_at;
    std::optional<std::string> last_error;
    std::optional<std::string> server_response_json;
    // updated_at read as a time: when the row last changed (a retried row
    // shows its latest attempt).
    Instant time;
};

// One outbox_operations row. id, device_id, operation_type, table_name,
// payload_json, status, created_at and updated_at must be text and
// attempt_count an integer (RowValueTypeError otherwise); row_id, last_error
// and server_response_json may be null. created_at and updated_at must read
// as ISO-8601 times (RowValueTypeError otherwise), though only updated_at is
// kept.
OutboxJournalEntry readLegacyOperationRow(const Json& row);

}  // namespace nurv
