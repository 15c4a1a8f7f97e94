#pragma once
// The control centre's server requests with their right checks: the point
// computers, the employee statistics of a period and a page of the activity
// journal. Each runs only on the next backend and only when the signed-in
// login may open the page it serves.

#include "core/base/json.h"
#include "navigation/sections/workspace_sections.h"
#include "settings/control_centre/control_centre_records.h"
#include "shell/screens/operations_journal_dialog.h"
#include "support/devices/support_devices.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

inline constexpr const char* kNoStaffStatsRightText = "Нет права на статистику сотрудников";
inline constexpr const char* kNoJournalRightText = "Нет права на журнал центра управления";

struct ControlCentreServer {
    std::function<ApiClient*()> api;  // none while the shell has no server client
    std::function<QCoro::Task<std::string>()> accessToken;
    std::function<bool()> nextBackend;
    // visibleControlCentreSections of the signed-in login (none signed in:
    // no section).
    std::function<std::vector<ControlCentreSection>()> visibleSections;
};

bool controlCentreServerAllows(const ControlCentreServer& server, ControlCentreSection section);

// An empty list without the devices page or off the next backend.
QCoro::Task<std::vector<SupportDevice>> loadShellSupportDevices(ControlCentreServer server);
// GET /api/activity-audit/employee-stats?days=…, 12 s, one attempt; a
// StateError without the staff page.
QCoro::Task<EmployeeControlStatsResult> fetchEmployeeControlStats(ControlCentreServer server, int days);
// GET /api/activity-audit with the page's query, 12 s, one attempt: the
// answer as sent; a StateError without the activity page.
QCoro::Task<Json> fetchActivityJournalAnswer(ControlCentreServer server, ActivityJournalQuery query);
// The same without the page check (the work desk and the title bar's
// journal): only the next backend is required.
QCoro::Task<Json> fetchActivityJournalAnswerUnchecked(ControlCentreServer server, ActivityJournalQuery query);

// The journal loader read into pages.
using ActivityJournalPages = std::function<QCoro::Task<ActivityJournalPage>(ActivityJournalQuery query)>;
ActivityJournalPages activityJournalPagesOf(ActivityJournalPageLoader loader);

}  // namespace nurv
