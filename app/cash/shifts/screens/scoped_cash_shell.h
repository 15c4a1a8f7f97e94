#pragma once
// The shell's side of the cash refreshes: the scoped refresh's view of the
// shell's point, period, scope and lists, and the publishing of one
// refresh's cash data into the shell's lists, all fields at once.

#include "cash/shifts/history/scoped_cash_refresh.h"

namespace nurv {

class AppShellRuntime;
class EntityQueryMemo;
struct ShellListState;

// The period's bundle, both pages' paging state, today's data and the
// point map replace the shell's; the version rises by one and the paging
// flags clear. The rental incomes are replaced only when asked.
void publishWorkspaceCash(ShellListState& lists, ScopedCashResult result, bool withRentalIncomes);

class ShellScopedCash final : public ScopedCashRefreshShell {
public:
    // `memo` (may be null) is the refresh's entity query memo.
    ShellScopedCash(AppShellRuntime& runtime, EntityQueryMemo* memo);

    void bumpWorkspaceRefreshGeneration() override;
    void applyRejectedServerStateForScope() override;
    void loadGlobalSettingsCategories() override;
    std::optional<RentalPoint> scopedPointOfWorkspace() override;
    ScopedCashPeriod cashPeriodFilter() override;
    std::map<std::string, RentalPoint> mapRentalsToPoints() override;
    std::optional<std::int64_t> employeeIdOfAdministrator() override;
    bool userHasAllPointsAccess() override;
    std::set<std::string> shownRentalIds() override;
    void publishScopedCash(ScopedCashResult result) override;

private:
    AppShellRuntime& runtime_;
    EntityQueryMemo* memo_;
};

}  // namespace nurv
