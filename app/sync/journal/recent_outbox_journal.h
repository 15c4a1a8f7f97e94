#pragma once
// The operations journal's list of the recent outbox events.

#include "sync/journal/outbox_journal_entry.h"

#include <vector>

namespace nurv {

class MainDatabase;

// The 100 most recent outbox events, newest first (listRecentOutboxEvents),
// each as its journal entry (journalEntryFromEvent).
std::vector<OutboxJournalEntry> listRecentOutboxEventsForJournal(MainDatabase& database);

}  // namespace nurv
