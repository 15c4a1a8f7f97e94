// The shell's runtime over the real service set, a temporary main database
// and the fake server: the update service's start-up steps and the one set
// of flags that the sync and update bindings share with the shell.

#include "shell/state/app_shell_runtime.h"

#include "services_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nurv::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AppShellRuntimeTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        server.route("GET", "/desktop/update.json", FakeResponse::json(200, Json{{"version", "0.0.1"}}));
    }
    void TearDown() override {
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    AppShellRuntimeInputs runtimeInputs() {
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        in.firstSection = AppSection::clients;
        AppUpdateServiceParts parts;
        parts.handoff.temporaryFolder = tempDir() / "tmp";
        parts.backupsFolder = tempDir() / "backups";
        in.updateParts = parts;
        return in;
    }
    void initialize() { settleOnClock(clock, runtime->initialize(runtimeInputs())); }
    // Waits until the feed has been asked `count` times and that check ended.
    bool checkedFeed(std::size_t count) {
        return spinUntil([&] {
            return server.requestCount("/desktop/update.json") == count &&
                   !runtime->updateBindings.updateFlags().mandatoryCheckRunning;
        });
    }
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

TEST_F(AppShellRuntimeTest, StartClearsUpdateLeftoversStartsTheTimerAndChecksAfterTheBootstrap) {
    touch(tempDir() / "tmp" / "karisto_setup_3.0.50.exe");
    touch(tempDir() / "tmp" / "karisto_update_handoff_x" / "install.sh");
    touch(tempDir() / "backups" / "update_old" / "karisto_next.db");
    touch(tempDir() / "backups" / "update_new" / "karisto_next.db");
    fs::last_write_time(tempDir() / "backups" / "update_old", fs::file_time_type::clock::now() - 5h);

    initialize();
    EXPECT_FALSE(fs::exists(tempDir() / "tmp" / "karisto_setup_3.0.50.exe"));
    EXPECT_FALSE(fs::exists(tempDir() / "tmp" / "karisto_update_handoff_x"));
    EXPECT_FALSE(fs::exists(tempDir() / "backups" / "update_old"));
    EXPECT_TRUE(fs::exists(tempDir() / "backups" / "update_new"));
    EXPECT_EQ(runtime->state.selectedSection, AppSection::clients);
    ASSERT_NE(runtime->updates(), nullptr);
    EXPECT_TRUE(runtime->updates()->updateTimerRunning());
    // The mandatory check with the source "startup" followed the bootstrap.
    ASSERT_TRUE(checkedFeed(1));

    // The 15 s timer checks again; after disposal nothing fires.
    clock.advance(15s);
    ASSERT_TRUE(checkedFeed(2));
    runtime->dispose();
    EXPECT_FALSE(runtime->updates()->updateTimerRunning());
    EXPECT_FALSE(runtime->state.mounted());
    clock.advance(60s);
    spinUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 2u);
}

TEST_F(AppShellRuntimeTest, AnUnmountedShellSkipsTheStartupCheckAndASecondStartFails) {
    runtime->state.setMounted(false);
    initialize();
    spinUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 0u);
    EXPECT_THROW(settleOnClock(clock, runtime->initialize(runtimeInputs())), LateInitializationError);
}

TEST_F(AppShellRuntimeTest, TheSupportCommandRunsTheMandatoryCheck) {
    initialize();
    ASSERT_TRUE(checkedFeed(1));
    settleOnClock(clock, runtime->runSupportUpdateCheck());
    EXPECT_EQ(server.requestCount("/desktop/update.json"), 2u);
}

TEST_F(AppShellRuntimeTest, TheBindingsShareTheShellsFlags) {
    initialize();
    // The start-up check ends first: no request of this test outlives it.
    ASSERT_TRUE(checkedFeed(1));
    AppShellState& shell = runtime->state;
    // One busy flag for the guard, the sync triggers and the update service.
    runtime->updateBindings.busyFlag() = true;
    EXPECT_TRUE(shell.busy);
    EXPECT_TRUE(runtime->sync.workspace().busy);
    shell.busy = false;
    // The coalescer's running flag is the shell's.
    EXPECT_FALSE(shell.syncRunning);
    shell.setMounted(false);
    EXPECT_FALSE(runtime->sync.workspace().mounted);
    EXPECT_FALSE(runtime->updateBindings.viewMounted());
    // F5 does nothing without a mounted view.
    EXPECT_FALSE(runtime->handleRefreshKey());
}

}  // namespace nurv::testing
