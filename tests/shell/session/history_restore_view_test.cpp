// The shell's side of a protected history restore: what a restore captures
// from the shell and which change of the shell makes it stale.

#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Every case builds a new clock, shell and restore, so a change made by one case can't reach the
// next. Just one thing is changed between the capture and the check, so the reason returned must
// belong to that change.
TEST(HistoryRestoreViewTest, EachShellChangeGivesItsStaleReason) {
    struct Case {
        const char* reason;  // empty: still current
        std::function<void(AppShellState&, HistoryRestore&)> change;
    };
    // A restore can go stale from either side. The cancelled case acts on the restore's own token,
    // while request_replaced begins a second restore and drops its result, so the first one is no
    // longer the shell's current request.
    const std::vector<Case> cases = {
        {"", [](AppShellState&, HistoryRestore&) {}},
        {"unmounted", [](AppShellState& s, HistoryRestore&) { s.setMounted(false); }},
        {"cancelled", [](AppShellState&, HistoryRestore& r) { r.token->cancel(); }},
        {"request_replaced", [](AppShellState& s, HistoryRestore&) { static_cast<void>(s.beginHistoryRestore()); }},
        {"login_changed", [](AppShellState& s, HistoryRestore&) { ++s.session.loginGeneration; }},
        {"section_changed", [](AppShellState& s, HistoryRestore&) { s.selectedSection = AppSection::clients; }},
        {"rental_epoch_changed", [](AppShellState& s, HistoryRestore&) { ++s.rentalWorkspaceEpoch; }},
        {"rental_route_present", [](AppShellState& s, HistoryRestore&) { s.rentalRouteOpen = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("case ") + c.reason);
        FakeClock clock;
        AppShellState shell(clock);
        shell.setMounted(true);
        shell.session.loginGeneration = 4;
        shell.selectedSection = AppSection::rental;
        shell.rentalWorkspaceEpoch = 2;
        HistoryRestore restore = shell.beginHistoryRestore();
        EXPECT_EQ(restore.loginGeneration, 4);
        EXPECT_EQ(restore.section, AppSection::rental);
        EXPECT_EQ(restore.rentalEpoch, 2);
        EXPECT_EQ(shell.historyRestoreToken, restore.token);
        c.change(shell, restore);
        // The view is read after the change, while the restore still holds what it captured
        // before. In the login_changed case that compares a captured 4 with a current 5.
        const std::optional<std::string> reason = protectedReadStaleReason(restore, shell.historyRestoreView());
        EXPECT_EQ(reason.value_or(""), c.reason);
    }
}

}  // namespace
}  // namespace nurv::testing
