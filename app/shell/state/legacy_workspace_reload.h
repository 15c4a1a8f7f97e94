#pragma once
// The legacy backend's workspace reload: the point selection checked against
// the user's scope, then every list of the working point read from the local
// caches into the shell, in a fixed order. Each list is stored as soon as it
// is read, so a failing read leaves the lists before it fresh and the ones
// after it as they were; the failure reaches the caller.

#include <QCoroTask>

#include <functional>

namespace nurv {

class AppShellServices;
class AppShellState;
class LegacyBookingsCache;
class LegacyCashCache;
class LegacyClientsCache;
class LegacyPartsCache;
class LegacyRentalInventoryCache;
class LegacyServicesCache;
class LegacyStaffCache;
class MainDatabase;
class RepairCacheRepository;
class WorkspaceListsShell;

// The readers the reload uses and what other subsystems add to it; an empty
// hook leaves its part as it is.
struct LegacyWorkspaceReaders {
    MainDatabase* database = nullptr;
    LegacyStaffCache* staff = nullptr;
    LegacyClientsCache* clients = nullptr;
    LegacyBookingsCache* bookings = nullptr;
    LegacyRentalInventoryCache* rentals = nullptr;
    RepairCacheRepository* repairs = nullptr;
    LegacyPartsCache* parts = nullptr;
    LegacyServicesCache* services = nullptr;
    LegacyCashCache* cash = nullptr;
    // The two report drawers; a failure is logged and the old report stays.
    std::function<QCoro::Task<void>()> refreshCurrentReportDrawer;
    std::function<QCoro::Task<void>()> refreshHomeReportDrawer;
    // The cash screen's report period, selected rows and dialog flags back to
    // their defaults.
    std::function<void()> resetCashView;
    // The workshop filter lists back to the full repair and part lists.
    std::function<void()> resetWorkshopFilters;
    // Closes the active shifts of past days; the number closed.
    std::function<QCoro::Task<int>()> closeStaleShifts;
};

// The readers of the service set's legacy caches, without hooks.
LegacyWorkspaceReaders legacyWorkspaceReadersOf(AppShellServices& services);

inline constexpr int kLegacyOutboxListLimit = 200;

// `lists` is the shell's side of its workspace lists (the selections are
// found again in them). With `staleShiftPass`, shifts closed as stale cause
// one more read of the cash lists and shifts.
QCoro::Task<void> reloadLegacyWorkspace(AppShellState& shell, WorkspaceListsShell& lists,
                                        LegacyWorkspaceReaders readers, bool staleShiftPass);

}  // namespace nurv
