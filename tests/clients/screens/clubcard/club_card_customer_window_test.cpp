// The club card page on its customer window, over the in-memory platform and
// the fake clock: the automatic open goes only to a second display and shows
// the newest page once the browser has started; the employee's open also
// serves one display and twice starts one browser; a failed automatic open
// is only logged; the end of the activation ends the browser at once, also
// while it starts, and leaves the closed page.

#include "clients/screens/clubcard/club_card_customer_window.h"

#include "core/base/errors.h"
#include "core/platform/memory_customer_display_platform.h"
#include "support/async_test.h"
#include "support/customer_displays.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nurv {
namespace {

// Drives the window over an in-memory platform and reads the outcome from the recorded launches,
// the running and ended processes, and the page file on disk. A test first sets the displays, the
// browser and the hold flag, and then builds the window. An automatic show returns before its
// launch is done, so the tests turn the event loop before they check; the employee's open is a
// task that is run to its end. With the hold set, the launch waits at a gate, which lets new pages
// or the close arrive while the browser is still starting.
class ClubCardCustomerWindowTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The base SetUp has to run first, since the directory used here belongs to it.
        platform.temporary = tempDir();
        platform.displays = testing::deskAndCustomerDisplays();
    }
    std::unique_ptr<ClubCardCustomerWindow> makeWindow() {
        CustomerWindowOperations operations = customerWindowOperationsOf(platform, clock);
        // The flag is read only here, so setting it after the window is built has no effect.
        if (holdLaunch) {
            // The real operation is copied out before it is replaced; a wrapper that looked it up
            // later would call itself.
            auto launch = operations.launchBrowser;
            operations.launchBrowser =
                [this, launch](
                    std::string uri, std::optional<CustomerWindowGeometry> geometry,
                    std::optional<std::filesystem::path> profile) -> QCoro::Task<std::optional<StartedProcess>> {
                // Until the gate is set, the platform records no launch. The captures live in the
                // lambda and not in the coroutine's frame, so the stored operation must outlive a
                // launch that waits here.
                co_await launchGate;
                co_return co_await launch(std::move(uri), std::move(geometry), std::move(profile));
            };
        }
        return std::make_unique<ClubCardCustomerWindow>(std::move(operations),
                                                        [this](const std::string& line) { log.push_back(line); });
    }
    static std::string pageOf(const ClubCardCustomerWindow& window) {
        // A window without a page file gives this marker, so a failed comparison shows that the
        // file was missing and not merely empty.
        if (!window.window()->pageFile()) return "<no page>";
        std::ifstream file(*window.window()->pageFile());
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> launchArguments() const {
        // Looks at the first launch alone and gives an empty list when there is none, so a check
        // on the arguments fails instead of reading past the end.
        return platform.launches.empty() ? std::vector<std::string>{} : platform.launches[0].arguments;
    }

    testing::FakeClock clock;
    MemoryCustomerDisplayPlatform platform;
    bool holdLaunch = false;
    Completion<void> launchGate;
    std::vector<std::string> log;
};

bool hasArgument(const std::vector<std::string>& arguments, const std::string& argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

TEST_F(ClubCardCustomerWindowTest, APageThatComesWhileTheBrowserStartsIsShownOnceItHas) {
    holdLaunch = true;
    auto display = makeWindow();
    // This show begins the launch, which stops at the gate; the next page therefore arrives before
    // there is a process.
    display->showCustomerPage(kClubCardPageFileName, "loading");
    display->showCustomerPage(kClubCardPageFileName, "pin 482913");
    launchGate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return display->window()->process().has_value(); }));
    // The process may be known before the newer page is written, so the remaining events run
    // before the file is read.
    testing::spinPending();
    EXPECT_EQ(pageOf(*display), "pin 482913");
    ASSERT_EQ(platform.launches.size(), 1U);
    // This position depends on the second display: the test with one display expects it to be
    // absent.
    EXPECT_TRUE(hasArgument(launchArguments(), "--window-position=2540,110"));
    EXPECT_EQ(display->window()->pageFile()->filename(), kClubCardPageFileName);

    // The employee's open only rewrites the open window.
    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 482913 again"));
    EXPECT_EQ(pageOf(*display), "pin 482913 again");
    EXPECT_EQ(platform.launches.size(), 1U);

    // The last page is written before the close, because the close ends the browser but leaves the
    // file with whatever it held.
    display->showCustomerPage(kClubCardPageFileName, "finished");
    display->closeCustomerPage(kClubCardPageFileName);
    EXPECT_TRUE(platform.runningProcesses().empty());
    EXPECT_EQ(pageOf(*display), "finished");
    EXPECT_TRUE(log.empty());
}

