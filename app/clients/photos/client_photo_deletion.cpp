#include "clients/photos/client_photo_deletion.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/transport/client_document_upload.h"

#include <chrono>

namespace nurv {

namespace {

bool isMirrorPhotoId(const std::string& localId) { return localId.rfind("srv:", 0) == 0; }

}  // namespace

bool deleteLocalClientPhoto(SqliteDatabase& db, const std::string& localId) {
    const std::string id = trimText(localId);
    if (id.empty() || isMirrorPhotoId(id)) return false;
    return db.execute("DELETE FROM client_photo_outbox WHERE local_id = ?", {id}) > 0;
}

std::vector<std::string> dropMirrorRowsOfDocument(SqliteDatabase& db, const std::string& documentId) {
    const std::string id = trimText(documentId);
    std::vector<std::string> dropped;
    if (id.empty()) return dropped;
    for (const Json& row : db.query("SELECT local_id FROM client_photo_outbox WHERE server_document_id = ? OR "
                                    "local_id = ?",
                                    {id, "srv:" + id})) {
        if (row.contains("local_id") && row["local_id"].is_string()) dropped.push_back(row["local_id"]);
    }
    db.execute("DELETE FROM client_photo_outbox WHERE server_document_id = ? OR local_id = ?", {id, "srv:" + id});
    return dropped;
}

QCoro::Task<void> deleteServerClientPhoto(ApiClient* api, SqliteDatabase* db, std::string ownerServerId,
                                          std::string documentId, std::optional<std::string> deviceId,
                                          std::optional<std::string> deviceKey) {
    const std::string document = trimText(documentId);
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
    std::string path = "/api/clients/" + owner + "/documents/" + document;
    const Json answer = co_await api->requestApiJson(std::move(method), std::move(path), std::move(options));
    static_cast<void>(answer);
    dropMirrorRowsOfDocument(*db, document);
}

}  // namespace nurv
