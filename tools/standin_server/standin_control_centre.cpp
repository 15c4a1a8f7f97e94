// The stand-in's control centre reads: the point computers composed from
// their last support heartbeats and access policies, the employee
// statistics of a period and a page of the activity journal, both read from
// the stand-in's own audit of the operations it carried out.

#include "core/base/instant.h"
#include "standin_activity_audit.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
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
                // The user signed in at the computer and the one who
                // registered it, by the names staff know them by.
                const Json report = device.value("last_heartbeat", Json::object());
                if (report.is_object() && report.contains("current_user_id") &&
                    report.at("current_user_id").is_string()) {
                    if (const auto user =
                            context_.state.accountByUserId(report.at("current_user_id").get<std::string>()))
                        row["current_user_name"] = standinAccountName(*user);
                }
                if (const auto owner = context_.state.accountByUserId(context_.state.deviceUserId(id)))
                    row["owner_name"] = standinAccountName(*owner);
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

    // A period of 1 to 90 days, 30 unless asked.
    ServerResponse employeeStats(const RouteCall& call) {
        if (auto refused = refuse(call)) return *refused;
        const std::string asked = standinQueryValue(call.request, "days");
        const std::optional<std::int64_t> days = asked.empty() ? std::optional<std::int64_t>(30) : parseCount(asked);
        if (!days || *days < 1 || *days > 90)
            return standinProblem(400, "Bad Request", "Период статистики — от 1 до 90 дней.");
        return ServerResponse::json(
            200, standinEmployeeControlStats(context_.state, static_cast<int>(*days), context_.clock.now()));
    }

    // A page of at most 200 entries, 50 unless asked.
    ServerResponse journalPage(const RouteCall& call) {
        if (auto refused = refuse(call)) return *refused;
        ActivityJournalQuery query;
        query.from = standinQueryValue(call.request, "from_date");
        query.to = standinQueryValue(call.request, "to_date");
        query.search = standinQueryValue(call.request, "search");
        query.pointId = standinQueryValue(call.request, "point_id");
        query.actorUserId = standinQueryValue(call.request, "actor_user_id");
        query.includeFilters = standinQueryValue(call.request, "include_filters") == "true";
        const std::string limit = standinQueryValue(call.request, "limit");
        const std::string offset = standinQueryValue(call.request, "offset");
        const std::optional<std::int64_t> pageSize =
            limit.empty() ? std::optional<std::int64_t>(50) : parseCount(limit);
        const std::optional<std::int64_t> skipped =
            offset.empty() ? std::optional<std::int64_t>(0) : parseCount(offset);
        if (!pageSize || *pageSize < 1 || *pageSize > 200 || !skipped || *skipped < 0 || *skipped > 1000000)
            return standinProblem(400, "Bad Request", "Страница журнала задана неверно: обновите журнал.");
        query.limit = static_cast<std::size_t>(*pageSize);
        query.offset = static_cast<std::size_t>(*skipped);
        return ServerResponse::json(200, standinActivityJournalPage(context_.state, query));
    }

    // A whole decimal count of at most nine digits; none otherwise.
    static std::optional<std::int64_t> parseCount(const std::string& text) {
        if (text.empty() || text.size() > 9 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoll(text);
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
