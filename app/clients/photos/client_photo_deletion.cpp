/*
 * Deletes client photos along two paths that share the client_photo_outbox table and the photo
 * store. A photo known only by its local id loses its queue row, and its "local:" store key is
 * invalidated only if a row went. A photo held by the server goes through a DELETE request first;
 * the answered document is then recorded in the entity cache, the rows tied to it are deleted, and
 * the store keys are invalidated last. An exception from the request leaves the coroutine before
 * those steps, so cache, rows and thumbnails stay as they were.
 */
#include "clients/photos/client_photo_deletion.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "core/photos/photo_store.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/transport/client_document_upload.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace nurv {

namespace {

// rfind from position 0 can match only at the start, so this is a prefix test: "srv:42" passes,
// "a-srv:42" does not. It does not trim, so callers pass an id already trimmed.
bool isMirrorPhotoId(const std::string& localId) { return localId.rfind("srv:", 0) == 0; }

// Must stay equal to kClientPhotoStoreScope in client_photo_files.h, the scope thumbnails are
// stored under; with another text the evictions here would miss them.
constexpr char kClientPhotoScope[] = "client-photo";

// A checked server id as one encoded path segment.
std::string pathSegment(const std::string& id) {
    // A slash inside an id becomes %2F, so it cannot split the path into further segments.
    return QUrl::toPercentEncoding(QString::fromStdString(id)).toStdString();
}

// The revision read leniently: 1 when missing or not a number.
std::int64_t deletedDocumentRevision(const Json& document) {
    const Json* revision = findMember(document, "revision");
    if (revision == nullptr) return 1;
    if (revision->is_number_integer()) return revision->get<std::int64_t>();
    // The cast cuts the fraction off: 3.9 gives 3.
    if (revision->is_number()) return static_cast<std::int64_t>(revision->get<double>());
    if (revision->is_string()) {
        try {
            std::size_t used = 0;
            const std::string text = trimText(revision->get<std::string>());
            // The whole text has to be a number: "12" gives 12, while "12abc" stops after two
            // characters and falls through to 1. Empty or out-of-range text makes stoll throw,
            // which also ends at 1.
            const std::int64_t value = std::stoll(text, &used);
            if (used == text.size()) return value;
        } catch (const std::exception&) {
        }
    }
    return 1;
}

void storeDeletedDocument(EntityCacheStore& cache, const Json& document, const std::string& documentId) {
    std::string id = trimText(memberText(document, "id").value_or(std::string()));
    // An answer without a usable id is filed under the id that was asked for, so the cache row has
    // a key either way.
    if (id.empty()) id = documentId;
    const std::int64_t revision = deletedDocumentRevision(document);
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, std::nullopt, id, "client_documents", document, revision, "delete");
        return 0;
    });
}

}  // namespace

bool deleteLocalClientPhoto(SqliteDatabase& db, const std::string& localId) {
    const std::string id = trimText(localId);
    // The prefix is tested on the trimmed id, so " srv:42" is refused as well.
    if (id.empty() || isMirrorPhotoId(id)) return false;
    return db.execute("DELETE FROM client_photo_outbox WHERE local_id = ?", {id}) > 0;
}

std::vector<std::string> dropMirrorRowsOfDocument(SqliteDatabase& db, const std::string& documentId) {
    const std::string id = trimText(documentId);
    std::vector<std::string> dropped;
    if (id.empty()) return dropped;
    // The ids are collected before the delete because they cannot be read afterwards, and both
    // statements must keep the same condition or the list would not match what went. For document
    // 42 it finds an uploaded row "a1" whose server_document_id is "42" as well as the row
    // "srv:42".
    for (const Json& row : db.query("SELECT local_id FROM client_photo_outbox WHERE server_document_id = ? OR "
                                    "local_id = ?",
                                    {id, "srv:" + id})) {
        if (row.contains("local_id") && row["local_id"].is_string()) dropped.push_back(row["local_id"]);
    }
    db.execute("DELETE FROM client_photo_outbox WHERE server_document_id = ? OR local_id = ?", {id, "srv:" + id});
    return dropped;
}

// The arguments are taken by value so that the coroutine holds its own copies while suspended; a
// reference could outlive the caller's string.
QCoro::Task<void> evictClientPhotoLocal(PhotoStoreRef photos, std::string localId) {
    const std::string id = trimText(localId);
    PhotoStore* store = photos.get();
    if (store == nullptr || id.empty()) co_return;
    co_await store->invalidatePhotoKey(kClientPhotoScope, "local:" + id);
}

QCoro::Task<void> evictClientPhotoServer(PhotoStoreRef photos, std::string documentId) {
    const std::string id = trimText(documentId);
    PhotoStore* store = photos.get();
    if (store == nullptr || id.empty()) co_return;
    co_await store->invalidatePhotoKey(kClientPhotoScope, "server:" + id);
}

QCoro::Task<bool> deleteLocalClientPhotoAndThumbnails(SqliteDatabase* db, PhotoStoreRef photos, std::string localId) {
    const bool removed = deleteLocalClientPhoto(*db, localId);
    if (removed) co_await evictClientPhotoLocal(photos, localId);
    co_return removed;
}

QCoro::Task<void> deleteServerClientPhoto(ApiClient* api, SqliteDatabase* db, std::string ownerServerId,
                                          std::string documentId, std::optional<std::string> deviceId,
                                          std::optional<std::string> deviceKey, PhotoStoreRef photos,
                                          EntityCacheStore* entityCache) {
    const std::string document = trimText(documentId);
    // A blank document id ends quietly, even when the owner or the device is missing too; the
    // throwing checks come after it.
    if (document.empty()) co_return;
    const std::string owner = trimText(ownerServerId);
    if (owner.empty()) throw StateError("Client does not have a new API entity id");
    if (!deviceId || !deviceKey || isBlank(*deviceId) || isBlank(*deviceKey)) {
        throw StateError("Next API device is not registered");
    }
    // Both ids become path segments: only server ids are accepted.
    if (!isSafeServerClientId(owner) || !isSafeServerClientId(document)) {
        throw FormatError("Next API client id is not a valid server id");
    }
    ApiRequestOptions options;
    options.deviceId = trimText(*deviceId);
    options.deviceKey = trimText(*deviceKey);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(15);
    // Named values only: the co_await below takes no temporaries.
    std::string method = "DELETE";
    std::string path = "/api/clients/" + pathSegment(owner) + "/documents/" + pathSegment(document);
    // The local steps below run only if this await returns normally. The api, db and entityCache
    // pointers are not owned here, so the caller must keep what they point to alive until the task
    // has finished.
    const Json answer = co_await api->requestApiJson(std::move(method), std::move(path), std::move(options));
    const Json deleted = documentFromServerAnswer(answer);
    // Without a cache, or with an empty document in the answer, only this record is skipped; the
    // rows and thumbnails are still cleared.
    if (entityCache != nullptr && !deleted.empty()) storeDeletedDocument(*entityCache, deleted, document);
    const std::vector<std::string> dropped = dropMirrorRowsOfDocument(*db, document);
    for (const std::string& localId : dropped) {
        // Mirror ids have no "local:" eviction of their own: with "a1" and "srv:42" dropped,
        // "local:a1" is invalidated here and "server:42" once after the loop.
        if (!isMirrorPhotoId(trimText(localId))) co_await evictClientPhotoLocal(photos, localId);
    }
    co_await evictClientPhotoServer(photos, document);
}

}  // namespace nurv
