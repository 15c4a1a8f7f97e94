/*
 * Calls the workspace functions on a shell whose callbacks write into a probe, and checks for a
 * mounted and an unmounted shell that neither the compared fields nor the probe change.
 */
#include "rentals/operations/close/rental_close_workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// What the calls could touch: the status line, the device state, the log
// and the redraw.
struct CloseWorkspaceProbe {
    std::vector<std::string> log;
    int rebuilds = 0;
    int pilotResets = 0;
};

// The callbacks hold the probe by reference, so it must outlive the shell and its copies; the test
// declares the probe first, so it is destroyed last.
SessionShellState probedShell(CloseWorkspaceProbe& probe, bool mounted) {
    SessionShellState shell;
    shell.mounted = mounted;
    shell.loginGeneration = 3;
    shell.deviceRegistered = true;
    shell.devicePointId = "p-1";
    shell.selectedPointExternalId = "p-1";
    shell.statusNotice = "Синхронизация завершена";
    shell.statusNoticeCounter = 5;
    shell.appendDebugLog = [&probe](const std::string& line) { probe.log.push_back(line); };
    shell.rebuild = [&probe] { ++probe.rebuilds; };
    shell.resetPilotWorkspaceState = [&probe] { ++probe.pilotResets; };
    return shell;
}

TEST(RentalCloseWorkspaceTest, CallsLeaveTheShellUntouched) {
    for (const bool mounted : {true, false}) {
        CloseWorkspaceProbe probe;
        const SessionShellState shell = probedShell(probe, mounted);
        startRentalHistoryReconnect(shell);
        // A second call in a row covers the case of a reconnect that was already asked for.
        startRentalHistoryReconnect(shell);
        invalidateRentalCloseWorkspace(shell);
        EXPECT_EQ(shell.mounted, mounted);
        EXPECT_EQ(shell.loginGeneration, 3);
        EXPECT_TRUE(shell.deviceRegistered);
        EXPECT_EQ(shell.selectedPointExternalId, "p-1");
        EXPECT_EQ(shell.statusNotice, "Синхронизация завершена");
        EXPECT_EQ(shell.statusNoticeCounter, 5);
        // The shell is const, yet its callbacks can still be called through it; an empty log and
        // zero counters show that none of the three was.
        EXPECT_TRUE(probe.log.empty());
        EXPECT_EQ(probe.rebuilds, 0);
        EXPECT_EQ(probe.pilotResets, 0);
    }
}

}  // namespace
}  // namespace nurv
