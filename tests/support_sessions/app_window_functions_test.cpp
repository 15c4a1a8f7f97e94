// Recognising the application's own main window and its view window over
// an in-memory desktop, and the small readings around it.
#include "core/platform/app_window_functions.h"
#include "core/base/errors.h"
#include "support/memory_desktop_input_api.h"
#include "support/memory_win32_window_api.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv {
namespace {

constexpr const char* kFunctionsTitle = "NURV 2.0 — управление прокатом и сервисом";

TEST(AppWindowFunctionsTest, TheApplicationsWindowIsFoundWithItsViewAndClientSize) {
    auto desktop = memoryAppDesktop(kFunctionsTitle);
    MemoryWin32WindowApi api(desktop);
    const std::optional<BoundAppWindow> found = findBoundAppWindow(api, desktop->ownProcessId, 100, kFunctionsTitle);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (BoundAppWindow{100, 101, 1280, 720}));
    EXPECT_EQ(rootWindowOf(api, 100), 100);
    EXPECT_EQ(rootWindowOf(api, 101), 100);
    EXPECT_EQ(rootWindowOf(api, 0), 0);
    // A handle the desktop does not know is its own root.
    EXPECT_EQ(rootWindowOf(api, 12345), 12345);
    EXPECT_TRUE(isAppWindowForeground(api, 100));
    desktop->foreground = 101;  // focus inside the window still counts
    EXPECT_TRUE(isAppWindowForeground(api, 100));
    desktop->foreground = 0;
    EXPECT_FALSE(isAppWindowForeground(api, 100));
    EXPECT_EQ(windowProcessId(api, 101), desktop->ownProcessId);
    EXPECT_EQ(windowProcessId(api, 999), 0u);
    const std::optional<NativePoint> screen = clientToScreenPoint(api, 101, 5, 6);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->x, 15);
    EXPECT_EQ(screen->y, 46);
    desktop->clientToScreenFails = true;
    EXPECT_FALSE(clientToScreenPoint(api, 101, 5, 6).has_value());
}

TEST(AppWindowFunctionsTest, AnythingButTheApplicationsOwnQualifyingWindowIsNotFound) {
    const std::string title = kFunctionsTitle;
    struct Case {
        const char* name;
        std::function<void(MemoryDesktop&)> change;
        WindowHandle asked = 100;
    };
    const std::vector<Case> cases = {
        {"minimised", [](MemoryDesktop& d) { d.windows[100].iconic = true; }},
        {"hidden", [](MemoryDesktop& d) { d.windows[100].visible = false; }},
        {"disabled", [](MemoryDesktop& d) { d.windows[100].enabled = false; }},
        {"title one character longer", [&title](MemoryDesktop& d) { d.windows[100].text = title + "!"; }},
        {"title one character shorter",
         [&title](MemoryDesktop& d) { d.windows[100].text = title.substr(0, title.size() - 3); }},
        {"another main window class", [](MemoryDesktop& d) { d.windows[100].className = "Qt6QWindowIcon"; }},
        {"another process", [](MemoryDesktop& d) { d.windows[100].processId = 1; }},
        {"no handle", [](MemoryDesktop&) {}, 0},
        {"unknown handle", [](MemoryDesktop&) {}, 555},
        {"a child asked for", [](MemoryDesktop&) {}, 101},
        {"first child of another class",
         [](MemoryDesktop& d) {
             d.windows[102] = MemoryWindow{100, {}, "Edit", "", d.ownProcessId};
             d.windows[100].children = {102, 101};
         }},
        {"no child", [](MemoryDesktop& d) { d.windows[100].children.clear(); }},
        {"child is the window itself", [](MemoryDesktop& d) { d.windows[100].children = {100}; }},
        {"hidden view", [](MemoryDesktop& d) { d.windows[101].visible = false; }},
        {"disabled view", [](MemoryDesktop& d) { d.windows[101].enabled = false; }},
        {"view of another process", [](MemoryDesktop& d) { d.windows[101].processId = 77; }},
        {"view under another root",
         [](MemoryDesktop& d) {
             d.windows[300] = MemoryWindow{0, {}, "Other", "", d.ownProcessId};
             d.windows[101].parent = 300;
         }},
        {"view of 0 x 0",
         [](MemoryDesktop& d) {
             d.windows[101].client = {0, 0, 0, 0};
         }},
        {"view wider than 32767",
         [](MemoryDesktop& d) {
             d.windows[101].client = {0, 0, 32768, 10};
         }},
        {"view turned inside out",
         [](MemoryDesktop& d) {
             d.windows[101].client = {10, 0, 5, 10};
         }},
    };
    for (const Case& c : cases) {
        auto desktop = memoryAppDesktop(kFunctionsTitle);
        c.change(*desktop);
        MemoryWin32WindowApi api(desktop);
        EXPECT_FALSE(findBoundAppWindow(api, desktop->ownProcessId, c.asked, title).has_value()) << c.name;
    }
    // The largest view still counts.
    auto desktop = memoryAppDesktop(kFunctionsTitle);
    desktop->windows[101].client = {0, 0, 32767, 1};
    MemoryWin32WindowApi api(desktop);
    EXPECT_TRUE(findBoundAppWindow(api, desktop->ownProcessId, 100, title).has_value());
}

TEST(AppWindowFunctionsTest, WindowTextsAreReadCutToTheirBuffers) {
    auto desktop = memoryAppDesktop(kFunctionsTitle);
    desktop->windows[100].text = std::string(300, 'x');
    desktop->windows[100].className = std::string(200, 'c');
    MemoryWin32WindowApi api(desktop);
    EXPECT_EQ(readWindowText(api, 100), std::string(255, 'x'));
    EXPECT_EQ(readWindowClassName(api, 100), std::string(127, 'c'));
    EXPECT_EQ(readWindowText(api, 999), "");
    desktop->windows[100].text = "Окно ☃";
    EXPECT_EQ(readWindowText(api, 100), "Окно ☃");
}

TEST(AppWindowFunctionsTest, PrimaryExtentIsNoneWhenUnboundOrOutOfRange) {
    auto state = std::make_shared<MemoryDesktopInput>();
    EXPECT_EQ(primaryDisplayExtent(memoryDesktopInputLoader(state)), (ScreenExtent{1920, 1080}));
    for (const auto& [width, height] : {std::pair{0, 1080}, std::pair{1920, 0}, std::pair{32768, 1080}}) {
        state->width = width;
        state->height = height;
        EXPECT_FALSE(primaryDisplayExtent(memoryDesktopInputLoader(state)).has_value()) << width << "x" << height;
    }
    const DesktopInputApiLoader missing = []() -> std::unique_ptr<DesktopInputApi> {
        throw OperatingSystemError("No X display is available for desktop input.", 0);
    };
    EXPECT_FALSE(primaryDisplayExtent(missing).has_value());
}

TEST(AppWindowFunctionsTest, TheExpectedTitleIsTheOneTheHostGivesInEachEdition) {
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("NURV_Demo")), "NURV Демо");
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("nurv_demo.EXE")), "NURV Демо");
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("NURV")), "NURV");
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("NURV.exe")), "NURV");
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("Karisto.exe")), kStableMainWindowTitle);
    EXPECT_STREQ(mainWindowTitleOf(mainWindowEditionOf("NURV_Demo2")), kStableMainWindowTitle);
    // This test program is neither the demo nor the cloud executable.
    EXPECT_EQ(expectedMainWindowTitle(), kStableMainWindowTitle);
}

}  // namespace
}  // namespace nurv
