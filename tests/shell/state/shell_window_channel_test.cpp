#include "core/startup/app_window_calls.h"
#include "core/startup/window_channel_handler.h"
#include "shell/state/app_shell_initialization.h"
#include "shell/state/app_shell_state.h"
#include "support/async_test.h"
#include "support/recording_window_channel.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

QCoro::Task<void> countStop(int* stops) {
    ++*stops;
    co_return;
}

TEST(ShellWindowChannelTest, AfterDisposeNoHostCallIsServedAndTheIndicatorWasHiddenOnce) {
    testing::RecordingWindowChannel channel;
    WindowChannelHandler handler;
    int stops = 0;
    handler.setStopCallback([&stops] { return countStop(&stops); });
    {
        AppShellState shell;
        shell.windowChannel = &channel;
        shell.hostCalls = &handler;
        attachAppWindowChannel(&channel, &handler, &shell);
        ASSERT_TRUE(channel.callApplication("remoteDesktopStopRequested", {}));
        ASSERT_TRUE(testing::spinUntil([&] { return stops == 1; }));
        disposeAppShellState(shell);
    }
    EXPECT_FALSE(channel.callApplication("remoteDesktopStopRequested", {}));
    EXPECT_FALSE(handler.hasStopCallback());
    testing::spinPending();
    EXPECT_EQ(channel.callsOf("hideRemoteDesktopIndicator"), 1);
    EXPECT_EQ(channel.calls.size(), 1u);
    EXPECT_EQ(stops, 1);
}

TEST(ShellWindowChannelTest, DisposeWithoutAnIndicatorOrChannelDoesNotFail) {
    testing::RecordingWindowChannel channel;
    channel.replies["hideRemoteDesktopIndicator"] = testing::RecordingWindowChannel::refusal(
        "indicator_unavailable", "Unable to show the remote desktop indicator.");
    WindowChannelHandler handler;
    AppShellState shell;
    shell.windowChannel = &channel;
    shell.hostCalls = &handler;
    attachAppWindowChannel(&channel, &handler, &shell);
    disposeAppShellState(shell);
    testing::spinPending();
    EXPECT_EQ(channel.callsOf("hideRemoteDesktopIndicator"), 1);
    AppShellState bare;
    disposeAppShellState(bare);
}

}  // namespace
}  // namespace nurv
