#include "sync/outbox/work_schedule_conflict.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"
#include "sync/outbox/outbox_repository.h"

#include <regex>

namespace nurv {

namespace {

std::string keyOf(const Json& payload, std::string_view name) {
    return normalizedKey(memberText(payload, name).value_or(""));
}

std::optional<std::int64_t> positiveIntOrNull(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    const std::optional<std::int64_t> number = tryCoerceToInteger(*value);
    if (!number || *number <= 0) return std::nullopt;
    return number;
}

bool hasNonNull(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && !value->is_null();
}

}  // namespace

bool hasLaterEventOfEntity(SqliteDatabase& db, const OutboxEventRecord& event) {
    return db
        .queryOne(
            "SELECT event_id FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? AND event_id <> ? AND "
            "local_sequence > ? LIMIT 1",
            {event.entity_type, event.entity_id, event.event_id, event.local_sequence})
        .has_value();
}

bool isWorkScheduleConflictReason(const Json& reason) {
    if (reason.is_null()) return false;
    const std::string key = normalizedKey(jsonTextForm(reason));
    return key == "server_revision_not_advanced" || key == "work_schedule_restore_superseded";
}

std::optional<Instant> parseZonedTimestamp(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = trimText(value.get<std::string>());
    static const std::regex kZone("(?:Z|[+-]\\d{2}:\\d{2})$");
    if (text.find('T') == std::string::npos || !std::regex_search(text, kZone)) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}

std::optional<Instant> payloadUpdatedAt(const Json& payload) {
    const Json* updated = findMember(payload, "updated_at");
    return updated != nullptr ? parseZonedTimestamp(*updated) : std::nullopt;
}

std::optional<Instant> serverStateTime(const Json& serverPayload) {
    if (hasNonNull(serverPayload, "deleted_at")) return parseZonedTimestamp(serverPayload["deleted_at"]);
    return payloadUpdatedAt(serverPayload);
}

bool isSameWorkScheduleShift(const OutboxEventRecord& event, const Json& serverPayload) {
    if (!serverPayload.is_object()) return false;
    return keyOf(serverPayload, "id") == normalizedKey(event.entity_id) &&
           keyOf(serverPayload, "schedule_source") == "work_schedule" &&
           keyOf(serverPayload, "point_id") == keyOf(event.payload, "point_id") &&
           keyOf(serverPayload, "employee_id") == keyOf(event.payload, "employee_id");
}

std::optional<Json> findWorkScheduleConflict(const OutboxEventRecord& event) {
    const std::string text = trimText(event.server_response.value_or(""));
    if (text.empty()) return std::nullopt;
    const std::optional<Json> answer = tryParseJson(text);
    if (!answer || !answer->is_object()) return std::nullopt;
    if (const Json* reason = findMember(*answer, "reason");
        reason != nullptr && isWorkScheduleConflictReason(*reason)) {
        return *answer;
    }
    const Json* details = findMember(*answer, "conflict_details");
    if (details == nullptr || !details->is_array()) return std::nullopt;
    for (const Json& detail : *details) {
        if (!detail.is_object()) continue;
        const Json* id = findMember(detail, "event_id");
        const Json* reason = findMember(detail, "reason");
        if (id != nullptr && !id->is_null() && jsonTextForm(*id) == event.event_id && reason != nullptr &&
            isWorkScheduleConflictReason(*reason)) {
            return detail;
        }
    }
    return std::nullopt;
}

WorkScheduleConflictOutcome rebaseWorkScheduleConflict(EntityCacheStore& cache, OutboxRepository& repository,
                                                       const OutboxEventRecord& event, const Json& detail) {
    using Outcome = WorkScheduleConflictOutcome;
    const std::string reason = keyOf(detail, "reason");
    if (event.entity_type != "cash_shifts" || keyOf(event.payload, "schedule_source") != "work_schedule" ||
        !isWorkScheduleConflictReason(Json(reason))) {
        return Outcome::unhandled;
    }
    const std::optional<std::int64_t> serverRevision = positiveIntOrNull(findMember(detail, "server_revision"));
    if (!serverRevision || *serverRevision < event.revision) return Outcome::unhandled;
    const Json* serverPayload = findMember(detail, "server_payload");
    if (serverPayload == nullptr || !isSameWorkScheduleShift(event, *serverPayload)) return Outcome::unhandled;
    const std::optional<Instant> localTime = payloadUpdatedAt(event.payload);
    const std::optional<Instant> serverTime = serverStateTime(*serverPayload);
    if (!localTime || !serverTime) return Outcome::unhandled;
    const std::string answerText = detail.dump();

    if (reason == "server_revision_not_advanced" && *localTime > *serverTime) {
        const std::int64_t newRevision = *serverRevision + 1;
        Json rebased = event.payload;
        rebased["id"] = event.entity_id;
        rebased["revision"] = newRevision;
        if (hasNonNull(*serverPayload, "created_at")) rebased["created_at"] = (*serverPayload)["created_at"];
        if (event.operation != "delete") rebased.erase("deleted_at");
        return cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            if (!repository.markSendingSuperseded(db, event, "server_revision_not_advanced: automatically rebased",
                                                  answerText)) {
                return Outcome::unhandled;
            }
            // A later event of the shift goes out instead and carries the newer
            // edit; the cache keeps that edit.
            if (hasLaterEventOfEntity(db, event)) return Outcome::rebased;
            Json cached = rebased;
            cached.erase("_offline_actor_user_id");
            cache.upsertEntityCacheRow(db, localTime->toIso8601(), event.entity_id, event.entity_type, cached,
                                       newRevision, event.operation);
            repository.enqueueOutboxEvent(db, event.entity_id, event.entity_type, generateUuidV4(), rebased,
                                          newRevision, OutboxEnqueueOptions{false, event.operation});
            return Outcome::rebased;
        });
    }

    Json serverState = *serverPayload;
    serverState["id"] = event.entity_id;
    serverState["revision"] = *serverRevision;
    serverState.erase("_offline_actor_user_id");
    const bool deletion = hasNonNull(*serverPayload, "deleted_at");
    return cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        if (!repository.markSendingSuperseded(db, event, reason + ": authoritative state is newer or equal",
                                              answerText)) {
            return Outcome::unhandled;
        }
        cache.upsertEntityCacheRow(db, serverTime->toIso8601(), event.entity_id, event.entity_type, serverState,
                                   *serverRevision, deletion ? "delete" : "upsert");
        return Outcome::serverWins;
    });
}

}  // namespace nurv
