#pragma once
// The cash screens' part of the scoped background refresh: today's cash
// data of the point (and of all points), the period's data with its first
// history pages and the rental incomes, read from the entity cache and
// published together only when the point and the period are still those
// the refresh started with.

#include "cache/lists/cash_list_records.h"
#include "cash/shifts/history/cash_period_bundle.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCashFiltersChangedMessage = "Cash filters changed during scoped refresh";

struct ScopedCashPeriod {
    std::optional<Instant> from;
    std::optional<Instant> to;
};

// Everything one refresh publishes; the shell replaces all of it at once.
struct ScopedCashResult {
    std::map<std::string, RentalPoint> pointMap;
    CashListBundle today;
    CashListBundle todayAllPoints;
    CashPeriodBundle period;
    ScopedCashPeriod bounds;
    std::vector<CashIncomeRecord> rentalIncomes;
    // Set when the server's drawer could not be read: the bundles above
    // then carry the rows and shifts without a drawer.
    std::exception_ptr drawerFailure;
};

// What one read of the workspace's cash covers.
struct WorkspaceCashQuery {
    std::optional<RentalPoint> point;
    bool allPointsToo = false;
    std::optional<std::int64_t> employeeId;
    ScopedCashPeriod period;
    std::map<std::string, RentalPoint> pointMap;
};

// Today's data of the point (and of all points when asked, else the same)
// and the period bundle; the rejected server state is not applied again.
QCoro::Task<ScopedCashResult> loadWorkspaceCash(ScopedCashSources sources, const Clock& clock,
                                                WorkspaceCashQuery query);

class ScopedCashRefreshShell {
public:
    virtual ~ScopedCashRefreshShell() = default;
    virtual void bumpWorkspaceRefreshGeneration() = 0;
    virtual void applyRejectedServerStateForScope() = 0;
    virtual void loadGlobalSettingsCategories() = 0;
    virtual std::optional<RentalPoint> scopedPointOfWorkspace() = 0;
    // The cash screen's date filters.
    virtual ScopedCashPeriod cashPeriodFilter() = 0;
    // Rental and point ids to points.
    virtual std::map<std::string, RentalPoint> mapRentalsToPoints() = 0;
    virtual std::optional<std::int64_t> employeeIdOfAdministrator() = 0;
    virtual bool userHasAllPointsAccess() = 0;
    // The group ids of the rentals the workspace shows.
    virtual std::set<std::string> shownRentalIds() = 0;
    virtual void publishScopedCash(ScopedCashResult result) = 0;
};

// The StateError kCashFiltersChangedMessage when the point or the period
// changed meanwhile; nothing is published then.
QCoro::Task<void> scopedCashRefresh(ScopedCashRefreshShell& shell, ScopedCashSources sources, const Clock& clock);

}  // namespace nurv
