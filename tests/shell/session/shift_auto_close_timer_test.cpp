// The shell's daily shift close timer on the fake clock: armed for 23:59:05,
// retried every 60 s while the shell is busy or syncing, none with the next
// backend.

#include "shell/session/shift_auto_close_timer.h"

#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class ShiftAutoCloseTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setNow(*Instant::parseIso8601("2026-03-10T23:59:00+03:00"));
        shell.backend = BackendKind::legacy;
    }
    ShiftAutoCloseAction close() {
        return [this]() -> QCoro::Task<void> {
            closeBusy.push_back(shell.busy);
            co_return;
        };
    }
    // The close completes at once, so moving the clock runs it to its end.
    void advance(Duration by) { clock.advance(by); }

    FakeClock clock;
    AppShellState shell{clock};
    std::vector<bool> closeBusy;
    const QTimeZone moscow{"Europe/Moscow"};
};

TEST_F(ShiftAutoCloseTimerTest, ClosesAtTheCloseTimeAndArmsTheNextDay) {
    scheduleShiftAutoCloseNotice(shell, close(), moscow);
    ASSERT_TRUE(shell.shiftAutoCloseTimer.active());
    advance(4s);
    EXPECT_TRUE(closeBusy.empty());
    advance(1s);
    ASSERT_EQ(closeBusy, std::vector<bool>{true});  // ran as the guarded action
    EXPECT_FALSE(shell.busy);
    EXPECT_TRUE(shell.shiftAutoCloseTimer.active());
    advance(24h - 1s);
    EXPECT_EQ(closeBusy.size(), 1u);
    advance(1s);
    EXPECT_EQ(closeBusy.size(), 2u);
}

TEST_F(ShiftAutoCloseTimerTest, WaitsSixtySecondsAtATimeWhileBusyOrSyncing) {
    scheduleShiftAutoCloseNotice(shell, close(), moscow);
    shell.busy = true;
    advance(5s);
    EXPECT_TRUE(closeBusy.empty());
    shell.busy = false;
    shell.syncRunning = true;
    advance(60s);
    EXPECT_TRUE(closeBusy.empty());
    shell.syncRunning = false;
    advance(59s);
    EXPECT_TRUE(closeBusy.empty());
    advance(1s);
    EXPECT_EQ(closeBusy.size(), 1u);
}

TEST_F(ShiftAutoCloseTimerTest, NextBackendArmsNothingAndCancelsTheOldTimer) {
    scheduleShiftAutoCloseNotice(shell, close(), moscow);
    shell.backend = BackendKind::next;
    scheduleShiftAutoCloseNotice(shell, close(), moscow);
    EXPECT_FALSE(shell.shiftAutoCloseTimer.active());
    advance(48h);
    EXPECT_TRUE(closeBusy.empty());
}

}  // namespace
}  // namespace nurv::testing
