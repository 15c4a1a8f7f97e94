// The stand-in's creation of a remote support session by a
// super-administrator: a pending session for the device (interactive on the
// application window, or unattended on the whole desktop when the device's
// access policy allows it), its active time-to-live kept for the device's
// decision, and a repeated request id answered with the session it made.
// Sessions are the ones of the state's "remote_support" part that the
// remote support paths and the point computer's poll keep.

#include "core/crypto/identifiers.h"
#include "standin_remote_session_events.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr std::int64_t kDefaultActiveTtlSeconds = 1800;
constexpr std::int64_t kMinActiveTtlSeconds = 60;
constexpr std::int64_t kMaxActiveTtlSeconds = 4 * 3600;
constexpr auto kPendingLifetime = std::chrono::minutes(2);

class RemoteSessionCreationRoutes {
public:
    explicit RemoteSessionCreationRoutes(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("POST", "/api/support/devices/{}/remote-sessions", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return createSession(c); });
    }

private:
    Json& part() { return remoteSupportPart(context_.state); }

    Instant now() const { return context_.clock.now().toUtc(); }

    bool unattendedAllowed(const std::string& deviceId) {
        const Json& devices = part()["devices"];
        const auto device = devices.find(deviceId);
        if (device == devices.end() || !device->is_object()) return false;
        const Json policy = device->value("remote_access_policy", Json::object());
        return policy.is_object() && policy.value("enabled", false) == true;
    }

    // A pending or active session of the device whose time has not run out
    // (one whose time has run out is expired first).
    bool deviceBusy(const std::string& deviceId) {
        if (expireDueRemoteSessions(part(), now())) context_.state.save();
        for (const auto& [id, session] : part()["sessions"].items()) {
            if (!session.is_object() || session.value("device_id", std::string()) != deviceId) continue;
            const std::string status = session.value("status", std::string());
            if (status == "pending" || status == "active") return true;
        }
        return false;
    }

    ServerResponse createSession(const RouteCall& call) {
        if (standinCallerRole(call) != "super_admin")
            return standinProblem(403, "Forbidden", "Удалённая поддержка доступна только суперадминистратору.");
        const std::string deviceId = call.captures.at(0);
        const Json body = standinRequestBody(call.request);
        const std::string requestId = body.value("request_id", std::string());
        if (requestId.empty()) throw std::invalid_argument("Запрос сеанса должен нести номер запроса.");
        std::int64_t ttl = kDefaultActiveTtlSeconds;
        if (body.contains("active_ttl_seconds")) {
            if (!body.at("active_ttl_seconds").is_number_integer())
                throw std::invalid_argument("Срок сеанса задаётся целым числом секунд.");
            ttl = std::clamp(body.at("active_ttl_seconds").get<std::int64_t>(), kMinActiveTtlSeconds,
                             kMaxActiveTtlSeconds);
        }
        Json& sessions = part()["sessions"];
        for (const auto& [id, session] : sessions.items()) {
            if (session.is_object() && session.value("device_id", std::string()) == deviceId &&
                session.value("request_id", std::string()) == requestId)
                return ServerResponse::json(200, session);
        }
        if (deviceBusy(deviceId))
            return standinProblem(409, "Conflict", "На этом устройстве уже идёт сеанс удалённой поддержки.");

        const bool unattended = unattendedAllowed(deviceId);
        const std::string userId =
            call.account.is_object() ? call.account.value("user", Json::object()).value("id", std::string()) : "";
        const std::string id = generateUuidV4();
        Json session{{"id", id},
                     {"device_id", deviceId},
                     {"controller_user_id", userId},
                     {"controller_name", standinAccountName(call.account)},
                     {"access_mode", unattended ? "unattended" : "interactive"},
                     {"capture_scope", unattended ? "desktop" : "application"},
                     {"status", "pending"},
                     {"request_id", requestId},
                     {"created_at", now().toIso8601()},
                     {"pending_expires_at", (now() + kPendingLifetime).toIso8601()},
                     {"active_ttl_seconds", ttl}};
        sessions[id] = session;
        appendRemoteSessionEvent(part(), session,
                                 Json{{"event_type", "requested"},
                                      {"actor_type", "controller"},
                                      {"actor_user_id", userId},
                                      {"actor_user_name", standinAccountName(call.account)},
                                      {"request_id", requestId}},
                                 now());
        context_.state.save();
        return ServerResponse::json(200, session);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addRemoteSessionCreationRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto routes = std::make_shared<RemoteSessionCreationRoutes>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
