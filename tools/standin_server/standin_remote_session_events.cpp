#include "standin_remote_session_events.h"

#include "standin_state.h"

#include <optional>
#include <utility>

namespace nurv::standin {

namespace {

std::string text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Json& remoteSupportPart(StandinState& state) {
    Json& remote = state.section("remote_support");
    for (const char* list : {"sessions", "signals", "audit", "devices"}) {
        if (!remote.contains(list) || !remote[list].is_object()) remote[list] = Json::object();
    }
    for (const char* counter : {"next_sequence", "next_audit_id", "next_command_id"}) {
        if (!remote.contains(counter) || !remote[counter].is_number_integer()) remote[counter] = 1;
    }
    return remote;
}

Json appendRemoteSessionEvent(Json& remote, const Json& session, Json event, Instant now) {
    const std::string sessionId = text(session, "id");
    event["session_id"] = sessionId;
    event["target_device_id"] = text(session, "device_id");
    const std::int64_t id = remote.value("next_audit_id", std::int64_t{1});
    remote["next_audit_id"] = id + 1;
    event["id"] = id;
    if (!event.contains("reason_code")) event["reason_code"] = "";
    if (!event.contains("occurred_at")) event["occurred_at"] = now.toUtc().toIso8601();
    Json& journal = remote["audit"][sessionId];
    if (!journal.is_array()) journal = Json::array();
    journal.push_back(event);
    return event;
}

bool expireRemoteSessionIfDue(Json& remote, Json& session, Instant now) {
    const std::string status = text(session, "status");
    const bool pending = status == "pending";
    if (!pending && status != "active") return false;
    const std::optional<Instant> until =
        Instant::parseIso8601(text(session, pending ? "pending_expires_at" : "active_expires_at"));
    if (!until || now < *until) return false;
    const std::string reason = pending ? "pending_timeout" : "active_timeout";
    session["status"] = "expired";
    session["end_reason"] = reason;
    session["ended_at"] = now.toUtc().toIso8601();
    appendRemoteSessionEvent(remote, session,
                             Json{{"event_type", pending ? "pending_expired" : "active_expired"},
                                  {"actor_type", "system"},
                                  {"reason_code", reason}},
                             now);
    return true;
}

bool expireDueRemoteSessions(Json& remote, Instant now) {
    bool changed = false;
    for (auto& [id, session] : remote["sessions"].items()) {
        if (session.is_object()) changed = expireRemoteSessionIfDue(remote, session, now) || changed;
    }
    return changed;
}

}  // namespace nurv::standin
