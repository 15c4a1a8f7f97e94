#include "sync/journal/recent_outbox_journal.h"

#include "cache/store/outbox_event_record.h"

namespace nurv {

std::vector<OutboxJournalEntry> listRecentOutboxEventsForJournal(MainDatabase& database) {
    std::vector<OutboxJournalEntry> entries;
    for (const OutboxEventRecord& event : listRecentOutboxEvents(database)) {
        entries.push_back(journalEntryFromEvent(event));
    }
    return entries;
}

}  // namespace nurv
