// The club card page's window over the machine's process handling, with a
// program in place of the browser (no real browser): one that ends at once
// is told to the employee with what to do, its exit code goes to the debug
// log, and the employee's next open starts it again; a program that is not
// there cannot start, which the log names and the open reports.

#include "clients/screens/clubcard/club_card_customer_window.h"

#include "core/base/errors.h"
#include "core/platform/linux_customer_display_platform.h"
#include "support/async_test.h"
#include "support/customer_displays.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace nurv {
namespace {

// The machine's process start, watch and end, with the test's program as
// the browser and no URL handler.
class ProgramAsBrowserPlatform final : public CustomerDisplayPlatform {
public:
    ProgramAsBrowserPlatform(std::filesystem::path program, std::filesystem::path temporary)
        : program_(std::move(program)), temporary_(std::move(temporary)) {}
    CustomerDisplayScreens screens() override { return testing::deskAndCustomerDisplays(); }
    // The path is returned without looking whether the file exists, so a missing program is found
    // out only when it is started.
    std::optional<std::string> findAppModeBrowser() override { return program_.string(); }
    std::optional<StartedProcess> startBrowser(const std::string& program,
                                               const std::vector<std::string>& arguments) override {
        // Counted before the start is tried, so a start that fails counts as well.
        ++starts;
        return machine_.startBrowser(program, arguments);
    }
    void endBrowserProcessTree(const StartedProcess& process) override { machine_.endBrowserProcessTree(process); }
    void watchBrowser(const StartedProcess& process, std::function<void(std::string)> ended) override {
        machine_.watchBrowser(process, std::move(ended));
    }
    std::string lastStartFailure() override { return machine_.lastStartFailure(); }
    // With no URL handler there is nothing to fall back on, and a browser that cannot start makes
    // the whole open fail.
    bool openUrlExternally(const std::string&) override { return false; }
    std::filesystem::path temporaryFolder() override { return temporary_; }
    std::int64_t currentProcessId() override { return machine_.currentProcessId(); }

    int starts = 0;

private:
    // One instance serves the start, the watch, the end and the failure text, because
    // lastStartFailure takes no argument and can only speak of a start made through the same
    // object.
    LinuxCustomerDisplayPlatform machine_;
    std::filesystem::path program_;
    std::filesystem::path temporary_;
};

constexpr const char* kEndedNotice =
    "Окно на мониторе клиента закрылось: браузер завершил работу. Нажмите «На\u00a0экран\u00a0клиента», чтобы открыть "
    "его снова.";

class ClubCardCustomerBrowserEndTest : public testing::TempDirTest {
protected:
    std::unique_ptr<ClubCardCustomerWindow> makeWindow(CustomerDisplayPlatform& platform) {
        // The callbacks write into the fixture's vectors, which outlive the window because each
        // test holds it in a local variable. The tests also declare the platform before the
        // window, so the window is destroyed first.
        auto window = std::make_unique<ClubCardCustomerWindow>(
            customerWindowOperationsOf(platform, clock), [this](const std::string& line) { log.push_back(line); });
        // Registered before any page is opened, so that even a browser that ends at once finds a
        // listener.
        window->watchPageLoss([this](std::string notice) { notices.push_back(std::move(notice)); });
        return window;
    }
    std::filesystem::path programExiting(int code) {
        const std::filesystem::path path = tempDir() / "browser";
        // The stream is a temporary and closes at the end of this statement. That matters because
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\nexit " << code << "\n";
        // The script is started as a program, so it needs the execute permission that a newly
        // written file lacks.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    testing::FakeClock clock;
    std::vector<std::string> log;
    std::vector<std::string> notices;
};

TEST_F(ClubCardCustomerBrowserEndTest, ABrowserThatEndsAtOnceIsToldAndTheNextOpenStartsItAgain) {
    ProgramAsBrowserPlatform platform(programExiting(3), tempDir());
    auto display = makeWindow(platform);
    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 1"));
    EXPECT_EQ(platform.starts, 1);
    // The end of the process is reported through the event loop, so the test has to keep it
    // turning until the notice arrives.
    ASSERT_TRUE(testing::spinUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector<std::string>{kEndedNotice});
    EXPECT_TRUE(logged("the browser ended on its own, exit code 3")) << ::testing::PrintToString(log);
    // After the end the window holds neither an open state nor a process. With either left over,
    // the next open could take the browser for a running one and merely rewrite the page.
    EXPECT_FALSE(display->window()->opened());
    EXPECT_FALSE(display->window()->process().has_value());

    // The employee opens it again: the page starts a browser anew.
    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 2"));
    EXPECT_EQ(platform.starts, 2);
    // The second script exits as well, so a second notice shows that the new browser is watched
    // like the first.
    ASSERT_TRUE(testing::spinUntil([&] { return notices.size() == 2; }));
    display->closeCustomerPage(kClubCardPageFileName);
}

TEST_F(ClubCardCustomerBrowserEndTest, ABrowserEndedByTheCloseIsNotTold) {
    const std::filesystem::path path = tempDir() / "browser";
    // With exec, sleep takes over the shell's process, so the process that was started is the one
    // that sleeps and no child is left behind. Sixty seconds keep it running well past the close.
    std::ofstream(path) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ProgramAsBrowserPlatform platform(path, tempDir());
    auto display = makeWindow(platform);
    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 1"));
    // The process must still be there before the close; otherwise the missing notice below would
    // prove nothing.
    ASSERT_TRUE(display->window()->process().has_value());
    display->closeCustomerPage(kClubCardPageFileName);
    // Gives a queued end report the chance to be delivered before its absence is checked.
    testing::spinPending();
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(logged("ended on its own")) << ::testing::PrintToString(log);
}

TEST_F(ClubCardCustomerBrowserEndTest, AMissingProgramIsLoggedAndTheOpenReportsIt) {
    ProgramAsBrowserPlatform platform(tempDir() / "no-such-browser", tempDir());
    auto display = makeWindow(platform);
    try {
        testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 1"));
        ADD_FAILURE() << "the open did not fail";
    } catch (const StateError& error) {
        // The employee gets a general sentence without the path; the details go to the log.
        EXPECT_STREQ(error.what(), "Не удалось открыть отдельное окно для клиента.");
    }
    // The line must name the full path followed by a colon. The reason after it is left unchecked.
    EXPECT_TRUE(logged("the browser did not start, " + (tempDir() / "no-such-browser").string() + ": "))
        << ::testing::PrintToString(log);
    EXPECT_FALSE(display->window()->opened());
    display->closeCustomerPage(kClubCardPageFileName);
}

}  // namespace
}  // namespace nurv
