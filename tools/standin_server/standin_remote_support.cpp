// The stand-in's remote support paths: the signals that the two sides of a
// session exchange (numbered per session, each side reads the other's),
// the end of a session, the audit batches of the point computer, and the
// super-administrator's session list, session detail with its audit pages,
// device policy, device commands and diagnostics commands. Sessions live in
// the state's "remote_support" part.

#include "core/base/text.h"
#include "standin_remote_session_events.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr std::size_t kStandinAuditPage = 100;

class RemoteSupportRoutes {
public:
    explicit RemoteSupportRoutes(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        for (const bool device : {true, false}) {
            const std::string base =
                device ? "/api/sync/remote-support/sessions/{}" : "/api/support/remote-sessions/{}";
            const RouteAccess access = device ? RouteAccess::device : RouteAccess::signedIn;
            const std::string sender = device ? "device" : "controller";
            table.add("GET", base + "/signals", access,
                      [this, sender](const RouteCall& c) { return readSignals(c, sender); });
            table.add("POST", base + "/signals", access,
                      [this, sender](const RouteCall& c) { return postSignal(c, sender); });
            table.add("POST", base + "/end", access,
                      [this, sender](const RouteCall& c) { return endSession(c, sender); });
            table.add("GET", base + "/ice-config", access,
                      [this, sender](const RouteCall& c) { return iceConfig(c, sender); });
        }
        table.add("POST", "/api/sync/remote-support/sessions/{}/actions", RouteAccess::device,
                  [this](const RouteCall& c) { return postAction(c); });
        table.add("GET", "/api/support/remote-sessions", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return listSessions(c); });
        table.add("GET", "/api/support/remote-sessions/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return sessionDetail(c); });
        table.add("PUT", "/api/support/devices/{}/remote-access-policy", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return putPolicy(c); });
        table.add("GET", "/api/support/devices/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return deviceDetail(c); });
        table.add("POST", "/api/support/devices/{}/commands", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return postCommand(c); });
        table.add("POST", "/api/sync/support-heartbeat", RouteAccess::device,
                  [this](const RouteCall& c) { return heartbeat(c); });
        table.add("POST", "/api/sync/support-commands/{}/result", RouteAccess::device,
                  [this](const RouteCall& c) { return commandResult(c); });
    }

