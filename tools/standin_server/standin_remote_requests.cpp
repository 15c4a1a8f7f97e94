// The stand-in's remote support requests on the point computer's side: the
// poll of a device's pending requests and of the session held active for
// it, and the device's decision on a request (accept makes the session
// active for its time-to-live, reject ends it). Sessions are the ones of
// the state's "remote_support" part that the remote support paths keep.

#include "core/base/text.h"
#include "standin_remote_session_events.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <chrono>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr std::int64_t kStandinDefaultTtlSeconds = 1800;

class RemoteRequestRoutes {
public:
    explicit RemoteRequestRoutes(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/sync/remote-support/requests", RouteAccess::device,
                  [this](const RouteCall& c) { return pollRequests(c); });
        table.add("POST", "/api/sync/remote-support/sessions/{}/decision", RouteAccess::device,
                  [this](const RouteCall& c) { return decide(c); });
    }

private:
    Json& sessions() { return remoteSupportPart(context_.state)["sessions"]; }

    Instant now() const { return context_.clock.now().toUtc(); }

    // The user of the call's own bearer token (not the device's owner).
    std::optional<std::string> bearerUserId(const RouteCall& call) const {
        const std::string header = call.request.header("authorization");
        if (!header.starts_with("Bearer ")) return std::nullopt;
        std::optional<std::string> userId =
            context_.state.userOfAccessToken(trimText(header.substr(7)), context_.clock.now());
        if (!userId || !context_.state.accountByUserId(*userId)) return std::nullopt;
        return userId;
    }

    ServerResponse pollRequests(const RouteCall& call) {
        Json pending = Json::array();
        Json active = nullptr;
        const bool changed = expireDueRemoteSessions(remoteSupportPart(context_.state), now());
        for (auto& [id, session] : sessions().items()) {
            if (!session.is_object() || session.value("device_id", std::string()) != call.deviceId) continue;
            const std::string status = session.value("status", std::string());
            if (status == "pending") pending.push_back(session);
            if (status == "active" && active.is_null()) active = session;
        }
        if (changed) context_.state.save();
        return ServerResponse::json(
            200, Json{{"pending_requests", pending}, {"active_session", active}, {"server_time", now().toIso8601()}});
    }

    ServerResponse decide(const RouteCall& call) {
        Json& all = sessions();
        const auto found = all.find(call.captures.at(0));
        if (found == all.end() || !found->is_object() || found->value("device_id", std::string()) != call.deviceId) {
            return standinProblem(404, "Not Found", "Сеанс удалённой поддержки не найден.");
        }
        Json& session = *found;
        const Json body = standinRequestBody(call.request);
        const std::string requestId = body.value("request_id", std::string());
        const std::string decision = body.value("decision", std::string());
        if (requestId.empty() || (decision != "accept" && decision != "reject")) {
            throw std::invalid_argument("Ответ на запрос удалённой поддержки должен нести номер запроса и решение.");
        }
        if (session.value("decision_request_id", std::string()) == requestId) return ServerResponse::json(200, session);
        if (expireRemoteSessionIfDue(remoteSupportPart(context_.state), session, now())) context_.state.save();
        if (session.value("status", std::string()) != "pending") {
            return standinProblem(409, "Conflict", "Запрос удалённой поддержки уже не ожидает решения.");
        }
        Json event{{"actor_type", "device"}, {"actor_device_id", call.deviceId}, {"request_id", requestId}};
        if (decision == "reject") {
            session["status"] = "rejected";
            session["rejected_at"] = now().toIso8601();
            event["event_type"] = "rejected";
        } else {
            // An employee allows an interactive session with their own
            // token; only an unattended request is accepted by the device.
            const std::optional<std::string> employee = bearerUserId(call);
            if (session.value("access_mode", std::string()) != "unattended" && !employee) {
                return standinProblem(401, "Unauthorized", "Сессия недействительна: войдите снова.");
            }
            const std::int64_t ttl = session.value("active_ttl_seconds", kStandinDefaultTtlSeconds);
            session["status"] = "active";
            session["accepted_at"] = now().toIso8601();
            session["active_expires_at"] = (now() + std::chrono::seconds(ttl)).toIso8601();
            if (employee) {
                session["authorized_by_user_id"] = *employee;
                event["actor_user_id"] = *employee;
            }
            event["event_type"] = "accepted";
        }
        // A refused decision leaves its request id free for the repeat.
        session["decision_request_id"] = requestId;
        appendRemoteSessionEvent(remoteSupportPart(context_.state), session, std::move(event), now());
        context_.state.save();
        return ServerResponse::json(200, session);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addRemoteRequestRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto routes = std::make_shared<RemoteRequestRoutes>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
