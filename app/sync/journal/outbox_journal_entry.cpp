#include "sync/journal/outbox_journal_entry.h"

#include "core/base/text.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

std::string outboxOperationLabel(const OutboxEventRecord& event) {
    const std::string type = normalizedKey(event.entity_type);
    const std::string operation = normalizedKey(event.operation);
    if (type.empty()) return operation.empty() ? "next.operation" : "next." + operation;
    if (operation == "delete") return "table.delete";
    if (operation == "update") return type + ".patch";
    if (operation.empty()) return type + ".upsert";
    return type + "." + operation;
}

OutboxJournalEntry journalEntryFromEvent(const OutboxEventRecord& event) {
    return OutboxJournalEntry{event.event_id,
                              outboxOperationLabel(event),
                              event.entity_type,
                              event.entity_id,
                              event.payload.dump(),
                              event.status,
                              outboxTimeText(event.updated_at),
                              event.last_error,
                              event.server_response,
                              event.updated_at};
}

}  // namespace nurv
