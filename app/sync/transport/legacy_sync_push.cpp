#include "sync/transport/legacy_sync_push.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/net/api_client.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/work_schedule_conflict.h"
#include "sync/transport/odometer_gate.h"
#include "sync/transport/server_response_text.h"

#include <map>
#include <set>

namespace nurv {

namespace {

std::set<std::string> idSet(const Json& answer, std::string_view key) {
    std::set<std::string> ids;
    const Json* list = findMember(answer, key);
    if (list == nullptr || !list->is_array()) return ids;
    for (const Json& id : *list) {
        std::string text = valueTextForm(id);
        if (!text.empty()) ids.insert(std::move(text));
    }
    return ids;
}

std::map<std::string, Json> entriesById(const Json& answer, std::string_view key) {
    std::map<std::string, Json> entries;
    const Json* list = findMember(answer, key);
    if (list == nullptr || !list->is_array()) return entries;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        const Json* id = findMember(entry, "event_id");
        std::string text = id != nullptr ? trimText(valueTextForm(*id)) : std::string();
        if (text.empty()) continue;
        entries[text] = entry;
    }
    return entries;
}

// The first of the members that is present and not null, as text.
std::optional<std::string> messageOf(const Json& entry) {
    for (const char* key : {"error", "message"}) {
        const Json* value = findMember(entry, key);
        if (value != nullptr && !value->is_null()) return valueTextForm(*value);
    }
    return std::nullopt;
}

bool isFinalError(const Json& entry) {
    const Json* retryable = findMember(entry, "retryable");
    if (retryable != nullptr && retryable->is_boolean()) return !retryable->get<bool>();
    const Json* reason = findMember(entry, "reason");
    const std::string key = reason != nullptr && !reason->is_null() ? normalizedKey(valueTextForm(*reason)) : "";
    return key == "payload_not_canonical_json" || key == "payload_hash_mismatch" || key == "payload_validation_error";
}

}  // namespace

QCoro::Task<Json> postLegacySyncPush(ApiClient& api, std::string deviceId, std::string deviceKey,
                                     std::vector<OutboxSubmission> submissions, int attempts, Duration timeout) {
    co_await requireOdometerSupport(api, submissions, deviceId, deviceKey);
    Json events = Json::array();
    for (const OutboxSubmission& submission : submissions) events.push_back(submission.toJson());
    Json body = Json::object();
    body["device_id"] = deviceId;
    body["events"] = std::move(events);
    ApiRequestOptions options;
    options.body = std::move(body);
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = attempts;
    options.timeout = timeout;
    co_return co_await api.requestApiJson("POST", "/api/sync/push", std::move(options));
}

BatchOutcome parseLegacyPushResponse(EntityCacheStore& cache, OutboxRepository& outbox,
                                     const std::vector<OutboxEventRecord>& claimed, const Json& answer) {
    const std::set<std::string> applied = idSet(answer, "applied");
    const std::set<std::string> duplicates = idSet(answer, "duplicates");
    const std::map<std::string, Json> conflicts = entriesById(answer, "conflict_details");
    const std::map<std::string, Json> errors = entriesById(answer, "errors");
    const std::string answerText = serverResponseText(answer);
    BatchOutcome outcome;
    const auto fail = [&] {
        ++outcome.failed;
        outcome.unresolved = true;
    };
    // One answer's marks share one transaction (the cache writes of a
    // rebased conflict go on the same connection).
    outbox.writeAnswerMarks([&] {
        for (const OutboxEventRecord& event : claimed) {
            if (applied.count(event.event_id) != 0 || duplicates.count(event.event_id) != 0) {
                if (outbox.markSendingApplied(event, answerText)) {
                    ++outcome.applied;
                } else {
                    fail();
                }
            } else if (const auto conflict = conflicts.find(event.event_id); conflict != conflicts.end()) {
                const Json& entry = conflict->second;
                switch (rebaseWorkScheduleConflict(cache, outbox, event, entry)) {
                    case WorkScheduleConflictOutcome::serverWins:
                        break;
                    case WorkScheduleConflictOutcome::rebased:
                        ++outcome.rebased;
                        break;
                    case WorkScheduleConflictOutcome::unhandled: {
                        const Json* reasonValue = findMember(entry, "reason");
                        const std::string reason =
                            reasonValue != nullptr && !reasonValue->is_null() ? valueTextForm(*reasonValue) : "";
                        const std::string message = messageOf(entry).value_or("server rejected event");
                        outbox.markEventPendingReconcile(event, reason.empty() ? message : reason + ": " + message,
                                                         serverResponseText(entry));
                        fail();
                        break;
                    }
                }
            } else if (const auto error = errors.find(event.event_id); error != errors.end()) {
                const Json& entry = error->second;
                const std::string message = messageOf(entry).value_or("server failed to process event");
                if (isFinalError(entry)) {
                    outbox.markEventPendingReconcile(event, message, serverResponseText(entry));
                } else {
                    outbox.releaseOutboxClaimAfterFailure(event, message, "server_retryable",
                                                          {true, serverResponseText(entry)});
                }
                fail();
            } else {
                outbox.releaseOutboxClaimAfterFailure(event, "server response did not contain event result",
                                                      "incomplete_response");
                fail();
            }
        }
    });
    return outcome;
}

}  // namespace nurv
