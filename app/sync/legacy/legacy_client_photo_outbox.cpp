#include "sync/legacy/legacy_client_photo_outbox.h"

#include "cache/records/table_rows/client_photo_queue_row.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/value_coercion.h"
#include "core/net/legacy_api_client.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/redaction.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/failure_text.h"
#include "sync/transport/client_photo_uploader.h"

#include <exception>
#include <vector>

namespace nurv {

namespace {

std::optional<std::string> presentText(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object[key].is_null()) return std::nullopt;
    const Json& value = object[key];
    return trimText(value.is_string() ? value.get<std::string>() : value.dump());
}

void updateLegacyClientPhotoUrl(SqliteDatabase& db, std::int64_t clientId, const std::string& url) {
    const Json table = db.queryValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'clients'");
    if (!table.is_number_integer() || table.get<std::int64_t>() == 0) return;
    bool hasColumn = false;
    for (const Json& column : db.query("PRAGMA table_info(clients)")) {
        if (column["name"] == "photo_url") hasColumn = true;
    }
    if (hasColumn) db.execute("UPDATE clients SET photo_url = ? WHERE id = ?", {url, clientId});
}

}  // namespace

std::optional<std::int64_t> photoIdFromUploadAnswer(const Json& answer) {
    if (answer.contains("id") && !answer["id"].is_null()) return tryCoerceToInteger(answer["id"]);
    if (answer.contains("item") && answer["item"].is_object() && answer["item"].contains("id")) {
        return tryCoerceToInteger(answer["item"]["id"]);
    }
    return std::nullopt;
}

std::optional<std::string> photoUrlFromUploadAnswer(const Json& answer) {
    std::optional<std::string> url;
    for (const char* key : {"photo_url", "url", "thumb_url"}) {
        if (!url) url = presentText(answer, key);
    }
    if (answer.contains("item") && answer["item"].is_object()) {
        for (const char* key : {"photo_url", "url", "thumb_url"}) {
            if (!url) url = presentText(answer["item"], key);
        }
    }
    if (!url) url = presentText(answer, "file_url");
    if (url && url->empty()) return std::nullopt;
    return url;
}

LegacyClientPhotoOutbox::LegacyClientPhotoOutbox(MainDatabase& database, LegacyApiClient& api, Clock& clock,
                                                 RandomSource random)
    : database_(database), api_(api), clock_(clock), random_(std::move(random)) {}

LegacyClientPhotoOutbox::LegacyClientPhotoOutbox(MainDatabase& database, LegacyApiClient& api, PhotoStore& photos,
                                                 Clock& clock, RandomSource random)
    : LegacyClientPhotoOutbox(database, api, clock, std::move(random)) {
    originals_ = std::make_unique<ClientPhotoOriginalCache>(database, photos);
}

QCoro::Task<int> LegacyClientPhotoOutbox::uploadLegacyClientPhotos(std::string deviceId) {
    auto start = [this, deviceId]() { return upload(deviceId); };
    co_return co_await inFlight_.run(start);
}

QCoro::Task<int> LegacyClientPhotoOutbox::upload(std::string deviceId) {
    SqliteDatabase& db = *database_.open();
    // Only due rows: a photo that failed waits out its back-off, as the
    // photos of the newer server do.
    std::vector<Json> rows = db.query(
        "SELECT * FROM client_photo_outbox WHERE status = ? AND (next_attempt_at IS NULL OR "
        "next_attempt_at <= ?) ORDER BY created_at ASC LIMIT ?",
        {"Pending", outboxTimeText(clock_.now()), kLegacyPhotoBatch});
    int uploaded = 0;
    for (const Json& raw : rows) {
        const ClientPhotoOutboxRow row = readClientPhotoOutboxRow(raw);
        std::exception_ptr failure;
        try {
            LegacyClientPhotoUpload photo{std::to_string(row.client_id),
                                          row.local_id,
                                          row.data_url,
                                          row.filename,
                                          row.mime_type,
                                          row.photo_kind,
                                          deviceId};
            const Json answer = co_await api_.uploadLegacyClientPhoto(std::move(photo));
            SqliteDatabase& now = *database_.open();
            const std::optional<std::int64_t> photoId = photoIdFromUploadAnswer(answer);
            now.execute(
                "UPDATE client_photo_outbox SET status = 'Applied', updated_at = ?, attempt_count = attempt_count + "
                "1, last_error = NULL, next_attempt_at = NULL, server_photo_id = ? WHERE local_id = ?",
                {outboxTimeText(clock_.now()), photoId ? Json(*photoId) : Json(), row.local_id});
            if (const std::optional<std::string> url = photoUrlFromUploadAnswer(answer)) {
                updateLegacyClientPhotoUrl(now, row.client_id, *url);
            }
            ++uploaded;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        const Instant failedAt = clock_.now();
        database_.open()->execute(
            "UPDATE client_photo_outbox SET updated_at = ?, attempt_count = attempt_count + 1, last_error = ?, "
            "next_attempt_at = ? WHERE local_id = ?",
            // what-for-code: the outbox row's last error, redacted
            {outboxTimeText(failedAt), redactSecretText(failureText(failure)),
             outboxTimeText(failedAt + clientPhotoRetryDelay(row.attempt_count, random_)), row.local_id});
    }
    co_return uploaded;
}

}  // namespace nurv
