// The stand-in's control centre reads: the point computers composed from
// their last support heartbeats and access policies, the employee
// statistics of a period and a page of the activity journal. The stand-in
// keeps no audit of its own, so the statistics and the journal answer empty
// lists in the server's shape.

#include "core/base/instant.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <chrono>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// A computer whose last heartbeat (every 30 s) is younger than this is
// listed online.
constexpr std::chrono::seconds kOnlineWindow{90};
// From this remote support protocol on, a computer can share its whole
// desktop.
constexpr std::int64_t kDesktopProtocolVersion = 2;

// One element of the devices list as the server composes it from what a
// point computer reported: the report's own keys, its counters under the
// list's names, its cash and protocol version in the diagnostics, online
// while its heartbeats keep coming, and its whole-desktop policy.
Json supportDeviceRow(const std::string& id, const Json& device, const Instant& now) {
    const Json report = device.contains("last_heartbeat") && device.at("last_heartbeat").is_object()
                            ? device.at("last_heartbeat")
                            : Json::object();
    Json row = Json::object();
    for (const char* key : {"hostname", "platform", "app_version", "os_version", "sync_cursor",
                            "last_successful_sync_at", "last_sync_error", "remote_support_id"}) {
        if (report.contains(key)) row[key] = report.at(key);
    }
    for (const auto& [from, to] :
         {std::pair{"pending_outbox_count", "pending_operations"},
          std::pair{"failed_outbox_count", "failed_operations"}, std::pair{"dead_outbox_count", "dead_operations"},
          std::pair{"current_point_id", "selected_point_id"}}) {
        if (report.contains(from)) row[to] = report.at(from);
    }
    row["id"] = id;
    std::optional<Instant> seen;
    if (device.contains("last_seen_at") && device.at("last_seen_at").is_string()) {
        row["last_seen_at"] = device.at("last_seen_at");
        seen = Instant::parseIso8601(device.at("last_seen_at").get<std::string>());
    }
    row["online"] = seen.has_value() && now.millisSinceEpoch() - seen->millisSinceEpoch() <
                                            std::chrono::milliseconds(kOnlineWindow).count();
    Json diagnostics = Json::object();
    const std::int64_t protocol = report.contains("remote_support_protocol_version") &&
                                          report.at("remote_support_protocol_version").is_number_integer()
                                      ? report.at("remote_support_protocol_version").get<std::int64_t>()
                                      : 0;
    if (protocol > 0) diagnostics["remote_support_protocol_version"] = protocol;
    // A point computer that says it has not opted in takes no unattended session.
    const bool optedOut =
        report.contains("remote_unattended_opted_in") && report.at("remote_unattended_opted_in") == false;
    if (report.contains("remote_unattended_opted_in") && report.at("remote_unattended_opted_in").is_boolean())
        diagnostics["remote_unattended_opted_in"] = report.at("remote_unattended_opted_in");
    if (report.contains("local_cash_amount") && report.at("local_cash_amount").is_number())
        diagnostics["reported_cash"] = Json{{"amount", report.at("local_cash_amount")}};
    row["diagnostics"] = std::move(diagnostics);
    const Json policy = device.contains("remote_access_policy") && device.at("remote_access_policy").is_object()
                            ? device.at("remote_access_policy")
                            : Json::object();
    const bool enabled = policy.value("enabled", false) && policy.value("capture_scope", "") == "desktop";
    row["remote_unattended_enabled"] = enabled;
    row["remote_unattended_ready"] = enabled && protocol >= kDesktopProtocolVersion && !optedOut;
    return row;
}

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
            const Instant now = context_.clock.now();
            for (const auto& [id, device] : remote.at("devices").items()) {
                if (!device.is_object()) continue;
                Json row = supportDeviceRow(id, device, now);
                // The point a computer reports is listed by its name.
                if (row.contains("selected_point_id") && row.at("selected_point_id").is_string()) {
                    const std::optional<StoredEntity> point =
                        liveEntity(context_.state, "rental_points", row.at("selected_point_id").get<std::string>());
                    if (point) row["point_name"] = operationText(point->payload, "name");
                }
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
