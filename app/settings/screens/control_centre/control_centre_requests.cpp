/*
 * Asks the server for the centre's data after checking that the request may run. The checks go
 * through the functions in the server bundle, so they reflect the login and backend at the moment
 * of the call. A refused device list comes back empty, while refused statistics and journal
 * requests throw. The bundle and the query are taken by value because a coroutine outlives the
 * call that started it.
 */
#include "settings/screens/control_centre/control_centre_requests.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "settings/control_centre/activity_journal_rules.h"

#include <algorithm>

namespace nurv {

namespace {

// An unset function and a function returning null mean the same to the callers: no client.
ApiClient* apiOf(const ControlCentreServer& server) { return server.api ? server.api() : nullptr; }

}  // namespace

// Unset functions count as a refusal, so a half-filled bundle allows nothing.
bool controlCentreServerAllows(const ControlCentreServer& server, ControlCentreSection section) {
    if (!server.nextBackend || !server.nextBackend() || !server.visibleSections) return false;
    const std::vector<ControlCentreSection> visible = server.visibleSections();
    return std::find(visible.begin(), visible.end(), section) != visible.end();
}

QCoro::Task<std::vector<SupportDevice>> loadShellSupportDevices(ControlCentreServer server) {
    ApiClient* api = apiOf(server);
    // Having no devices page is an ordinary state for the overview, so it gets an empty list and
    // not an error. Errors of the request itself still reach the awaiting caller.
    if (!controlCentreServerAllows(server, ControlCentreSection::devices) || api == nullptr)
        co_return std::vector<SupportDevice>{};
    std::string token = co_await server.accessToken();
    co_return co_await fetchSupportDevices(*api, std::move(token));
}

QCoro::Task<EmployeeControlStatsResult> fetchEmployeeControlStats(ControlCentreServer server, int days) {
    ApiClient* api = apiOf(server);
    // Thrown inside a coroutine, the error arrives where the task is awaited and not at the call.
    if (!controlCentreServerAllows(server, ControlCentreSection::staff) || api == nullptr)
        throw StateError(kNoStaffStatsRightText);
    ApiRequestOptions options;
    options.accessToken = co_await server.accessToken();
    options.query = QueryParameters{{"days", std::to_string(days)}};
    options.attempts = 1;
    options.timeout = std::chrono::seconds(12);
    const Json answer = co_await api->requestApiJson("GET", "/api/activity-audit/employee-stats", std::move(options));
    co_return readEmployeeControlStatsResult(answer);
}

QCoro::Task<Json> fetchActivityJournalAnswerUnchecked(ControlCentreServer server, ActivityJournalQuery query) {
    ApiClient* api = apiOf(server);
    if (!server.nextBackend || !server.nextBackend() || api == nullptr) throw StateError(kJournalNeedsServerText);
    ApiRequestOptions options;
    options.accessToken = co_await server.accessToken();
    options.query =
        activityJournalQuery(query.from, query.to, query.search, query.pointId, query.actorUserId, query.offset);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(12);
    co_return co_await api->requestApiJson("GET", "/api/activity-audit", std::move(options));
}

QCoro::Task<Json> fetchActivityJournalAnswer(ControlCentreServer server, ActivityJournalQuery query) {
    // Checks the page right first and then leaves the backend check, the query and the limits to
    // the unchecked request.
    if (!controlCentreServerAllows(server, ControlCentreSection::activity)) throw StateError(kNoJournalRightText);
    co_return co_await fetchActivityJournalAnswerUnchecked(std::move(server), std::move(query));
}

namespace {

// A coroutine of its own, so that the loader and the query stay alive in its frame until the
// answer is read.
QCoro::Task<ActivityJournalPage> readJournalPageOf(ActivityJournalPageLoader loader, ActivityJournalQuery query) {
    const Json answer = co_await loader(std::move(query));
    co_return readActivityJournalPage(answer);
}

}  // namespace

ActivityJournalPages activityJournalPagesOf(ActivityJournalPageLoader loader) {
    // The loader is copied into each read, so one returned function can serve several reads at the
    // same time.
    return [loader](ActivityJournalQuery query) { return readJournalPageOf(loader, std::move(query)); };
}

}  // namespace nurv
