// The stand-in's control centre reads: the point computers as the support
// heartbeats left them, the employee statistics of a period and a page of
// the activity journal. The stand-in keeps no audit of its own, so the
// statistics and the journal answer empty lists in the server's shape.

#include "standin_route_table.h"
#include "standin_state.h"

#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

class ControlCentreReads {
public:
    explicit ControlCentreReads(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/support/devices", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return devices(c); });
        table.add("GET", "/api/activity-audit/employee-stats", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return employeeStats(c); });
        table.add("GET", "/api/activity-audit", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return journalPage(c); });
    }

private:
    static std::optional<ServerResponse> refuse(const RouteCall& call) {
        if (isStandinAdministrator(call)) return std::nullopt;
        return standinProblem(403, "Forbidden", "Центр управления доступен только администраторам.");
    }

    ServerResponse devices(const RouteCall& call) {
        if (auto refused = refuse(call)) return *refused;
        Json list = Json::array();
        const Json& remote = context_.state.section("remote_support");
        if (remote.contains("devices") && remote.at("devices").is_object()) {
            for (const auto& [id, device] : remote.at("devices").items()) {
                Json row = device.contains("last_heartbeat") && device.at("last_heartbeat").is_object()
                               ? device.at("last_heartbeat")
                               : Json::object();
                row["id"] = id;
                if (device.contains("last_seen_at")) row["last_seen_at"] = device.at("last_seen_at");
                list.push_back(std::move(row));
            }
        }
        return ServerResponse::json(200, Json{{"devices", list}});
    }

    ServerResponse employeeStats(const RouteCall& call) {
        if (auto refused = refuse(call)) return *refused;
        const std::string days = standinQueryValue(call.request, "days");
        return ServerResponse::json(200, Json{{"days", days.empty() ? "30" : days}, {"items", Json::array()}});
    }

    ServerResponse journalPage(const RouteCall& call) {
        if (auto refused = refuse(call)) return *refused;
        Json answer{{"items", Json::array()},
                    {"total", 0},
                    {"limit", 50},
                    {"offset", standinQueryValue(call.request, "offset")}};
        if (standinQueryValue(call.request, "include_filters") == "true")
            answer["filters"] = Json{{"points", Json::array()}, {"employees", Json::array()}};
        return ServerResponse::json(200, answer);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addControlCentreReads(StandinRouteTable& table, StandinRouteContext& context) {
    auto routes = std::make_shared<ControlCentreReads>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
