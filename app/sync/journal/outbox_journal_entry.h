#pragma once
// The journal entry of an outbox event with its operation label; the entry
// itself is the cache's one journal entry type.

#include "cache/records/outbox_journal_entry.h"
#include "cache/store/outbox_event_record.h"

#include <string>

namespace nurv {

// "table.delete" for deletes, "<type>.patch" for updates, "<type>.<op>"
// otherwise ("<type>.upsert" without an operation); "next.<op>" or
// "next.operation" without an entity type.
std::string outboxOperationLabel(const OutboxEventRecord& event);

OutboxJournalEntry journalEntryFromEvent(const OutboxEventRecord& event);

}  // namespace nurv
