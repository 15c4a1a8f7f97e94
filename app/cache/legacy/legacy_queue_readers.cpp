/*
 * Reads the newest rows of the two local queues, ordered by created_at, and turns each into a
 * record through its row reader.
 */
#include "cache/legacy/legacy_queue_readers.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/table_rows/client_photo_queue_row.h"

#include <utility>

namespace nurv {

std::vector<ClientPhotoOutboxRow> listLegacyClientPhotoOutbox(MainDatabase& database) {
    std::shared_ptr<SqliteDatabase> db = database.open();
    // The columns are named one by one so that the image data is not loaded for a mere list.
    return readLegacyRecords(db->query("SELECT local_id, client_id, filename, mime_type, photo_kind, status, "
                                       "created_at, attempt_count, last_error, server_photo_id "
                                       "FROM client_photo_outbox ORDER BY created_at DESC LIMIT 100"),
                             &readClientPhotoOutboxRow);
}

std::vector<OutboxJournalEntry> listLegacyOutboxOperations(MainDatabase& database, std::int64_t limit) {
    std::shared_ptr<SqliteDatabase> db = database.open();
    // The limit is bound, not pasted in; SQLite takes a negative one as no limit.
    return readLegacyRecords(db->query("SELECT * FROM outbox_operations ORDER BY created_at DESC LIMIT ?", {limit}),
                             &readLegacyOperationRow);
}

}  // namespace nurv
