// The customer display's window: the display it is placed on, the browser
// and its arguments, and the life of one window (its folder, page file and
// browser) from the first open to the folder's deletion 5 s after closing,
// on the in-memory platform and the fake clock.

#include "rentals/screens/customer_display/customer_window.h"

#include "core/platform/memory_customer_display_platform.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace nurv {
namespace {

// Checks the choice of display, the browser's arguments and the path test by direct calls, and the
// window's life through the fixture. There makeWindow() joins the in-memory platform and the fake
// clock to real files in a temporary folder, so a test reads the page from disk and finds starts
// and ends of browsers in the platform's lists. The delayed deletion happens only when a test
// advances the clock. The helper here takes a work area as left, top, width and height; without
// one, the visible fields keep their defaults.
CustomerDisplayInfo display(std::string id, int width, int height, std::optional<std::array<int, 4>> area) {
    CustomerDisplayInfo info;
    info.id = std::move(id);
    info.width = width;
    info.height = height;
    if (area) {
        info.visibleLeft = (*area)[0];
        info.visibleTop = (*area)[1];
        info.visibleWidth = (*area)[2];
        info.visibleHeight = (*area)[3];
    }
    return info;
}

TEST(CustomerWindowGeometryTest, TheWindowIsCentredOnTheFirstDisplayThatIsNotPrimary) {
    struct Case {
        const char* name;
        CustomerDisplayScreens screens;
        std::optional<CustomerWindowGeometry> geometry;
    };
    const auto primary = display("HDMI-1", 1920, 1080, std::array{0, 0, 1920, 1040});
    // The window is 680×820 at most and is centred in the work area. For the area at 1920,0 of
    // 1920×1040, left is 1920 + (1920 - 680) / 2 = 2540 and top is (1040 - 820) / 2 = 110. A
    // display to the left of the primary one gives a negative position: -1920 + 620 = -1300. An
    // area of 600×700 is smaller than the window, which then shrinks to fill it. Without a usable
    // second work area there is no geometry at all.
    const Case cases[] = {
        {"one display", {{primary}, "HDMI-1"}, std::nullopt},
        {"second work area at 1920,0",
         {{primary, display("DP-1", 1920, 1080, std::array{1920, 0, 1920, 1040})}, "HDMI-1"},
         CustomerWindowGeometry{2540, 110, 680, 820, "DP-1"}},
        {"small second display",
         {{primary, display("DP-1", 600, 700, std::array{1920, 0, 600, 700})}, "HDMI-1"},
         CustomerWindowGeometry{1920, 0, 600, 700, "DP-1"}},
        {"primary listed second",
         {{display("DP-1", 1920, 1080, std::array{-1920, 0, 1920, 1080}), primary}, "HDMI-1"},
         CustomerWindowGeometry{-1300, 130, 680, 820, "DP-1"}},
        {"three displays: the first non-primary",
         {{primary, display("DP-1", 1280, 1024, std::array{1920, 0, 1280, 1024}),
           display("DP-2", 1920, 1080, std::array{3200, 0, 1920, 1080})},
          "HDMI-1"},
         CustomerWindowGeometry{2220, 102, 680, 820, "DP-1"}},
        {"no work area position", {{primary, display("DP-1", 1920, 1080, std::nullopt)}, "HDMI-1"}, std::nullopt},
        {"empty work area",
         {{primary, display("DP-1", 1920, 1080, std::array{1920, 0, 0, 1040})}, "HDMI-1"},
         std::nullopt},
        {"every display primary", {{primary, primary}, "HDMI-1"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pickSecondaryDisplayGeometry(c.screens), c.geometry) << c.name;
}

TEST(CustomerWindowGeometryTest, BrowserArgumentsWithAndWithoutAGeometry) {
    // Without a geometry the browser gets the default size and no position, so it places the
    // window itself.
    EXPECT_EQ(buildAppModeBrowserArguments("file:///tmp/p.html", "/tmp/profile", std::nullopt),
              (std::vector<std::string>{"--app=file:///tmp/p.html", "--new-window", "--no-first-run",
                                        "--no-default-browser-check", "--disable-session-crashed-bubble",
                                        "--user-data-dir=/tmp/profile", "--window-size=680,820"}));
    // A profile path of blanks only counts as none, so --user-data-dir is left out instead of
    // being passed empty.
    EXPECT_EQ(buildAppModeBrowserArguments("file:///p.html", "  ", CustomerWindowGeometry{2540, 110, 680, 820, "DP-1"}),
              (std::vector<std::string>{"--app=file:///p.html", "--new-window", "--no-first-run",
                                        "--no-default-browser-check", "--disable-session-crashed-bubble",
                                        "--window-position=2540,110", "--window-size=680,820"}));
}

TEST(CustomerWindowGeometryTest, AFolderIsInsideTheTemporaryFolderByItsComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    // "/tmp2/..." and "/tmpx" begin with the letters of "/tmp" but have another first component,
    // so a plain comparison of prefixes would be wrong. The folder is not inside itself, a slash
    // at the end changes nothing, and "/tmp/../etc" is judged as "/etc".
    const Case cases[] = {
        {"/tmp/nurv_customer_display_1_2", "/tmp", true},
        {"/tmp/nurv_customer_display_1_2/", "/tmp/", true},
        {"/tmp2/nurv_customer_display_1_2", "/tmp", false},
        {"/tmpx", "/tmp", false},
        {"/tmp", "/tmp", false},
        {"/tmp/../etc", "/tmp", false},
        {"/var/tmp/x", "/tmp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPathInsideFolder(c.path, c.folder), c.inside) << c.path;
}

// A file that does not exist reads as an empty string, so a missing page shows up as a failed
// comparison and not as an exception.
std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class CustomerWindowTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform.temporary = tempDir();
        platform.displays = {{display("HDMI-1", 1920, 1080, std::array{0, 0, 1920, 1040}),
                              display("DP-1", 1920, 1080, std::array{1920, 0, 1920, 1040})},
                             "HDMI-1"};
    }
    // Refills the operations field each time from the platform and the clock. holdLaunch has to be
    // set before the call, since the launch step is wrapped here and the window is then given
    // these steps.
    std::shared_ptr<CustomerWindow> makeWindow() {
        operations = customerWindowOperationsOf(platform, clock);
        if (holdLaunch) {
            // The original step is copied out before it is replaced. A wrapper that called
            // operations.launchBrowser instead would call itself.
            auto launch = operations.launchBrowser;
            operations.launchBrowser =
                [this, launch](
                    std::string uri, std::optional<CustomerWindowGeometry> geometry,
                    std::optional<std::filesystem::path> profile) -> QCoro::Task<std::optional<StartedProcess>> {
                co_await launchGate;
                co_return co_await launch(std::move(uri), std::move(geometry), std::move(profile));
            };
        }
        // The page text contains the name and the state, so reading the file tells which write
        // came last. A closed page has the fixed text "closed" whatever its state.
        return std::make_shared<CustomerWindow>(
            [](const std::string& name, const std::string&, const Json& state, bool closed) {
                return closed ? std::string("closed") : "page " + name + " " + state.dump();
            },
            "page.html", operations);
    }

    testing::FakeClock clock;
    MemoryCustomerDisplayPlatform platform;
    CustomerWindowOperations operations;
    bool holdLaunch = false;
    Completion<void> launchGate;
};

TEST_F(CustomerWindowTest, OpensOnTheSecondDisplayRewritesItsPageAndRetiresItsFolder) {
    auto window = makeWindow();
    ASSERT_TRUE(testing::runTask(openCustomerWindowOnSecondScreen(window, "Иван", "", Json{{"n", 1}})));
    ASSERT_TRUE(window->opened());
    const std::filesystem::path folder = *window->workFolder();
    EXPECT_EQ(folder.parent_path(), tempDir());
    // The name ends with the time of the fake clock, so it can be predicted as long as the clock
    // has not moved since the open.
    EXPECT_EQ(folder.filename().string(),
              "nurv_customer_display_4242_" + std::to_string(clock.now().microsSinceEpoch()));
    EXPECT_EQ(readText(folder / "page.html"), "page Иван {\"n\":1}");
    ASSERT_EQ(platform.launches.size(), 1U);
    const std::vector<std::string>& arguments = platform.launches[0].arguments;
    EXPECT_EQ(arguments[0], "--app=file://" + (folder / "page.html").string());
    // The five flags that are always passed come first, at 0 to 4, so the profile, the position
    // and the size follow at 5, 6 and 7.
    EXPECT_EQ(arguments[5], "--user-data-dir=" + (folder / "browser_profile").string());
    EXPECT_EQ(arguments[6], "--window-position=2540,110");
    EXPECT_EQ(arguments[7], "--window-size=680,820");

    // A second open and an update only rewrite the page.
    testing::runTask(openCustomerWindow(window, "Иван", "", std::nullopt, Json{{"n", 2}}));
    testing::runTask(updateCustomerWindow(window, Json{{"n", 3}}));
    EXPECT_EQ(readText(folder / "page.html"), "page Иван {\"n\":3}");
    // No temporary file may stay beside the page after it has been rewritten.
    EXPECT_FALSE(std::filesystem::exists(folder / "page.html.tmp"));
    EXPECT_EQ(platform.launches.size(), 1U);

    closeCustomerWindow(window);
    EXPECT_EQ(platform.runningProcesses().size(), 0U);
    EXPECT_FALSE(window->process());
    // The folder outlives the close, and until it goes the page has to show the closed text and
    // not the customer's data.
    EXPECT_EQ(readText(folder / "page.html"), "closed");
    closeCustomerWindow(window);  // the second close does nothing
    EXPECT_EQ(platform.ended.size(), 1U);
    // The folder goes 5000 ms after the close: it is still there at 4999 and gone one millisecond
    // later.
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(std::filesystem::exists(folder));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Once closed, a window cannot be opened again and says so with an error. A late update is
    // ignored without one, and it must not bring the deleted folder back.
    EXPECT_THROW(testing::runTask(openCustomerWindow(window, "", "", std::nullopt, Json::object())), StateError);
    testing::runTask(updateCustomerWindow(window, Json{{"n", 4}}));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(CustomerWindowTest, OneDisplayOpensNothingAutomaticallyButTheEmployeesOpenDoes) {
    // Removes DP-1, so only the primary display is left.
    platform.displays.displays.pop_back();
    auto window = makeWindow();
    EXPECT_FALSE(testing::runTask(openCustomerWindowOnSecondScreen(window, "", "", Json::object())));
    // The automatic open gives up before it creates anything, so there is no folder to clean up,
    // and closing such a window does not make one either.
    EXPECT_FALSE(window->workFolder());
    EXPECT_TRUE(platform.launches.empty());
    closeCustomerWindow(window);
    EXPECT_TRUE(std::filesystem::is_empty(tempDir()));

    auto asked = makeWindow();
    // For the automatic open, a failure to list the displays counts as having no second one. The
    // open asked for by the employee goes on without a geometry.
    platform.screensFail = true;
    EXPECT_FALSE(testing::runTask(openCustomerWindowOnSecondScreen(asked, "", "", Json::object())));
    testing::runTask(openCustomerWindowWithDisplayChoice(asked, "", "", Json::object()));
    ASSERT_EQ(platform.launches.size(), 1U);
    EXPECT_EQ(platform.launches[0].arguments.back(), "--window-size=680,820");
    // The profile stands directly before the size, so no --window-position was put between them.
    EXPECT_EQ(platform.launches[0].arguments[platform.launches[0].arguments.size() - 2].rfind("--user-data-dir=", 0),
              0U);
}

TEST_F(CustomerWindowTest, WithoutABrowserTheUrlHandlerOpensThePageElseTheOpenFails) {
    // With no browser found, the page's address goes to the system's URL handler. The window
    // counts as opened, but there is no process that could be ended later.
    platform.browser.reset();
    auto window = makeWindow();
    testing::runTask(openCustomerWindowOnSecondScreen(window, "", "", Json::object()));
    EXPECT_TRUE(window->opened());
    EXPECT_FALSE(window->process());
    ASSERT_EQ(platform.openedUrls.size(), 1U);
    EXPECT_EQ(platform.openedUrls[0], "file://" + (*window->workFolder() / "page.html").string());

    // Now a browser is found but does not start, and the handler refuses too. Only when both ways
    // fail does the open end in an error.
    platform.urlHandlerAnswers = false;
    platform.browser = "/usr/bin/chromium";
    platform.startFails = true;
    auto refused = makeWindow();
    try {
        testing::runTask(openCustomerWindowOnSecondScreen(refused, "", "", Json::object()));
        ADD_FAILURE() << "the open did not fail";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Не удалось открыть отдельное окно для клиента.");
    }
    // A failed open must not leave the window marked as open.
    EXPECT_FALSE(refused->opened());
}

TEST_F(CustomerWindowTest, ACloseWhileTheBrowserStartsEndsItAtOnce) {
    // Set before makeWindow(), which wraps the launch step only if it finds this flag.
    holdLaunch = true;
    auto window = makeWindow();
    bool opened = false;
    // Kept in a named variable because a coroutine lambda reads its captures from the lambda
    // object, which must still exist when the coroutine resumes.
    auto open = [&]() -> QCoro::Task<void> {
        co_await openCustomerWindowOnSecondScreen(window, std::string(), std::string(), Json::object());
        opened = true;
    };
    // The task starts running at once and stops at the gate, so the window already counts as
    // opened while its browser is still starting.
    auto running = open();
    // A second open waits for the first and then only rewrites the page.
    bool second = false;
    const Json secondState{{"n", 2}};
    const std::string secondName = "Пётр";
    auto again = [&]() -> QCoro::Task<void> {
        co_await openCustomerWindow(window, secondName, std::string(), std::nullopt, secondState);
        second = true;
    };
    auto waiting = again();
    EXPECT_TRUE(window->opened());
    // There is no process to end yet. The close can only leave its mark, and the open has to
    // notice it when the launch returns.
    closeCustomerWindow(window);
    launchGate.setValue();
    // The second flag is set only if the waiting open returns normally. An open first asked for
    // after the close would throw, but this one was already waiting.
    ASSERT_TRUE(testing::spinUntil([&] { return opened && second; }));
    ASSERT_EQ(platform.launches.size(), 1U);
    // The browser did start after the gate opened, and that same process was ended straight away.
    EXPECT_EQ(platform.ended, std::vector<StartedProcess>{platform.launches[0].process});
    EXPECT_FALSE(window->process());
    // The second open resumes after the close with its own name and state, and it must not write
    // them over the closed text.
    EXPECT_EQ(readText(*window->pageFile()), "closed");
}

TEST_F(CustomerWindowTest, AFolderOutsideTheTemporaryFolderIsNotDeleted) {
    // Both folders lie side by side in the test's own folder, so this one is not within the
    // platform's temporary folder.
    const std::filesystem::path outside = tempPath("outside");
    platform.temporary = tempPath("temporary");
    std::filesystem::create_directories(platform.temporary);
    // Called to fill the operations field, from which the steps below are copied. This window
    // itself is not opened.
    auto window = makeWindow();
    std::shared_ptr<CustomerWindow> replaced = std::make_shared<CustomerWindow>(
        [](const std::string&, const std::string&, const Json&, bool) { return std::string("x"); }, "page.html",
        [&] {
            CustomerWindowOperations steps = operations;
            // Only the step that names the folder is replaced; the rest, the delayed clean-up
            // included, stays as in the other tests.
            steps.createCustomerWindowFolder = [outside] { return outside; };
            return steps;
        }());
    testing::runTask(openCustomerWindowOnSecondScreen(replaced, "", "", Json::object()));
    closeCustomerWindow(replaced);
    // One second past the usual 5, so a deletion that was going to happen would have happened by
    // now.
    clock.advance(std::chrono::seconds(6));
    EXPECT_TRUE(std::filesystem::exists(outside / "page.html"));
}

}  // namespace
}  // namespace nurv
