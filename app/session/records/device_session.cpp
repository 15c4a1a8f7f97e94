#include "session/records/device_session.h"

#include "core/base/text.h"
#include "core/json/canonical_json.h"

namespace nurv {

namespace {

std::string textOf(const Json& object, std::string_view key) { return memberText(object, key).value_or(""); }

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool isUsableDeviceSession(const DeviceSession& session) {
    return !isBlank(session.deviceId) && !isBlank(session.deviceKey) && !isBlank(session.pointId);
}

bool deviceSessionOwnedBy(const DeviceSession& session, const SessionUser& user) {
    const std::string owner = trimText(session.ownerUserId);
    return !owner.empty() && owner == trimText(user.id);
}

Json deviceSessionToJson(const DeviceSession& session) {
    Json json{{"device_id", session.deviceId},
              {"device_key", session.deviceKey},
              {"point_id", session.pointId},
              {"scope_all", session.scopeAll},
              {"saved_at", session.savedAt.toUtc().toIso8601()},
              {"owner_user_id", session.ownerUserId}};
    const std::string installationId = trimText(session.installationId);
    if (!installationId.empty()) json["installation_id"] = installationId;
    return json;
}

DeviceSession readDeviceSession(const Json& value) {
    DeviceSession session;
    session.deviceId = textOf(value, "device_id");
    session.deviceKey = textOf(value, "device_key");
    session.pointId = textOf(value, "point_id");
    const Json* scopeAll = findMember(value, "scope_all");
    session.scopeAll = scopeAll != nullptr && scopeAll->is_boolean() && scopeAll->get<bool>();
    session.savedAt = Instant::fromMicrosSinceEpoch(0, true);
    if (std::optional<std::string> savedAt = memberText(value, "saved_at")) {
        if (std::optional<Instant> parsed = Instant::parseIso8601(*savedAt)) session.savedAt = parsed->toUtc();
    }
    session.ownerUserId = textOf(value, "owner_user_id");
    session.installationId = textOf(value, "installation_id");
    return session;
}

std::string deviceSessionFingerprint(const DeviceSession& session) {
    return writeCompactJson(Json::array({session.deviceId, session.deviceKey, session.ownerUserId,
                                         session.installationId, session.pointId, session.scopeAll}));
}

std::optional<std::string> normalizeInstallationId(std::string_view text) {
    std::string id = toLowerText(trimText(text));
    if (id.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isLowerHex(id[i])) return std::nullopt;
    }
    if (id[14] != '4') return std::nullopt;
    if (id[19] != '8' && id[19] != '9' && id[19] != 'a' && id[19] != 'b') return std::nullopt;
    return id;
}

}  // namespace nurv
