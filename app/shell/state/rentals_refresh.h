#pragma once
// The workspace's "Обновить" of the rental data (rentals, bookings, the
// inventory list and the bike card): one guarded action that takes the
// server's rentals again and reloads the workspace. On the next backend:
// the sync device, the change pull, the users, the reload; on the legacy
// backend: the rental dashboard of the working point and the rentals
// history, then the reload.

#include "cache/legacy/legacy_rental_inventory_cache.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

class AppShellState;

inline constexpr const char* kNoPointForRentalsText = "Нет доступной точки для загрузки проката";

struct RentalsRefreshSteps {
    // --- next backend ---
    std::function<QCoro::Task<void>()> ensureSyncDeviceRegistration;
    // The workspace's pull; the number of changes it accepted.
    std::function<QCoro::Task<int>()> syncThenRefreshCashDrawer;
    // The users from the server; a failure is only logged.
    std::function<QCoro::Task<int>()> refreshServerUsers;
    // --- legacy backend ---
    std::function<QCoro::Task<LegacyRentalBoard>(std::string pointName)> importLegacyRentalDashboard;
    // The number of history rows imported.
    std::function<QCoro::Task<int>()> importLegacyRentals;
};

// Runs as the shell's exclusive busy action: nothing while another guarded
// action runs; a failure's text goes to the status line and the debug log.
QCoro::Task<void> refreshRentalsFromServer(AppShellState* shell, RentalsRefreshSteps steps);

}  // namespace nurv
