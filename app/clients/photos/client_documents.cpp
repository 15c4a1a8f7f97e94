/*
 * Mirrors a client's server photos into client_photo_outbox and answers the mirrored rows.
 * syncServerClientPhotos finds the server id, asks the server for the document list, falls back to
 * the entity cache and then to the stored rows, and hands each accepted document to
 * mirrorDocument. That step reuses a stored row or downloads the bytes, encodes them in a worker,
 * writes the row and starts a thumbnail. The "srv:" prefix of local_id ties the writing and the
 * reading sides together. The service's pointers are not owned and must outlive the running tasks.
 */
#include "clients/photos/client_documents.h"

#include "cache/records/table_rows/client_photo_queue_row.h"
#include "cache/store/entity_cache_store.h"
#include "clients/photos/client_photo_files.h"
#include "clients/photos/client_photo_references.h"
#include "core/async/background_worker_pool.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/net/app_http_client.h"
#include "core/photos/client_photo_selection.h"
#include "core/photos/photo_store.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_time.h"
#include "sync/transport/client_document_upload.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <set>

namespace nurv {

namespace {

// Leaves out data_url, which holds the whole encoded photo: the queries test that it is not empty
// without loading it.
constexpr char kStoredPhotoRowColumns[] =
    "local_id, client_id, filename, mime_type, photo_kind, status, created_at, attempt_count, last_error, "
    "server_photo_id, server_document_id, server_owner_client_id";

std::string documentText(const Json& map, std::string_view key) {
    const Json* value = findMember(map, key);
    return value == nullptr ? std::string() : trimText(jsonTextForm(*value));
}

// A server id checked and encoded as one path segment.
std::string documentIdSegment(const std::string& id) {
    if (!isSafeServerClientId(id)) throw FormatError("Next API client id is not a valid server id");
    return QUrl::toPercentEncoding(QString::fromStdString(id)).toStdString();
}

// Strips every trailing slash of the base, so "base//" and "/api/x" give "base/api/x". The path
// must bring its own leading slash.
std::string documentAddress(const std::string& baseUrl, const std::string& path) {
    std::string base = trimText(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// A MIME type that can stand in a data address ("type/subtype" of token
// characters), else image/jpeg.
std::string dataUrlMimeOf(const std::string& mime) {
    // Lower-cased first, because the token test below knows only small letters: "IMAGE/PNG" passes
    // as "image/png".
    const std::string text = toLowerText(trimText(mime));
    const std::size_t slash = text.find('/');
    const auto token = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
    };
    // Needs exactly one slash with text on both sides. "image/svg+xml" passes; "image/", "a/b/c"
    // and "image/png; q=1" (a semicolon and a space) fall back to image/jpeg.
    const bool wellFormed = slash != std::string::npos && slash > 0 && slash + 1 < text.size() &&
                            text.find('/', slash + 1) == std::string::npos &&
                            std::all_of(text.begin(), text.end(), [&](char c) { return c == '/' || token(c); });
    return wellFormed ? text : std::string("image/jpeg");
}

// Encodes away from the calling thread, as a photo can be large. The bytes travel inside the job's
// own payload, so the worker holds no reference to the caller's data. Interactive priority fits
// because the mirrored row cannot be written before the result is there.
QCoro::Task<std::string> encodeDataUrlInWorker(std::string bytes, std::string mime, BackgroundWorkerPool* pool) {
    BackgroundWorkerPool& workers = pool != nullptr ? *pool : BackgroundWorkerPool::shared();
    Json payload = {{"bytes", Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))},
                    {"mimeType", std::move(mime)}};
    Completion<Json> job =
        workers.submitKeyedWorkerJob(encodeDataUrlJob, BackgroundComputePriority::interactive, std::move(payload),
                                     workerJobKey(kDataUrlEncodeJobKind, std::string()), "NURV photo data URL encode");
    const Json result = co_await job;
    co_return result.at("dataUrl").get<std::string>();
}

std::vector<ClientPhotoOutboxRow> storedRowsOf(const std::vector<Json>& stored) {
    std::vector<ClientPhotoOutboxRow> rows;
    for (const Json& row : stored) rows.push_back(readClientPhotoOutboxRow(row));
    return rows;
}

void noteDocuments(const ClientDocumentsService& service, const std::string& line) {
    // The log is optional, and calling an empty std::function would throw.
    if (service.debugLog) service.debugLog(line);
}

// One listed document mirrored: the stored row, else the downloaded one.
QCoro::Task<std::optional<ClientPhotoOutboxRow>> mirrorDocument(ClientDocumentsService service, Json document,
                                                                std::int64_t clientId, std::string id,
                                                                std::string owner, Instant now) {
    // Looked up before any request: a document whose data address is already stored costs no
    // download.
    if (std::optional<ClientPhotoOutboxRow> stored = findStoredServerPhotoRow(*service.db, clientId, id, owner))
        co_return stored;
    const std::optional<std::string> bytes = co_await downloadClientDocumentBytes(
        service.api, owner, service.device->deviceId, service.device->deviceKey, id);
    // No row is written for a missing or empty download, so a later sync that lists the document
    // asks for it again.
    if (!bytes || bytes->empty()) co_return std::nullopt;
    ClientPhotoOutboxRow row;
    // findStoredServerPhotoRow looks for this exact form and listStoredServerPhotoRows for its
    // prefix; changing it here alone would hide the mirrored rows from both.
    row.local_id = "srv:" + id;
    row.client_id = clientId;
    // The name ends in .jpg whatever the type; the type itself is in mime_type.
    row.filename = id + ".jpg";
    row.mime_type = dataUrlMimeOf(documentText(document, "mime_type"));
    row.photo_kind = documentText(document, "type");
    if (row.photo_kind.empty()) row.photo_kind = "face";
    row.status = kServerPhotoStatus;
    // The time of mirroring, not of the photo: listStoredServerPhotoRows therefore sorts by when a
    // row was mirrored.
    row.created_at = now.toUtc();
    row.attempt_count = 0;
    row.server_document_id = id;
    row.server_owner_client_id = owner;
    // Set for the answered row; upsertClientPhotoRow derives the stored value again from the
    // document id.
    row.server_photo_id = stablePositiveHash31(id);
    // Must be complete before the write, because the lookups ignore rows with an empty data_url.
    row.data_url = co_await encodeDataUrlInWorker(*bytes, row.mime_type, service.pool);
    upsertClientPhotoRow(*service.db, row, now);
    // Only after the write: stripped earlier, the row would be stored without its photo. The
    // thumbnail and the caller get the light row.
    row = stripPhotoRowData(row);
    // The task is deliberately not awaited, so the answer does not wait for the thumbnail. A QCoro
    // task starts at once and runs on after its handle is dropped; it gets its own copies of the
    // row and the bytes.
    static_cast<void>(queueClientPhotoThumbnail(service.photos, row, *bytes));
    co_return row;
}

}  // namespace

