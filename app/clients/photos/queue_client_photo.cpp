/*
 * Both queue functions await the prepared file first and open the database only afterwards, so
 * this code does not touch the database while the worker reads. They then share one insert, which
 * builds the returned row and the stored row from the same values. The current-backend path adds
 * an entity-id check before the read and a table check after it, and asks for the schedule column;
 * the legacy path does none of the three.
 */
#include "clients/photos/queue_client_photo.h"

#include "clients/creation/client_creation_rules.h"
#include "clients/records/client_phone_rules.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

ClientPhotoOutboxRow insertPendingClientPhoto(SqliteDatabase& db, std::int64_t clientId, const PreparedPhoto& photo,
                                              const std::string& kind, const Instant& now, bool withSchedule) {
    ClientPhotoOutboxRow row;
    row.local_id = newLocalPhotoId();
    row.client_id = clientId;
    row.filename = photo.name;
    row.mime_type = photo.mime.empty() ? "image/jpeg" : photo.mime;
    row.photo_kind = kind;
    row.status = "Pending";
    row.created_at = now.toUtc();
    const std::string at = outboxTimeText(row.created_at);
    // The two fragments must switch together, or columns and values no longer match: 12 of each
    // without the schedule, 13 with it. NULL is a literal, so the bound list stays at eight either
    // way.
    const std::string columns = withSchedule ? ", next_attempt_at" : "";
    const std::string values = withSchedule ? ", NULL" : "";
    db.transaction([&] {
        db.execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, "
            "status, created_at, updated_at, attempt_count, last_error, server_photo_id" +
                columns + ") VALUES (?, ?, ?, ?, ?, ?, 'Pending', ?, ?, 0, NULL, NULL" + values + ")",
            {row.local_id, clientId, row.filename, row.mime_type, photo.dataUrl, kind, at, at});
    });
    return row;
}

QCoro::Task<ClientPhotoOutboxRow> queueClientPhoto(MainDatabase& database, const Clock& clock, ClientRecord client,
                                                   std::string filePath, std::string kind, BackgroundWorkerPool* pool) {
    if (!clientEntityIdOf(&client)) throw StateError("Client does not have a new API entity id");
    const PreparedPhoto photo = co_await preparePhotoFile(std::move(filePath), pool);
    SqliteDatabase& db = *database.open();
    ensureClientPhotoOutboxTable(db);
    // The clock is read after the await, so created_at is the time of queueing, not of the call.
    co_return insertPendingClientPhoto(db, client.id, photo, kind, clock.now(), true);
}

QCoro::Task<ClientPhotoOutboxRow> queueLegacyClientPhoto(MainDatabase& database, const Clock& clock,
                                                         std::int64_t clientId, std::string filePath, std::string kind,
                                                         BackgroundWorkerPool* pool) {
    const PreparedPhoto photo = co_await preparePhotoFile(std::move(filePath), pool);
    co_return insertPendingClientPhoto(*database.open(), clientId, photo, kind, clock.now(), false);
}

}  // namespace nurv
