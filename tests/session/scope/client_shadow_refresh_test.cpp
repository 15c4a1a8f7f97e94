// The client shadow refresh following the session, and the client directory
// runtime's detachment and blocked notice.

#include "session/scope/client_shadow_refresh.h"
#include "session/scope/client_directory_watch.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

QCoro::Task<Json> countedRead(int* reads) {
    ++*reads;
    co_return Json{{"clients", Json::array()}};
}

class ClientShadowRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.loginRecord = LoginRecord{7, "anna", "Анна", "admin", std::nullopt, std::nullopt, ""};
        shell.loginGeneration = 4;
        shell.selectedPointExternalId = "p-1";
        shell.clientShadowRefreshEnabled = true;
        shell.rebuild = [this] { ++rebuilds; };
        shell.clientShadowRequestFactory = [this](const AuthSession&, const DeviceSession&) {
            int* counter = &reads;
            return std::function<QCoro::Task<Json>()>([counter] { return countedRead(counter); });
        };
        session.user.id = " 7 ";
        session.user.role = " Admin ";
        device.deviceId = "Windows-A";
        device.deviceKey = "k";
        device.pointId = "P-1";
        device.ownerUserId = "7";
    }
    void start() { startClientShadowRefresh(shell, clock, session, device, shell.loginGeneration); }
    // The shell's refresher as the plain scheduler these tests start.
    std::shared_ptr<ClientShadowRefreshScheduler> scheduler() const {
        return std::dynamic_pointer_cast<ClientShadowRefreshScheduler>(shell.clientShadowScheduler);
    }

    FakeClock clock;
    SessionShellState shell;
    AuthSession session;
    DeviceSession device;
    int reads = 0;
    int rebuilds = 0;
};

TEST_F(ClientShadowRefreshTest, SameSessionDeviceAndPointKeepTheRunningScheduler) {
    start();
    const auto first = scheduler();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->key(), (ClientShadowRefreshKey{4, "7", "windows-a", "p-1"}));
    spinPending();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(first->timerActive());
    start();
    EXPECT_EQ(shell.clientShadowScheduler, first);
    EXPECT_EQ(reads, 1) << "no second refresh, no second timer";
    clock.advance(60s);
    spinPending();
    EXPECT_EQ(reads, 2);
}

TEST_F(ClientShadowRefreshTest, ChangedRoleOrSwitchOffLeavesNoScheduler) {
    start();
    const auto first = shell.clientShadowScheduler;
    session.user.role = "manager";
    start();
    EXPECT_FALSE(shell.clientShadowScheduler);
    EXPECT_TRUE(first->disposed());

    session.user.role = "admin";
    shell.clientShadowRefreshEnabled = false;
    start();
    EXPECT_FALSE(shell.clientShadowScheduler);

    const int before = rebuilds;
    device.ownerUserId = "8";  // a device of another user stops and redraws
    shell.clientShadowRefreshEnabled = true;
    shell.clientShadowScheduler =
        std::make_shared<ClientShadowRefreshScheduler>(ClientShadowRefreshKey{}, nullptr, clock);
    start();
    EXPECT_FALSE(shell.clientShadowScheduler);
    EXPECT_EQ(rebuilds, before + 1);
}

TEST_F(ClientShadowRefreshTest, DisposingTwiceChangesNothingFurther) {
    start();
    const auto scheduler = this->scheduler();
    ASSERT_TRUE(scheduler);
    scheduler->addListener([] {});
    scheduler->dispose();
    const auto generation = scheduler->generation();
    const auto requests = scheduler->requestCounter();
    EXPECT_FALSE(scheduler->timerActive());
    EXPECT_EQ(scheduler->listenerCount(), 0u);
    scheduler->dispose();
    scheduler->refresh();
    EXPECT_EQ(scheduler->generation(), generation);
    EXPECT_EQ(scheduler->requestCounter(), requests);
}

class ScriptedRuntime : public ClientDirectoryRuntime {
public:
    bool directoryBlocked() const override { return blocked; }
    std::string reasonCode() const override { return reason; }
    int addStatusListener(std::function<void()> l) override {
        listener = std::move(l);
        return 1;
    }
    void removeStatusListener(int) override { listener = nullptr; }
    QCoro::Task<void> shutDown() override {
        ++shutdowns;
        if (log) log->push_back(name + " start");
        co_await finish;
        if (log) log->push_back(name + " end");
    }

    std::string name;
    bool blocked = false;
    std::string reason;
    std::function<void()> listener;
    int shutdowns = 0;
    Completion<void> finish;
    std::vector<std::string>* log = nullptr;
};

TEST(ClientDirectoryWatchTest, DetachedRuntimesShutDownOneAfterAnother) {
    SessionShellState shell;
    std::vector<std::string> log;
    auto first = std::make_shared<ScriptedRuntime>();
    auto second = std::make_shared<ScriptedRuntime>();
    first->name = "first";
    second->name = "second";
    first->log = second->log = &log;

    attachClientDirectoryRuntime(shell, first);
    detachClientDirectoryRuntime(shell);
    EXPECT_FALSE(first->listener);
    attachClientDirectoryRuntime(shell, second);
    detachClientDirectoryRuntime(shell);
    EXPECT_EQ(shell.clientDirectoryGeneration, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"first start"}));

    first->finish.setError(std::make_exception_ptr(std::runtime_error("failed")));
    EXPECT_EQ(log, (std::vector<std::string>{"first start", "second start"})) << "a failure does not hold it up";
    second->finish.setValue();
    EXPECT_TRUE(shell.lastRuntimeShutdown->isDone());

    attachClientDirectoryRuntime(shell, second);  // the same runtime again
    detachClientDirectoryRuntime(shell);
    EXPECT_EQ(second->shutdowns, 1);
    detachClientDirectoryRuntime(shell);  // nothing attached
    EXPECT_EQ(shell.clientDirectoryGeneration, 4);
}

TEST(ClientDirectoryWatchTest, BlockedDirectoryShowsTheNoticeEveryTimeAndLogsItsCode) {
    SessionShellState shell;
    std::vector<std::string> lines;
    shell.appendDebugLog = [&lines](const std::string& line) { lines.push_back(line); };
    auto runtime = std::make_shared<ScriptedRuntime>();
    attachClientDirectoryRuntime(shell, runtime);

    runtime->listener();
    EXPECT_EQ(shell.statusNoticeCounter, 0) << "only the blocked state reports";
    runtime->blocked = true;
    runtime->listener();
    runtime->reason = "server_denied";
    runtime->listener();
    EXPECT_EQ(shell.statusNotice, kClientDirectoryBlockedText);
    EXPECT_EQ(shell.statusNoticeCounter, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"nurv_v3:client_directory blocked code=directory_sync_failed",
                                               "nurv_v3:client_directory blocked code=server_denied"}));
    runtime->finish.setValue();
}

}  // namespace
}  // namespace nurv::testing