// The client's own local_client_id wins, and the resolver is asked only without it. The resolved
// id can be empty after trimming, so a caller has to test for an empty text as well as for no
// value.
std::optional<std::string> serverClientIdOf(const ClientDocumentsService& service, const ClientRecord& client) {
    const std::string entity = trimText(client.local_client_id.value_or(std::string()));
    if (!entity.empty()) return entity;
    if (!service.resolveServerClientId) return std::nullopt;
    std::optional<std::string> resolved = service.resolveServerClientId(client.id);
    if (resolved) *resolved = trimText(*resolved);
    return resolved;
}

QCoro::Task<std::vector<Json>> fetchClientDocumentList(ApiClient* api, std::string serverClientId, std::string deviceId,
                                                       std::string deviceKey) {
    // Built first, so a bad id throws before the headers are fetched or anything is sent.
    const std::string path = "/api/clients/" + documentIdSegment(trimText(serverClientId)) + "/documents";
    HttpRequest request;
    request.method = "GET";
    request.url = documentAddress(api->config().baseUrl(), path);
    request.headers = co_await api->baseApiHeaders();
    setHttpHeader(request.headers, "Accept", "application/json");
    setHttpHeader(request.headers, "X-Device-Id", trimText(deviceId));
    setHttpHeader(request.headers, "X-Device-Key", trimText(deviceKey));
    request.timeout = std::chrono::seconds(15);
    request.responseByteLimit = kDefaultApiResponseByteLimit;
    const RawHttpResponse response = co_await api->transport().send(std::move(request));
    std::vector<Json> items;
    // Has to stand before the decoding, which throws for error statuses: a client without
    // documents on the server is an empty list here, not a failure.
    if (response.status == 404) co_return items;
    const Json answer = decodeApiResponseOrThrow(response);
    if (const Json* list = findMember(answer, "items"); list != nullptr && list->is_array()) {
        for (const Json& item : *list)
            if (item.is_object()) items.push_back(item);
    }
    co_return items;
}

