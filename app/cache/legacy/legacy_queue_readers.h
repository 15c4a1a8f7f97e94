#pragma once
// The legacy screens' lists of the two local queues: the newest queued
// client photos and the newest queued operations (the operations journal).

#include "cache/records/outbox_journal_entry.h"
#include "core/database/main_database.h"
#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <vector>

namespace nurv {

// The 100 newest rows of client_photo_outbox, without their image data.
std::vector<ClientPhotoOutboxRow> listLegacyClientPhotoOutbox(MainDatabase& database);

// The newest rows of outbox_operations, 100 unless told.
std::vector<OutboxJournalEntry> listLegacyOutboxOperations(MainDatabase& database, std::int64_t limit = 100);

}  // namespace nurv
