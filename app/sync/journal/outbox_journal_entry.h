#pragma once
// One entry of the operations journal, and the entry of an outbox event with
// its operation label.

#include "cache/store/outbox_event_record.h"

#include <optional>
#include <string>

namespace nurv {

struct OutboxJournalEntry {
    std::string id;
    std::string operation_type;  // for outbox events: their label
    std::string table_name;      // or entity type
    std::optional<std::string> row_id;
    std::string payload_json;
    std::string status;
    std::string updated_at;
    std::optional<std::string> last_error;
    std::optional<std::string> server_response_json;
};

// "table.delete" for deletes, "<type>.patch" for updates, "<type>.<op>"
// otherwise ("<type>.upsert" without an operation); "next.<op>" or
// "next.operation" without an entity type.
std::string outboxOperationLabel(const OutboxEventRecord& event);

OutboxJournalEntry journalEntryFromEvent(const OutboxEventRecord& event);

}  // namespace nurv
