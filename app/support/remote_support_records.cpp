#include "support/remote_support_records.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace nurv {

namespace {

const Json* memberOf(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::vector<Json> objectElements(const Json& list, const char* what) {
    std::vector<Json> elements;
    for (const Json& element : list) {
        if (!element.is_object()) throw FormatError(std::string("Remote support ") + what + " entry is not an object");
        elements.push_back(element);
    }
    return elements;
}

}  // namespace

std::string remoteSupportPathSegment(const std::string& id) {
    return QByteArray::fromStdString(id).toPercentEncoding().toStdString();
}

std::string remoteRecordText(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value == nullptr ? std::string() : trimText(jsonTextForm(*value));
}

std::optional<std::string> remoteRecordOptionalText(const Json& object, const char* key) {
    std::string text = remoteRecordText(object, key);
    if (text.empty()) return std::nullopt;
    return text;
}

std::int64_t remoteRecordInteger(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    return value == nullptr ? 0 : toIntLenient(*value, 0);
}

std::optional<Instant> remoteRecordTime(const Json& object, const char* key) {
    const std::string text = remoteRecordText(object, key);
    if (text.empty()) return std::nullopt;
    std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}

RemoteSupportSession parseRemoteSupportSession(const Json& object) {
    RemoteSupportSession session;
    session.id = remoteRecordText(object, "id");
    session.deviceId = remoteRecordText(object, "device_id");
    session.controllerUserId = remoteRecordText(object, "controller_user_id");
    session.controllerName = remoteRecordText(object, "controller_name");
    session.accessMode = toLowerText(remoteRecordText(object, "access_mode"));
    if (session.accessMode.empty()) session.accessMode = "interactive";
    session.captureScope = toLowerText(remoteRecordText(object, "capture_scope"));
    if (session.captureScope.empty()) session.captureScope = "application";
    session.status = toLowerText(remoteRecordText(object, "status"));
    session.createdAt = remoteRecordTime(object, "created_at");
    const std::int64_t ttl = remoteRecordInteger(object, "active_ttl_seconds");
    session.activeTtlSeconds = std::clamp<std::int64_t>(ttl, 0, kMaxRemoteSessionTtlSeconds);
    if (session.activeTtlSeconds != ttl)
        qWarning("remote support: session %s active_ttl_seconds %lld held to %lld", session.id.c_str(),
                 static_cast<long long>(ttl), static_cast<long long>(session.activeTtlSeconds));
    session.activeExpiresAt = remoteRecordTime(object, "active_expires_at");
    session.rejectedAt = remoteRecordTime(object, "rejected_at");
    session.endedAt = remoteRecordTime(object, "ended_at");
    session.endReason = remoteRecordText(object, "end_reason");
    return session;
}

bool isUnattendedDesktopRequest(const RemoteSupportSession& session) {
    return session.accessMode == "unattended" && session.captureScope == "desktop";
}

RemoteSupportAuditEvent parseRemoteSupportAuditEvent(const Json& object) {
    RemoteSupportAuditEvent event;
    event.id = remoteRecordInteger(object, "id");
    event.targetDeviceId = remoteRecordText(object, "target_device_id");
    event.actorType = remoteRecordText(object, "actor_type");
    event.actorUserId = remoteRecordOptionalText(object, "actor_user_id");
    event.actorDeviceId = remoteRecordOptionalText(object, "actor_device_id");
    event.actorUserName = remoteRecordOptionalText(object, "actor_user_name");
    event.actorDeviceName = remoteRecordOptionalText(object, "actor_device_name");
    event.eventType = remoteRecordText(object, "event_type");
    event.reasonCode = remoteRecordText(object, "reason_code");
    event.actionType = remoteRecordText(object, "action_type");
    event.actionCount = remoteRecordInteger(object, "action_count");
    event.durationMs = remoteRecordInteger(object, "duration_ms");
    event.requestId = remoteRecordOptionalText(object, "request_id");
    event.occurredAt = remoteRecordTime(object, "occurred_at");
    return event;
}

RemoteSupportSessionList parseRemoteSupportSessionList(const Json& answer) {
    RemoteSupportSessionList list;
    const Json* sessions = memberOf(answer, "sessions");
    if (sessions == nullptr) sessions = memberOf(answer, "items");
    if (sessions == nullptr || !sessions->is_array()) return list;
    for (const Json& element : objectElements(*sessions, "session")) {
        list.sessions.push_back(parseRemoteSupportSession(element));
    }
    return list;
}

RemoteSupportSessionDetail parseRemoteSupportSessionDetail(const Json& answer) {
    const Json* session = memberOf(answer, "session");
    if (session == nullptr || !session->is_object()) throw FormatError("Remote support detail has no session");
    RemoteSupportSessionDetail detail;
    detail.session = parseRemoteSupportSession(*session);
    const Json* audit = memberOf(answer, "audit");
    if (audit != nullptr && audit->is_array()) {
        for (const Json& element : objectElements(*audit, "audit")) {
            detail.audit.push_back(parseRemoteSupportAuditEvent(element));
        }
    }
    const std::int64_t next = remoteRecordInteger(answer, "audit_next_before_id");
    if (next > 0) detail.nextBeforeId = next;
    return detail;
}

}  // namespace nurv
