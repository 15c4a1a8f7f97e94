/*
 * Reads one client's rows from client_photo_outbox, preparing the table when the connection
 * differs from the one remembered.
 */
#include "clients/photos/client_photo_queue_reads.h"

#include "cache/records/table_rows/client_photo_queue_row.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/client_photo_outbox_table.h"

namespace nurv {

namespace {

std::vector<ClientPhotoOutboxRow> readClientPhotoOutboxOf(SqliteDatabase& db, std::int64_t clientId) {
    std::vector<ClientPhotoOutboxRow> rows;
    // The data_url column is left out so that lists do not load whole images. Rows created at the
    // same time are ordered by local_id, which keeps their order the same between reads.
    for (const Json& row : db.query("SELECT local_id, client_id, filename, mime_type, photo_kind, status, created_at, "
                                    "attempt_count, last_error, server_photo_id, server_document_id, "
                                    "server_owner_client_id FROM client_photo_outbox WHERE client_id = ? ORDER BY "
                                    "created_at DESC, local_id",
                                    {clientId})) {
        rows.push_back(readClientPhotoOutboxRow(row));
    }
    return rows;
}

}  // namespace

std::vector<ClientPhotoOutboxRow> ClientPhotoOutboxReads::of(const std::shared_ptr<SqliteDatabase>& db,
                                                             std::int64_t clientId) {
    // A connection ended and another opened at its address does not lock.
    if (tableMadeOn_.lock() != db) {
        // The connection is remembered only after this succeeds; if it throws, the next read tries
        // again. The weak pointer does not keep the connection open.
        ensureClientPhotoOutboxTable(*db);
        tableMadeOn_ = db;
    }
    return readClientPhotoOutboxOf(*db, clientId);
}

}  // namespace nurv
