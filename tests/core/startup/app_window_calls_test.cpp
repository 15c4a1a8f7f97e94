#include "core/startup/app_window_calls.h"

#include "core/async/await_ignoring_failures.h"
#include "core/startup/window_channel_handler.h"
#include "support/async_test.h"
#include "support/recording_window_channel.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::RecordingWindowChannel;

TEST(AppWindowCallsTest, ArgumentsGoOutAsJsonAndRefusalsComeBackWithTheHostsCode) {
    RecordingWindowChannel channel;
    testing::runTask(showRemoteDesktopIndicator(&channel, "  Анна Петрова \n"));
    ASSERT_EQ(channel.calls.size(), 1u);
    EXPECT_EQ(channel.calls[0].first, "showRemoteDesktopIndicator");
    EXPECT_EQ(channel.calls[0].second, R"({"controllerName":"Анна Петрова"})");

    channel.replies["getWindowIdentity"] = {true, R"({"hwnd":1,"pid":2,"title":"NURV Демо"})", "", ""};
    const Json identity = testing::runTask(callAppWindowMethod(&channel, "getWindowIdentity", Json()));
    EXPECT_EQ(identity["title"].get<std::string>(), "NURV Демо");
    EXPECT_EQ(channel.calls[1].second, "null");

    channel.replies["hideRemoteDesktopIndicator"] =
        RecordingWindowChannel::refusal("window_unavailable", "The application's own main window is unavailable.");
    try {
        testing::runTask(hideRemoteDesktopIndicator(&channel));
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const AppWindowChannelError& error) {
        EXPECT_EQ(error.code(), "window_unavailable");
        EXPECT_EQ(error.message(), "The application's own main window is unavailable.");
    }
    channel.replies["restoreTitle"] = {true, "{not json", "", ""};
    EXPECT_THROW(testing::runTask(callAppWindowMethod(&channel, "restoreTitle", Json())), FormatError);
    EXPECT_THROW(testing::runTask(callAppWindowMethod(nullptr, "restoreTitle", Json())), StateError);
}

QCoro::Task<void> stopRequested(int* stops) {
    ++*stops;
    co_return;
}

TEST(AppWindowCallsTest, AttachedHandlerServesTheHostUntilDetached) {
    RecordingWindowChannel channel;
    WindowChannelHandler handler;
    int stops = 0;
    handler.setStopCallback([&stops] { return stopRequested(&stops); });
    int owner = 0;
    attachAppWindowChannel(&channel, &handler, &owner);
    std::vector<AppWindowCallResult> replies;
    ASSERT_TRUE(channel.callApplication("remoteDesktopStopRequested",
                                        [&replies](AppWindowCallResult r) { replies.push_back(std::move(r)); }));
    ASSERT_TRUE(testing::spinUntil([&] { return replies.size() == 1; }));
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(stops, 1);

    // The host has no indicator to hide and says so: the detach still ends well.
    channel.replies["hideRemoteDesktopIndicator"] = RecordingWindowChannel::refusal("notImplemented", "no");
    testing::runTask(detachAppWindowChannel(&channel, &handler, &owner));
    EXPECT_FALSE(channel.hasHandler());
    EXPECT_FALSE(handler.hasStopCallback());
    EXPECT_EQ(channel.callsOf("hideRemoteDesktopIndicator"), 1);
    EXPECT_FALSE(channel.callApplication("remoteDesktopStopRequested", {}));
}

TEST(AppWindowCallsTest, DetachOfAnEarlierOwnerLeavesTheLaterOnesHandler) {
    RecordingWindowChannel channel;
    WindowChannelHandler handler;
    int earlier = 0;
    int later = 0;
    attachAppWindowChannel(&channel, &handler, &earlier);
    attachAppWindowChannel(&channel, &handler, &later);
    testing::runTask(detachAppWindowChannel(&channel, &handler, &earlier));
    EXPECT_TRUE(channel.hasHandler());
    EXPECT_EQ(handler.attachedOwner(), &later);
}

QCoro::Task<void> failingWork() {
    throw StateError("lost");
    co_return;
}

QCoro::Task<void> countedWork(std::vector<int>* order, int mark) {
    order->push_back(mark);
    co_return;
}

TEST(AwaitIgnoringFailuresTest, WaitsForBothInOrderAndSwallowsTheirFailures) {
    std::vector<int> order;
    testing::runTask(awaitIgnoringFailures(failingWork(), countedWork(&order, 2)));
    testing::runTask(awaitIgnoringFailures(countedWork(&order, 3), failingWork()));
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace nurv