std::vector<Json> listCachedClientDocuments(EntityCacheStore& cache, const std::string& serverClientId) {
    const std::string owner = trimText(serverClientId);
    std::vector<Json> documents;
    if (owner.empty()) return documents;
    std::set<std::string> seenKeys;
    for (const CachedEntityRecord& record : cache.queryEntityCacheRows("client_documents")) {
        const Json& payload = record.payload;
        const std::string clientId = documentText(payload, "client_id");
        // The query returns the documents of all clients in the cache, so the owner is checked row
        // by row; rows without an owner are left out.
        if (clientId.empty() || clientId != owner) continue;
        std::string id = documentText(payload, "id");
        if (id.empty()) id = trimText(record.entity_id);
        std::string key = documentText(payload, "object_key");
        // The object key decides what counts as the same document, with the id standing in when
        // there is none. Rows "a" and "b" that share the key "k" give one document, the one met
        // first.
        if (key.empty()) key = id;
        if (id.empty() || key.empty() || !seenKeys.insert(key).second) continue;
        documents.push_back(Json{{"id", id},
                                 {"client_id", clientId},
                                 {"type", documentText(payload, "type")},
                                 {"mime_type", documentText(payload, "mime_type")},
                                 {"object_key", documentText(payload, "object_key")},
                                 {"revision", record.revision}});
    }
    return documents;
}

QCoro::Task<std::optional<std::string>> downloadClientDocumentBytes(ApiClient* api, std::string ownerServerId,
                                                                    std::string deviceId, std::string deviceKey,
                                                                    std::string documentId) {
    const std::string path = "/api/clients/" + documentIdSegment(trimText(ownerServerId)) + "/documents/" +
                             documentIdSegment(trimText(documentId)) + "/download";
    std::string url = documentAddress(api->config().baseUrl(), path);
    HttpHeaders headers = {
        {"Accept", "image/*"}, {"X-Device-Id", trimText(deviceId)}, {"X-Device-Key", trimText(deviceKey)}};
    co_return co_await downloadWithDeviceHeaders(api, std::move(url), std::move(headers), std::chrono::seconds(25));
}

void upsertClientPhotoRow(SqliteDatabase& db, const ClientPhotoOutboxRow& row, const Instant& now) {
    const std::string document = trimText(row.server_document_id.value_or(std::string()));
    // Derived from the document id, whatever server_photo_id the passed row holds, so the two
    // columns cannot disagree.
    const Json photoId = document.empty() ? Json(nullptr) : Json(stablePositiveHash31(document));
    const auto optionalText = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    // REPLACE deletes a conflicting row before inserting, so a column not listed, such as
    // next_attempt_at, falls back to its default. The row must carry its data_url: passing a
    // stripped one would overwrite the stored photo.
    db.execute(
        "INSERT OR REPLACE INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, "
        "status, created_at, updated_at, attempt_count, last_error, server_photo_id, server_document_id, "
        "server_owner_client_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.local_id, row.client_id, row.filename, row.mime_type, row.data_url, row.photo_kind, row.status,
         outboxTimeText(row.created_at.toUtc()), outboxTimeText(now.toUtc()), row.attempt_count,
         optionalText(row.last_error), photoId, optionalText(row.server_document_id),
         optionalText(row.server_owner_client_id)});
}

std::optional<ClientPhotoOutboxRow> findStoredServerPhotoRow(SqliteDatabase& db, std::int64_t clientId,
                                                             const std::string& documentId,
                                                             const std::string& ownerId) {
    const std::string id = trimText(documentId);
    if (id.empty()) return std::nullopt;
    // Matching by server_document_id as well finds a photo stored under another local id, so it is
    // not downloaded a second time. The client id must agree in either case.
    const std::vector<Json> found =
        db.query(std::string("SELECT ") + kStoredPhotoRowColumns +
                     " FROM client_photo_outbox WHERE (server_document_id = ? OR local_id = ?) AND client_id = ? AND "
                     "data_url <> '' LIMIT 1",
                 {id, "srv:" + id, clientId});
    if (found.empty()) return std::nullopt;
    ClientPhotoOutboxRow row = readClientPhotoOutboxRow(found.front());
    // Fills gaps in the answered row only; the table is not changed.
    if (isBlank(row.server_document_id.value_or(std::string()))) row.server_document_id = id;
    if (isBlank(row.server_owner_client_id.value_or(std::string())) && !isBlank(ownerId))
        row.server_owner_client_id = trimText(ownerId);
    return row;
}

