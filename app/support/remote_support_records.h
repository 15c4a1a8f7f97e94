#pragma once
// The server's records of remote support: a session with its request, one
// audit event, the session list and a session's detail with a page of its
// audit. All are read leniently (texts trimmed, loose integers, ISO-8601
// times in UTC) as the server sends them to both roles.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The longest active time a session record may name: a day. A longer or
// negative one is held to 0..this with a log line, so that no expiry or
// minute count made of it overflows.
inline constexpr std::int64_t kMaxRemoteSessionTtlSeconds = 24 * 3600;

struct RemoteSupportSession {
    std::string id;
    std::string deviceId;
    std::string controllerUserId;
    std::string controllerName;
    std::string accessMode;    // lower case; "interactive" when empty
    std::string captureScope;  // lower case; "application" when empty
    std::string status;        // lower case
    std::optional<Instant> createdAt;
    std::int64_t activeTtlSeconds = 0;  // 0..kMaxRemoteSessionTtlSeconds
    std::optional<Instant> activeExpiresAt;
    std::optional<Instant> rejectedAt;
    std::optional<Instant> endedAt;
    std::string endReason;
};

RemoteSupportSession parseRemoteSupportSession(const Json& object);
// Access mode "unattended" with capture scope "desktop".
bool isUnattendedDesktopRequest(const RemoteSupportSession& session);

struct RemoteSupportAuditEvent {
    std::int64_t id = 0;
    std::string targetDeviceId;
    std::string actorType;
    std::optional<std::string> actorUserId;
    std::optional<std::string> actorDeviceId;
    std::optional<std::string> actorUserName;
    std::optional<std::string> actorDeviceName;
    std::string eventType;
    std::string reasonCode;
    std::string actionType;
    std::int64_t actionCount = 0;
    std::int64_t durationMs = 0;
    std::optional<std::string> requestId;
    std::optional<Instant> occurredAt;
};

RemoteSupportAuditEvent parseRemoteSupportAuditEvent(const Json& object);

struct RemoteSupportSessionList {
    std::vector<RemoteSupportSession> sessions;
};

struct RemoteSupportSessionDetail {
    RemoteSupportSession session;
    std::vector<RemoteSupportAuditEvent> audit;
    std::optional<std::int64_t> nextBeforeId;
};

// "sessions", or "items" when "sessions" is absent; an element that is not
// an object raises a FormatError.
RemoteSupportSessionList parseRemoteSupportSessionList(const Json& answer);
// FormatError "Remote support detail has no session" without a session.
RemoteSupportSessionDetail parseRemoteSupportSessionDetail(const Json& answer);

// An id percent-encoded as one path segment.
std::string remoteSupportPathSegment(const std::string& id);

// The loose readers of these records.
std::string remoteRecordText(const Json& object, const char* key);
std::optional<std::string> remoteRecordOptionalText(const Json& object, const char* key);
std::int64_t remoteRecordInteger(const Json& object, const char* key);
std::optional<Instant> remoteRecordTime(const Json& object, const char* key);

}  // namespace nurv
