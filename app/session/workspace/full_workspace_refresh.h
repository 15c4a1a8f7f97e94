#pragma once
// The full workspace refresh of the next backend: one pass that reloads every
// list the workspace shows from the entity cache, after the account
// authority, the point scope and the selected point are re-established. The
// shell's full refresh runner starts the passes one at a time; what only the
// shell holds (its search text, editors, cash screen, journal) comes in
// through FullRefreshShell.

#include "cache/lists/report_cache_refresh.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "core/enums/enums_navigation.h"
#include "session/scope/point_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class EventLoopTurns;
class MainDatabase;
class UsersRepository;

using WorkspacePointScope = PointScopeState<RentalPoint, EmployeeRecord>;

// The stored workspace point key that stands for all points.
inline constexpr const char* kAllPointsKey = "*";
inline constexpr const char* kUsersLazyRefreshSkipped = "next users lazy refresh skipped: ";

// The shell's counters of the passes; values are replaced, never edited.
struct FullRefreshState {
    std::int64_t passCounter = 0;
    // Raised before the cash data is read; the cash results apply only while
    // it is unchanged.
    std::int64_t cashDataGeneration = 0;
    bool rentalTimelineEnded = false;
    bool repairTimelineEnded = false;
};

class FullRefreshShell : public virtual ReportCacheShell {
public:
    virtual bool isSignedIn() = 0;
    virtual std::int64_t loginGeneration() = 0;
    virtual QCoro::Task<void> refreshAccountAuthority() = 0;
    // The category lists of the global settings into the shell and the
    // process-wide category lists.
    virtual void loadGlobalSettingsCategories() = 0;
    virtual FullRefreshState& fullRefreshState() = 0;
    // The shell's point scope inputs; the pass replaces its points,
    // employees and selected point.
    virtual WorkspacePointScope& pointScope() = 0;
    virtual QCoro::Task<void> refreshScopedUserAccess() = 0;
    // The user preference "workspace.point.external_id".
    virtual std::string storedWorkspacePointKey() = 0;
    // All cached clients; the shell filters them by its search text and
    // updates the client count.
    virtual void setClients(std::vector<ClientRecord> clients) = 0;
    virtual AppSection selectedSection() = 0;
    // The bike and spare part editors' points follow their records.
    virtual void updateEditorPoints() = 0;
    virtual QCoro::Task<void> reloadDashboardTasks(std::optional<RentalPoint> point) = 0;
    // Reads today's cash data of the point (and of all points when asked)
    // and the bundle of the period filter; the returned step applies them.
    virtual QCoro::Task<std::function<void()>> loadCashData(std::optional<RentalPoint> point, bool allPointsToo,
                                                            std::optional<std::int64_t> administratorEmployeeId) = 0;
    virtual void setUsers(std::vector<UserRecord> users) = 0;
    // The recent outbox events of the operations journal.
    virtual void reloadOutboxJournal() = 0;
    // Pending outbox events plus pending client photos.
    virtual std::int64_t countPendingDeliveries() = 0;
    virtual void setDeliveryCounts(std::int64_t pending, std::int64_t deadLetter) = 0;
    // The selected client (by id, else phone) and user follow their new
    // copies; the selected spare part and the pending selections are cleared.
    virtual void followSelections() = 0;
};

struct FullRefreshServices {
    const EntityCacheListReader& reader;
    UsersRepository& users;
    MainDatabase& database;  // the selected point store and the outbox
    const Clock& clock;
    // The pauses between the pass's long steps; none: the pass runs in one go.
    EventLoopTurns* turns = nullptr;
};

// The point the workspace works at after a pass, none for all points: the
// stored key, the employee's own point or the device's point when in scope,
// else the only scope point, else the stored selection, else the first
// point of the scope. `loadStoredSelection` is read only when needed.
std::optional<RentalPoint> chooseWorkspacePoint(const WorkspacePointScope& scope, const std::string& storedKey,
                                                const std::function<std::optional<RentalPoint>()>& loadStoredSelection);

// One full pass; nothing for a partner. A failure of a step (other than the
// lazy users fetch) ends the pass and is passed on.
QCoro::Task<void> refreshWorkspaceFully(FullRefreshShell& shell, FullRefreshServices services);

// Outbox events in the status "DeadLetter".
std::int64_t countDeadLetterOutboxEvents(MainDatabase& database);

}  // namespace nurv