std::vector<ClientPhotoOutboxRow> listStoredServerPhotoRows(SqliteDatabase& db, std::int64_t clientId) {
    // The prefix test keeps out the client's other rows of the same table, and the newest come
    // first so that the limit drops the oldest.
    return storedRowsOf(db.query(std::string("SELECT ") + kStoredPhotoRowColumns +
                                     " FROM client_photo_outbox WHERE client_id = ? AND local_id LIKE 'srv:%' AND "
                                     "data_url <> '' ORDER BY created_at DESC LIMIT ?",
                                 {clientId, static_cast<std::int64_t>(kMirroredServerPhotoLimit)}));
}

QCoro::Task<void> queueClientPhotoThumbnail(PhotoStore* photos, ClientPhotoOutboxRow row, std::string bytes) {
    const std::string key = clientPhotoIdentityKey(row);
    // Without a store, an identity key or bytes there is nothing to make or to file it under, and
    // the task ends quietly.
    if (photos == nullptr || key.empty() || bytes.empty()) co_return;
    // Caught here because mirrorDocument drops the task, so no one would receive the error.
    try {
        co_await photos->thumbnailFromBytes(std::move(bytes), kClientPhotoStoreScope, key, imageIdentityKey(row),
                                            kDefaultPhotoThumbnailSize, BackgroundComputePriority::background);
    } catch (const std::exception&) {
        // A thumbnail is made again from the stored photo when one is shown.
    }
}

QCoro::Task<std::vector<ClientPhotoOutboxRow>> syncServerClientPhotos(ClientDocumentsService service,
                                                                      ClientRecord client) {
    std::vector<ClientPhotoOutboxRow> answered;
    const std::optional<std::string> serverId = serverClientIdOf(service, client);
    // Without an id, a device session, an API client or a database the answer is empty, and not
    // even the stored rows are read.
    if (!serverId || serverId->empty() || !service.device || service.api == nullptr || service.db == nullptr)
        co_return answered;
    // Only a server id may enter the request paths.
    if (!isSafeServerClientId(*serverId)) co_return answered;

    std::vector<Json> documents;
    bool fromCache = false;
    try {
        documents = co_await fetchClientDocumentList(service.api, *serverId, service.device->deviceId,
                                                     service.device->deviceKey);
    } catch (const std::exception& error) {
        // A failed request is only logged; the sync goes on with the cache, which is what lets the
        // card work offline.
        noteDocuments(service, "client_photo:documents_fallback client_id=" + *serverId + " error=" + error.what());
        documents.clear();
        fromCache = true;
    }
    // An empty list from the server is treated like a failure: the cache is asked next, and if it
    // has nothing either, the stored mirror rows are the answer.
    if (documents.empty()) {
        fromCache = true;
        if (service.entityCache != nullptr) documents = listCachedClientDocuments(*service.entityCache, *serverId);
    }
    // Sorting has to precede the cut to six, or a face photo late in the list could be lost. Being
    // stable, it keeps the list's order among documents of equal rank.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const Json& a, const Json& b) { return comparePhotoDocumentsByKind(a, b) < 0; });

    // Needed before both paths below, since each of them reads the table.
    ensureClientPhotoOutboxTable(*service.db);
    // Read once, so all rows written by one sync carry the same time.
    const Instant now = (service.clock != nullptr ? *service.clock : Clock::system()).now();
    if (documents.empty()) {
        if (fromCache) answered = listStoredServerPhotoRows(*service.db, client.id);
        co_return answered;
    }
    // The cut comes before the checks in the loop, so a skipped document still uses up a place: of
    // eight listed with one of the first six skipped, at most five rows come back.
    const std::size_t count = std::min(documents.size(), kMirroredServerPhotoLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const Json& document = documents[index];
        const std::string id = documentText(document, "id");
        std::string owner = documentText(document, "client_id");
        // A document that names no owner is taken as this client's, since the list was asked for
        // that client; one that names another is skipped below.
        if (owner.empty()) owner = *serverId;
        if (id.empty() || owner != *serverId || !isSafeServerClientId(id)) continue;
        // The try sits inside the loop, so a failed download, encoding or write costs one photo
        // and the next is still tried. Documents are handled one after another, which keeps the
        // answer in sorted order.
        try {
            std::optional<ClientPhotoOutboxRow> row =
                co_await mirrorDocument(service, document, client.id, id, owner, now);
            if (row) answered.push_back(std::move(*row));
        } catch (const std::exception& error) {
            noteDocuments(service, "client_photo:document_skipped client_id=" + *serverId + " document_id=" + id +
                                       " error=" + error.what());
        }
    }
    co_return answered;
}

}  // namespace nurv