private:
    // Every member exists from the first call on, so that no later insertion
    // into the part moves the members that handlers hold references to.
    Json& part() { return remoteSupportPart(context_.state); }

    Json& partList(const char* key) { return part()[key]; }

    static std::optional<ServerResponse> refuseController(const RouteCall& call) {
        if (standinCallerRole(call) == "super_admin") return std::nullopt;
        return standinProblem(403, "Forbidden", "Удалённая поддержка доступна только суперадминистратору.");
    }

    // The session of the path, or a 404 (also for a device that is not the
    // session's target).
    Json* sessionOf(const RouteCall& call, bool deviceSide) {
        Json& sessions = partList("sessions");
        const auto found = sessions.find(call.captures.at(0));
        if (found == sessions.end() || !found->is_object()) return nullptr;
        if (deviceSide && found->value("device_id", std::string()) != call.deviceId) return nullptr;
        if (expireRemoteSessionIfDue(part(), *found, context_.clock.now())) context_.state.save();
        return &*found;
    }

    static ServerResponse unknownSession() {
        return standinProblem(404, "Not Found", "Сеанс удалённой поддержки не найден.");
    }

    std::string now() const { return context_.clock.now().toUtc().toIso8601(); }

    // The controller side is for super-administrators only.
    std::optional<ServerResponse> refuseSide(const RouteCall& call, const std::string& side) {
        if (side == "device") return std::nullopt;
        return refuseController(call);
    }

    // The stand-in runs on loopback: one STUN address there; the two sides
    // connect over their host candidates.
    ServerResponse iceConfig(const RouteCall& call, const std::string& reader) {
        if (auto refused = refuseSide(call, reader)) return *refused;
        if (sessionOf(call, reader == "device") == nullptr) return unknownSession();
        const Json servers = Json::array({Json{{"urls", Json::array({"stun:127.0.0.1:3478"})}}});
        const std::string expires = (context_.clock.now() + std::chrono::minutes(30)).toUtc().toIso8601();
        return ServerResponse::json(200, Json{{"ice_servers", servers}, {"expires_at", expires}});
    }

    ServerResponse readSignals(const RouteCall& call, const std::string& reader) {
        if (auto refused = refuseSide(call, reader)) return *refused;
        Json* session = sessionOf(call, reader == "device");
        if (session == nullptr) return unknownSession();
        const std::int64_t after = std::atoll(standinQueryValue(call.request, "after_sequence").c_str());
        Json rows = Json::array();
        const Json& stored = partList("signals")[call.captures[0]];
        if (stored.is_array()) {
            for (const Json& row : stored) {
                if (row.value("sender_type", std::string()) == reader) continue;
                if (row.value("sequence", std::int64_t{0}) <= after || rows.size() >= 100) continue;
                rows.push_back(row);
            }
        }
        return ServerResponse::json(
            200, Json{{"session", *session}, {"signals", rows}, {"next_sequence", part().value("next_sequence", 1)}});
    }

    ServerResponse postSignal(const RouteCall& call, const std::string& sender) {
        if (auto refused = refuseSide(call, sender)) return *refused;
        Json* session = sessionOf(call, sender == "device");
        if (session == nullptr) return unknownSession();
        Json body = standinRequestBody(call.request);
        const std::string type = body.value("signal_type", std::string());
        const std::string requestId = body.value("request_id", std::string());
        if (type.empty() || requestId.empty())
            throw std::invalid_argument("Сигнал сеанса должен нести свой вид и номер запроса.");
        Json& stored = partList("signals")[call.captures[0]];
        if (!stored.is_array()) stored = Json::array();
        for (const Json& row : stored) {
            if (row.value("request_id", std::string()) == requestId) return ServerResponse::json(200, row);
        }
        Json payload = Json::object();
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() != "signal_type" && it.key() != "request_id") payload[it.key()] = it.value();
        }
        const std::int64_t sequence = part().value("next_sequence", std::int64_t{1});
        part()["next_sequence"] = sequence + 1;
        Json row{
            {"sequence", sequence}, {"session_id", call.captures[0]}, {"sender_type", sender}, {"signal_type", type},
            {"payload", payload},   {"request_id", requestId},        {"created_at", now()}};
        stored.push_back(row);
        if (type == "hangup") finish(call, *session, sender, payload.value("reason", std::string("user_finished")));
        context_.state.save();
        return ServerResponse::json(200, row);
    }

    // The end of a session, journalled with the side that ended it.
    void finish(const RouteCall& call, Json& session, const std::string& side, const std::string& reason) {
        const std::string status = session.value("status", std::string());
        if (status == "ended" || status == "expired" || status == "rejected") return;
        session["status"] = "ended";
        session["end_reason"] = reason;
        session["ended_at"] = now();
        Json event{{"event_type", "ended"}, {"reason_code", reason}};
        if (side == "device") {
            event["actor_type"] = "device";
            event["actor_device_id"] = call.deviceId;
        } else {
            event["actor_type"] = "controller";
            const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
            if (user.is_object()) event["actor_user_id"] = user.value("id", std::string());
            event["actor_user_name"] = standinAccountName(call.account);
        }
        appendRemoteSessionEvent(part(), session, std::move(event), context_.clock.now());
    }

    ServerResponse endSession(const RouteCall& call, const std::string& side) {
        if (auto refused = refuseSide(call, side)) return *refused;
        Json* session = sessionOf(call, side == "device");
        if (session == nullptr) return unknownSession();
        const Json body = standinRequestBody(call.request);
        finish(call, *session, side, body.value("reason", std::string("user_finished")));
        context_.state.save();
        return ServerResponse::json(200, *session);
    }

    ServerResponse postAction(const RouteCall& call) {
        Json* session = sessionOf(call, true);
        if (session == nullptr) return unknownSession();
        const Json body = standinRequestBody(call.request);
        const std::string requestId = body.value("request_id", std::string());
        if (requestId.empty() || !body.contains("count"))
            throw std::invalid_argument("Пакет действий должен нести номер запроса и число действий.");
        Json& audit = partList("audit")[call.captures[0]];
        if (!audit.is_array()) audit = Json::array();
        for (const Json& event : audit) {
            if (event.value("request_id", std::string()) == requestId) return ServerResponse::json(200, event);
        }
        const Json event = appendRemoteSessionEvent(part(), *session,
                                                    Json{{"actor_type", "device"},
                                                         {"actor_device_id", call.deviceId},
                                                         {"event_type", "control_action"},
                                                         {"action_type", body.value("action_type", std::string())},
                                                         {"action_count", body.at("count")},
                                                         {"duration_ms", body.value("duration_ms", 0)},
                                                         {"batch_sequence", body.value("batch_sequence", 0)},
                                                         {"request_id", requestId},
                                                         {"occurred_at", body.value("occurred_at", now())}},
                                                    context_.clock.now());
        context_.state.save();
        return ServerResponse::json(200, event);
    }

    ServerResponse listSessions(const RouteCall& call) {
        if (auto refused = refuseController(call)) return *refused;
        if (expireDueRemoteSessions(part(), context_.clock.now())) context_.state.save();
        Json sessions = Json::array();
        for (const Json& session : partList("sessions")) sessions.push_back(session);
        std::reverse(sessions.begin(), sessions.end());
        if (sessions.size() > 100) sessions.erase(sessions.begin() + 100, sessions.end());
        return ServerResponse::json(200, Json{{"sessions", sessions}});
    }

    ServerResponse sessionDetail(const RouteCall& call) {
        if (auto refused = refuseController(call)) return *refused;
        Json* session = sessionOf(call, false);
        if (session == nullptr) return unknownSession();
        const std::string before = standinQueryValue(call.request, "audit_before_id");
        const std::int64_t beforeId = before.empty() ? 0 : std::atoll(before.c_str());
        Json page = Json::array();
        const Json& audit = partList("audit")[call.captures[0]];
        std::optional<std::int64_t> next;
        if (audit.is_array()) {
            for (auto it = audit.rbegin(); it != audit.rend(); ++it) {
                const std::int64_t id = it->value("id", std::int64_t{0});
                if (beforeId > 0 && id >= beforeId) continue;
                if (page.size() == kStandinAuditPage) {
                    next = page.back().value("id", std::int64_t{0});
                    break;
                }
                page.push_back(*it);
            }
        }
        return ServerResponse::json(
            200,
            Json{{"session", *session}, {"audit", page}, {"audit_next_before_id", next ? Json(*next) : Json(nullptr)}});
    }

    Json& deviceOf(const std::string& id) {
        Json& device = partList("devices")[id];
        if (!device.is_object()) device = Json{{"id", id}, {"commands", Json::array()}};
        return device;
    }

    ServerResponse putPolicy(const RouteCall& call) {
        if (auto refused = refuseController(call)) return *refused;
        const Json body = standinRequestBody(call.request);
        if (!body.contains("enabled") || !body.at("enabled").is_boolean()) {
            throw std::invalid_argument("Не указано, разрешён ли доступ без подтверждения.");
        }
        deviceOf(call.captures[0])["remote_access_policy"] =
            Json{{"enabled", body.at("enabled")}, {"capture_scope", body.value("capture_scope", "desktop")}};
        context_.state.save();
        return ServerResponse::json(200, deviceOf(call.captures[0]));
    }

    ServerResponse deviceDetail(const RouteCall& call) {
        if (auto refused = refuseController(call)) return *refused;
        return ServerResponse::json(200, deviceOf(call.captures[0]));
    }

    ServerResponse postCommand(const RouteCall& call) {
        if (auto refused = refuseController(call)) return *refused;
        const Json body = standinRequestBody(call.request);
        const std::string command = body.value("command", std::string());
        const std::string requestId = body.value("request_id", std::string());
        if (command.empty() || requestId.empty())
            throw std::invalid_argument("Команда устройству должна нести своё название и номер запроса.");
        Json& commands = deviceOf(call.captures[0])["commands"];
        for (const Json& entry : commands) {
            if (entry.value("request_id", std::string()) == requestId) return ServerResponse::json(200, entry);
        }
        const std::int64_t id = part().value("next_command_id", std::int64_t{1});
        part()["next_command_id"] = id + 1;
        Json entry{
            {"id", id}, {"command", command}, {"request_id", requestId}, {"status", "pending"}, {"created_at", now()}};
        commands.push_back(entry);
        context_.state.save();
        return ServerResponse::json(200, entry);
    }

    // The device's report is kept as its last heartbeat; the answer lists
    // its commands still waiting for a result, ids as texts.
    ServerResponse heartbeat(const RouteCall& call) {
        Json& device = deviceOf(call.deviceId);
        device["last_heartbeat"] = standinRequestBody(call.request);
        device["last_seen_at"] = now();
        Json waiting = Json::array();
        for (const Json& entry : device["commands"]) {
            if (entry.value("status", std::string()) != "pending") continue;
            waiting.push_back(
                Json{{"id", entry.at("id").is_string() ? entry.at("id").get<std::string>() : entry.at("id").dump()},
                     {"command", entry.value("command", std::string())}});
        }
        context_.state.save();
        return ServerResponse::json(200, Json{{"commands", waiting}});
    }

    ServerResponse commandResult(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        for (Json& entry : deviceOf(call.deviceId)["commands"]) {
            const std::string id =
                entry.at("id").is_string() ? entry.at("id").get<std::string>() : entry.at("id").dump();
            if (id != call.captures.at(0)) continue;
            const bool success = body.value("success", false);
            entry["status"] = success ? "succeeded" : "failed";
            entry["result"] = body.contains("result") ? body.at("result") : Json::object();
            if (body.contains("error")) entry["error"] = body.at("error");
            entry["completed_at"] = now();
            context_.state.save();
            return ServerResponse::json(200, Json{{"ok", true}});
        }
        return standinProblem(404, "Not Found", "Команда не найдена.");
    }

    StandinRouteContext& context_;
};

}  // namespace

void addRemoteSupportRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto routes = std::make_shared<RemoteSupportRoutes>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