TEST_F(ClubCardCustomerWindowTest, OneDisplayOpensNothingByItselfButTheEmployeesOpenTwiceStartsOneBrowser) {
    // Removes the last display of the pair and leaves a single one.
    platform.displays.displays.pop_back();
    auto display = makeWindow();
    display->showCustomerPage(kClubCardPageFileName, "pin 1");
    // A launch begun by mistake would run here, so the empty list below means something.
    testing::spinPending();
    EXPECT_TRUE(platform.launches.empty());
    EXPECT_FALSE(display->window()->opened());

    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 2"));
    // The window is already open, so this call replaces the page and starts nothing.
    testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 3"));
    ASSERT_EQ(platform.launches.size(), 1U);
    EXPECT_FALSE(hasArgument(launchArguments(), "--window-position=2540,110"));
    EXPECT_TRUE(hasArgument(launchArguments(), "--window-size=680,820"));
    EXPECT_EQ(pageOf(*display), "pin 3");
    display->closeCustomerPage(kClubCardPageFileName);
}

TEST_F(ClubCardCustomerWindowTest, AFailedAutomaticOpenIsLoggedAndTheEmployeesOpenReportsIt) {
    // Both ways of opening are switched off, the browser and the URL handler, so that neither can
    // stand in for the other.
    platform.browser.reset();
    platform.urlHandlerAnswers = false;
    auto display = makeWindow();
    display->showCustomerPage(kClubCardPageFileName, "pin 1");
    // An automatic show hands no error back to its caller, so the log line is the sign that it
    // failed.
    ASSERT_TRUE(testing::spinUntil([&] { return !log.empty(); }));
    // rfind from position 0 matches only at the start of the line, which leaves the reason after
    // the prefix open.
    EXPECT_EQ(log[0].rfind("club-card customer display auto-open skipped: ", 0), 0U) << log[0];
    try {
        testing::runTask(display->presentCustomerPage(kClubCardPageFileName, "pin 1"));
        ADD_FAILURE() << "the open did not fail";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Не удалось открыть отдельное окно для клиента.");
    }
    display->closeCustomerPage(kClubCardPageFileName);
}

TEST_F(ClubCardCustomerWindowTest, TheEndWhileTheBrowserStartsEndsItAtOnce) {
    holdLaunch = true;
    auto display = makeWindow();
    display->showCustomerPage(kClubCardPageFileName, "pin 1");
    display->showCustomerPage(kClubCardPageFileName, "closed page");
    // The close comes while the launch waits at the gate, so there is no process to end yet and
    // the window has to remember the close until the launch completes.
    display->closeCustomerPage(kClubCardPageFileName);
    launchGate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return !platform.launches.empty(); }));
    testing::spinPending();
    // Exactly one process was ended, and it is the one started after the close.
    EXPECT_EQ(platform.ended, std::vector<StartedProcess>{platform.launches[0].process});
    EXPECT_TRUE(platform.runningProcesses().empty());
    // The late start must not bring back "pin 1": the page written before the close stays in the
    // file.
    EXPECT_EQ(pageOf(*display), "closed page");
}

}  // namespace
}  // namespace nurv
