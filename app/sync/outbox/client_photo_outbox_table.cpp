/*
 * Brings the photo upload queue to its current form in a fixed order, columns before indexes,
 * because an index cannot name a column that does not exist yet.
 */
#include "sync/outbox/client_photo_outbox_table.h"

#include "core/database/main_schema_definition.h"

namespace nurv {

void ensureClientPhotoOutboxTable(SqliteDatabase& executor) {
    createTable(executor, kClientPhotoOutboxTable);
    addColumnsIfMissing(executor, kClientPhotoOutboxTable,
                        {"next_attempt_at", "server_document_id", "server_owner_client_id"});
    createIndexes(executor, kClientPhotoOutboxTable);
}

}  // namespace nurv
