#pragma once
// The user's "load the data" action: on the legacy backend every table is
// imported from the server into the local caches, one after another, each
// failure counted and listed without stopping the others, then the
// workspace is reloaded and the counts are posted; on the next backend the
// server bootstrap runs.

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nurv {

class AppShellState;
class WorkspaceBootstrapServices;

inline constexpr const char* kMissingApiKeyNotice = "API-ключ не найден: загрузка БД невозможна";

// One import with its label ("точки", "клиенты", ...); it gives the number
// of imported rows.
struct LegacyImportStep {
    std::string label;
    std::function<QCoro::Task<int>()> import;
};

// The loaded numbers that the log line reports after the reload.
struct LegacyLoadedCounts {
    std::int64_t points = 0;
    std::int64_t clients = 0;
    std::int64_t inventory = 0;
    std::int64_t repairs = 0;
    std::int64_t parts = 0;
    std::int64_t services = 0;
    std::int64_t employees = 0;
    std::int64_t users = 0;
};

struct InitialLoadSteps {
    // The next backend's server bootstrap.
    WorkspaceBootstrapServices* nextBootstrap = nullptr;
    // точки, клиенты, брони, ремонт, услуги, склад, сотрудники, пользователи,
    // касса, in this order.
    std::vector<LegacyImportStep> imports;
    // The rental dashboard of the point name, then the rentals (their count).
    std::function<QCoro::Task<void>(std::string pointName)> importRentalDashboard;
    std::function<QCoro::Task<int>()> importRentals;
    std::function<LegacyLoadedCounts()> loadedCounts;
};

// A loaded count as its number; "ошибка" for a count below 0 (that part of
// the load failed).
std::string formatLoadCount(int count);

// "Загружено: точки N, клиенты N, брони N, прокат N, ремонт N, услуги N,
// склад N, сотрудники N, пользователи N, касса N" with "ошибка" for a count
// below 0, then ". Ошибки: " and the first two errors joined with " | ".
// `counts` holds the nine imports' counts in their order with the rentals'
// after the bookings.
std::string legacyLoadSummary(const std::vector<int>& counts, const std::vector<std::string>& errors);

// Runs inside the caller's busy guard; fails only with the reload or the
// point switch.
QCoro::Task<void> loadInitialWorkspaceLegacy(AppShellState* shell, InitialLoadSteps steps);

}  // namespace nurv
