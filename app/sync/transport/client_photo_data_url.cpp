#include "sync/transport/client_photo_data_url.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/photos/photo_jobs.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

std::optional<std::string> readClientPhotoDataUrl(SqliteDatabase& db, const ClientPhotoOutboxRow& row) {
    std::string own = trimText(row.data_url);
    if (!own.empty()) return own;
    const std::optional<Json> stored = db.queryOne(
        "SELECT CASE WHEN length(data_url) <= ? THEN data_url ELSE NULL END AS data_url, length(data_url) AS "
        "data_url_length FROM client_photo_outbox WHERE local_id = ? AND client_id = ? LIMIT 1",
        {kClientPhotoDataUrlMaxLength, row.local_id, row.client_id});
    if (!stored) return std::nullopt;
    const std::int64_t length = memberInteger(*stored, "data_url_length").value_or(0);
    if (length > kClientPhotoDataUrlMaxLength) throw PayloadTooLargeError(length * 3 / 4, kDataUrlDecodeLimitBytes);
    const std::optional<std::string> text = memberString(*stored, "data_url");
    if (!text) return std::nullopt;
    std::string trimmed = trimText(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::string serverDocumentIdOf(const ClientPhotoOutboxRow& row) {
    const std::string document = trimText(row.server_document_id.value_or(std::string()));
    if (!document.empty()) return document;
    const std::string localId = trimText(row.local_id);
    return localId.rfind("srv:", 0) == 0 ? trimText(localId.substr(4)) : std::string();
}

}  // namespace nurv
