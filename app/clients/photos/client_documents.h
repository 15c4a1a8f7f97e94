#pragma once
// A client's photos as documents on the server (current backend): the
// server's document list, the entity cache's copy of it, single document
// downloads, and the mirror of up to six server photos in the local photo
// queue ("srv:" rows), so that the card shows them offline without a second
// download.

#include "cache/records/client_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/records/client_photo_outbox_row.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class BackgroundWorkerPool;
class Clock;
class EntityCacheStore;
class PhotoStore;
class SqliteDatabase;

inline constexpr std::size_t kMirroredServerPhotoLimit = 6;
inline constexpr char kServerPhotoStatus[] = "Server";
inline constexpr char kDataUrlEncodeJobKind[] = "data-url-encode";

// What the document reads and the mirror need of the application.
struct ClientDocumentsService {
    ApiClient* api = nullptr;
    SqliteDatabase* db = nullptr;             // the main database
    EntityCacheStore* entityCache = nullptr;  // none: no cached documents
    PhotoStore* photos = nullptr;             // none: no thumbnails
    std::optional<DeviceSession> device;      // none: nothing is asked
    const Clock* clock = nullptr;             // none: the system clock
    BackgroundWorkerPool* pool = nullptr;     // none: the shared pool
    // The server id of a client known only by its numeric id.
    std::function<std::optional<std::string>(std::int64_t)> resolveServerClientId;
    std::function<void(const std::string&)> debugLog;
};

// The client's entity id, trimmed, else the resolved id of its numeric id.
std::optional<std::string> serverClientIdOf(const ClientDocumentsService& service, const ClientRecord& client);

// GET /api/clients/{id}/documents with the API's identification and the
// device's headers, within 15 s: the "items" array, empty for a 404 or an
// answer without one; any other status fails with its API error.
// The id must be a server id (FormatError otherwise, nothing sent).
QCoro::Task<std::vector<Json>> fetchClientDocumentList(ApiClient* api, std::string serverClientId, std::string deviceId,
                                                       std::string deviceKey);

// The live `client_documents` rows of the cache owned by that client, one per
// object key: id, client_id, type, mime_type, object_key and revision.
std::vector<Json> listCachedClientDocuments(EntityCacheStore& cache, const std::string& serverClientId);

// GET /api/clients/{owner}/documents/{id}/download ("image/*", 25 s, at most
// 25 MiB); nothing for a 404. Both ids must be server ids (FormatError
// otherwise, nothing sent).
QCoro::Task<std::optional<std::string>> downloadClientDocumentBytes(ApiClient* api, std::string ownerServerId,
                                                                    std::string deviceId, std::string deviceKey,
                                                                    std::string documentId);

// INSERT OR REPLACE of every column but next_attempt_at; updated_at = now,
// server_photo_id derived from the document id (none without one).
void upsertClientPhotoRow(SqliteDatabase& db, const ClientPhotoOutboxRow& row, const Instant& now);

// The first stored row of the document with a data address, without it;
// its document and owner ids filled from the arguments when empty.
std::optional<ClientPhotoOutboxRow> findStoredServerPhotoRow(SqliteDatabase& db, std::int64_t clientId,
                                                             const std::string& documentId, const std::string& ownerId);

// The client's newest six mirror rows with a data address, without it.
std::vector<ClientPhotoOutboxRow> listStoredServerPhotoRows(SqliteDatabase& db, std::int64_t clientId);

// Starts the row's 360-pixel thumbnail (scope "client-photo") from its bytes
// at background priority; failures are dropped.
QCoro::Task<void> queueClientPhotoThumbnail(PhotoStore* photos, ClientPhotoOutboxRow row, std::string bytes);

// The mirror of the client's server photos: the server's list (the cache's
// when the server gives none or fails), face photos first, at most six of
// the client's own documents; a stored one is reused, a new one downloaded
// and written as a "srv:" row. With nothing listed after a failure, the
// stored mirror rows. The answered rows carry no data address; nothing
// fails for one document.
QCoro::Task<std::vector<ClientPhotoOutboxRow>> syncServerClientPhotos(ClientDocumentsService service,
                                                                      ClientRecord client);

}  // namespace nurv
