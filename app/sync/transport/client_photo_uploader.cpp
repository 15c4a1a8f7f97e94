#include "sync/transport/client_photo_uploader.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/secure_random.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/photos/document_type_for_photo_kind.h"
#include "core/photos/photo_worker_jobs.h"
#include "core/text/redaction.h"
#include "session/signin/network_budget.h"
#include "session/store/auth_session_store.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/failure_text.h"
#include "sync/pull/request_timeout_within_budget.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/transport/client_document_upload.h"

#include <algorithm>

namespace nurv {

namespace {

struct UploadedDocument {
    Json document = Json::object();
    std::string id;
};

UploadedDocument documentOf(const Json& answer) {
    UploadedDocument read;
    read.document = documentFromServerAnswer(answer);
    if (const Json* id = findMember(read.document, "id"); id != nullptr && !id->is_null()) {
        read.id = trimText(jsonTextForm(*id));
    }
    return read;
}

}  // namespace

ClientPhotoUploader::ClientPhotoUploader(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& cache,
                                         OutboxRepository& outbox, Clock& clock, RandomSource random)
    : api_(api), sessions_(sessions), cache_(cache), outbox_(outbox), clock_(clock), random_(std::move(random)) {}

ClientPhotoUploader::ClientPhotoUploader(MainDatabase& database, ApiClient& api, AuthSessionStore& sessions,
                                         EntityCacheStore& cache, PhotoStore& photos, OutboxRepository& outbox,
                                         Clock& clock, RandomSource random)
    : ClientPhotoUploader(api, sessions, cache, outbox, clock, std::move(random)) {
    photos_ = &photos;
    originals_ = std::make_unique<ClientPhotoOriginalCache>(database, photos);
}

Duration ClientPhotoUploader::photoRetryDelay(std::int64_t attempts) const {
    return clientPhotoRetryDelay(attempts, random_);
}

Duration clientPhotoRetryDelay(std::int64_t attempts, const RandomSource& random) {
    const std::int64_t n = std::clamp<std::int64_t>(attempts, 0, 6);
    const std::int64_t seconds = std::min<std::int64_t>(5LL << n, 300);
    const auto bound = static_cast<std::uint32_t>(seconds * 200 + 1);
    std::uint32_t jitterMs = 0;
    if (random) {
        jitterMs = random(bound);
    } else {
        std::uint32_t drawn = 0;
        fillSecureRandom(&drawn, sizeof drawn);
        jitterMs = drawn % bound;
    }
    return std::chrono::seconds(seconds) + std::chrono::milliseconds(jitterMs);
}

QCoro::Task<int> ClientPhotoUploader::uploadClientPhotosCoalesced(int limit, Duration timeout,
                                                                  std::optional<Instant> deadline, bool force) {
    const int clamped = std::clamp(limit, 1, 20);
    auto start = [this, clamped, deadline, force, timeout]() {
        return uploadPendingClientPhotos(clamped, deadline, force, timeout);
    };
    co_return co_await batch_.run(start);
}

QCoro::Task<int> ClientPhotoUploader::uploadPendingClientPhotos(int limit, std::optional<Instant> deadline, bool force,
                                                                Duration timeout) {
    const std::optional<DeviceSession> device = sessions_.loadDeviceSession();
    if (!device) throw StateError(kDeviceNotRegisteredText);
    const std::shared_ptr<SqliteDatabase> db = outbox_.database().open();
    ensureClientPhotoOutboxTable(*db);
    const std::string now = outboxTimeText(clock_.now().toUtc());
    const std::vector<Json> rows =
        force ? db->query("SELECT * FROM client_photo_outbox WHERE status = ? ORDER BY created_at ASC LIMIT ?",
                          {"Pending", limit})
              : db->query(
                    "SELECT * FROM client_photo_outbox WHERE status = ? AND (next_attempt_at IS NULL OR "
                    "next_attempt_at <= ?) ORDER BY created_at ASC LIMIT ?",
                    {"Pending", now, limit});
    const NetworkBudget budget{deadline, timeout, 1};

    int uploaded = 0;
    for (const Json& row : rows) {
        const std::string localId = memberText(row, "local_id").value_or("");
        const std::int64_t attempts = toIntLenient(row.value("attempt_count", Json(0)), 0);
        std::optional<Json> answer;
        std::string serverClientId;
        bool stop = false;
        std::exception_ptr failure;
        try {
            const std::optional<std::string> resolved =
                outbox_.resolveClientIdByNumericKey(toIntLenient(row.value("client_id", Json(0)), 0));
            if (!resolved) throw StateError(kPhotoClientNotFoundText);
            serverClientId = *resolved;
            // The id becomes part of the request path.
            if (!isSafeServerClientId(serverClientId)) {
                throw FormatError("Next API client id is not a valid server id");
            }
            if (!requestTimeoutWithinBudget(budget, clock_)) {
                stop = true;
            } else {
                const std::string bytes = co_await decodeDataUrlOnWorker(
                    memberText(row, "data_url").value_or(""), BackgroundComputePriority::background, localId);
                const std::optional<Duration> sendTimeout = requestTimeoutWithinBudget(budget, clock_);
                if (!sendTimeout) {
                    stop = true;
                } else {
                    answer = co_await uploadClientDocument(
                        api_, bytes, serverClientId, device->deviceId, device->deviceKey,
                        documentTypeForPhotoKind(memberText(row, "photo_kind").value_or("")), localId,
                        memberText(row, "filename").value_or(""), *sendTimeout);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop) break;
        if (failure) {
            const Instant failedAt = clock_.now().toUtc();
            db->execute(
                "UPDATE client_photo_outbox SET updated_at = ?, attempt_count = attempt_count + 1, last_error = ?, "
                "next_attempt_at = ? WHERE local_id = ?",
                {outboxTimeText(failedAt),
                 // what-for-code: the photo outbox row's last error, redacted
                 redactSecretValues(redactSecretText(failureText(failure, "client photo upload failed")),
                                    {device->deviceKey}),
                 outboxTimeText(failedAt + photoRetryDelay(attempts)), localId});
            continue;
        }

        // The server has the document now: the row is marked Applied
        // together with the cached document, and is never uploaded again,
        // even when the cache write fails.
        const UploadedDocument document = documentOf(*answer);
        const std::string appliedAt = outboxTimeText(clock_.now().toUtc());
        const Json photoId = document.id.empty() ? Json() : Json(stablePositiveHash31(document.id));
        const Json documentId = document.id.empty() ? Json() : Json(document.id);
        auto markApplied = [&](SqliteDatabase& executor) {
            executor.execute(
                "UPDATE client_photo_outbox SET status = 'Applied', updated_at = ?, attempt_count = attempt_count + 1, "
                "last_error = NULL, next_attempt_at = NULL, server_photo_id = ?, server_document_id = ?, "
                "server_owner_client_id = ? WHERE local_id = ?",
                {appliedAt, photoId, documentId, serverClientId, localId});
        };
        std::exception_ptr storeFailure;
        try {
            cache_.runEntityCacheTransaction([&](SqliteDatabase& executor) {
                if (!document.id.empty()) {
                    const Json* revision = findMember(document.document, "revision");
                    const Json* updatedAt = findMember(document.document, "updated_at");
                    std::optional<std::string> changedAt;
                    if (updatedAt != nullptr && !updatedAt->is_null()) changedAt = jsonTextForm(*updatedAt);
                    cache_.upsertEntityCacheRow(executor, changedAt, document.id, "client_documents", document.document,
                                                revision != nullptr ? toIntLenient(*revision, 1) : 1);
                }
                markApplied(executor);
            });
        } catch (...) {
            storeFailure = std::current_exception();
        }
        if (storeFailure) {
            db->transaction([&] { markApplied(*db); });
            std::rethrow_exception(storeFailure);
        }
        ++uploaded;
    }
    co_return uploaded;
}

}  // namespace nurv
