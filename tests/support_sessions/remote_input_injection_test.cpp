// The injectors of a point computer's remote session: the window injector
// over an in-memory desktop, the desktop injector's INPUT records, and
// their refusals.
#include "core/base/errors.h"
#include "support/input/app_window_input_injector.h"
#include "support/input/desktop_input_injector.h"
#include "support/input/unavailable_injector.h"
#include "support/memory_desktop_input_api.h"
#include "support/memory_win32_window_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv {
namespace {

// Serves both as the title of the window in the memory desktop and as the title the binding
// expects; the two must be equal for a binding to succeed.
constexpr const char* kInjectorTitle = "NURV Демо";

Win32WindowApiLoader loaderOf(std::shared_ptr<MemoryDesktop> desktop) {
    // Each load makes a new API object over the same shared desktop, so a change the test makes
    // after binding is seen by the injector on its next call.
    return [desktop]() -> std::unique_ptr<Win32WindowApi> { return std::make_unique<MemoryWin32WindowApi>(desktop); };
}

RemoteInputCommand pointer(RemotePointerAction action, double x, double y,
                           std::optional<RemotePointerButton> button = std::nullopt) {
    // A move carries no button, hence the empty default; a down or an up names one.
    return RemotePointerInput(action, NormalizedPoint(x, y), button);
}

RemoteInputCommand key(RemoteKeyAction action, RemoteAppKey which) { return RemoteKeyInput(action, which); }

// Window 100 is the application's top window and 101 the view inside it that receives the
// messages. The desktop is declared first because the injector's initialiser uses it. Each test
// gets a new fixture, so no held button or key passes from one test to the next.
struct AppInjectorTest : ::testing::Test {
    std::shared_ptr<MemoryDesktop> desktop = memoryAppDesktop(kInjectorTitle);
    std::shared_ptr<RemoteInputInjector> injector = bindAppWindowInjector(100, loaderOf(desktop), kInjectorTitle);

    std::vector<PostedWindowMessage>& posted() { return desktop->posted; }
};

TEST(InputGeometryTest, FractionsMapOntoTheFirstToTheLastPixel) {
    struct Case {
        int extent;
        double fraction;
        int pixel;
    };
    // The fraction is scaled by extent - 1 and halves round up: 0.5 of 1280 is 639.5 and gives
    // 640, 0.25 of 3 is 0.5 and gives 1. Scaling by the full extent would put 1.0 one pixel
    // outside. An extent of 1 leaves pixel 0 for every fraction.
    for (const Case& c : {Case{1280, 1.0, 1279}, Case{1280, 0.5, 640}, Case{1280, 0.0, 0}, Case{1, 0.7, 0},
                          Case{1, 1.0, 0}, Case{3, 0.25, 1}, Case{32767, 1.0, 32766}})
        EXPECT_EQ(mapNormalizedToClient(c.extent, c.fraction), c.pixel) << c.extent << " " << c.fraction;

    struct Bad {
        int extent;
        double fraction;
        const char* message;
    };
    // NaN compares false with everything, so a check written as "below 0 or above 1" would let it
    // through; it needs a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values sit just outside each limit. Together with 32767 accepted above, 32768 refused
    // fixes the upper bound of the extent.
    for (const Bad& c : {Bad{1280, 1.01, "normalized coordinate must be a finite value from 0 to 1"},
                         Bad{1280, -0.01, "normalized coordinate must be a finite value from 0 to 1"},
                         Bad{1280, nan, "normalized coordinate must be a finite value from 0 to 1"},
                         Bad{0, 0.5, "client extent must be from 1 to 32767 pixels"},
                         Bad{32768, 0.5, "client extent must be from 1 to 32767 pixels"}}) {
        try {
            mapNormalizedToClient(c.extent, c.fraction);
            // Reached only if the call returned. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no error for " << c.extent << " " << c.fraction;
        } catch (const RemoteInputFormatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(InputGeometryTest, MessagePointsPackSigned16BitHalvesAndButtonsCombine) {
    // x goes into the low half and y into the high half, each as 16-bit two's complement: -1 is
    // FFFF and -2 is FFFE, which gives 0xFFFEFFFF.
    EXPECT_EQ(packMessagePoint(0x12, 0x34), 0x00340012u);
    EXPECT_EQ(packMessagePoint(-1, -2), 0xFFFEFFFFu);
    EXPECT_EQ(packMessagePoint(-32768, 32767), 0x7FFF8000u);
    // One past either end of the signed 16-bit range must throw; cutting off the high bits would
    // turn 32768 into -32768, a point on the opposite side.
    EXPECT_THROW(packMessagePoint(32768, 0), RemoteInputFormatError);
    EXPECT_THROW(packMessagePoint(0, -32769), RemoteInputFormatError);
    EXPECT_EQ(mouseKeyState({}), 0u);
    // The bits of the held buttons are combined: 0x0001 for primary and 0x0010 for middle give
    // 0x0011.
    EXPECT_EQ(mouseKeyState({RemotePointerButton::primary, RemotePointerButton::middle}), 0x0011u);
    EXPECT_EQ(mouseKeyState({RemotePointerButton::secondary}), 0x0002u);
}

TEST_F(AppInjectorTest, CommandsBecomeWindowMessagesToTheViewWindow) {
    ASSERT_TRUE(injector->isAvailable());
    // The cases run in order on one injector and build on each other, since held buttons show up
    // in wParam. A down counts its own button and an up no longer does: with primary and secondary
    // held, the primary up carries MK_RBUTTON alone. Moving or removing a case changes what the
    // later ones must expect.
    struct Case {
        RemoteInputCommand command;
        PostedWindowMessage message;
    };
    // The view is 1280 x 720 with its client at screen (10, 40).
    const std::vector<Case> cases = {
        {pointer(RemotePointerAction::move, 0.5, 0.0), {101, WM_MOUSEMOVE, 0, 0x00000280}},
        {pointer(RemotePointerAction::down, 1.0, 1.0, RemotePointerButton::primary),
         {101, WM_LBUTTONDOWN, MK_LBUTTON, (719 << 16) | 1279}},
        {pointer(RemotePointerAction::move, 0.0, 1.0), {101, WM_MOUSEMOVE, MK_LBUTTON, 719 << 16}},
        {pointer(RemotePointerAction::down, 0.0, 0.0, RemotePointerButton::secondary),
         {101, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0}},
        {pointer(RemotePointerAction::up, 0.0, 0.0, RemotePointerButton::primary), {101, WM_LBUTTONUP, MK_RBUTTON, 0}},
        {pointer(RemotePointerAction::up, 0.0, 0.0, RemotePointerButton::secondary), {101, WM_RBUTTONUP, 0, 0}},
        {pointer(RemotePointerAction::down, 0.0, 0.0, RemotePointerButton::middle),
         {101, WM_MBUTTONDOWN, MK_MBUTTON, 0}},
        // Ticks -3 put -360 (0xFE98) in the high half; the point is on the screen.
        {RemoteWheelInput(NormalizedPoint(0.0, 0.0), -3),
         {101, WM_MOUSEWHEEL, (0xFE98u << 16) | MK_MBUTTON, (40 << 16) | 10}},
        {RemoteWheelInput(NormalizedPoint(1.0, 1.0), 2),
         {101, WM_MOUSEWHEEL, (240u << 16) | MK_MBUTTON, (759 << 16) | 1289}},
        {pointer(RemotePointerAction::up, 0.0, 0.0, RemotePointerButton::middle), {101, WM_MBUTTONUP, 0, 0}},
        // Keys: repeat 1, scan code at 16..23, extended bit 24, release bits 30 and 31.
        {key(RemoteKeyAction::down, RemoteAppKey::enter), {101, WM_KEYDOWN, VK_RETURN, 0x001C0001}},
        {key(RemoteKeyAction::up, RemoteAppKey::enter), {101, WM_KEYUP, VK_RETURN, 0xC01C0001}},
        {key(RemoteKeyAction::down, RemoteAppKey::arrowLeft), {101, WM_KEYDOWN, VK_LEFT, 0x014B0001}},
        {key(RemoteKeyAction::up, RemoteAppKey::arrowLeft), {101, WM_KEYUP, VK_LEFT, 0xC14B0001}},
    };
    for (const Case& c : cases) {
        // Only the record of posts is cleared, not the held buttons and keys. The single entry
        // expected below therefore belongs to this command and shows that it posted nothing extra.
        posted().clear();
        const InjectionResult result = injector->inject(c.command);
        EXPECT_TRUE(result.accepted) << result.reason.value_or("");
        // Must stop the test on a mismatch, because the next line reads element 0.
        ASSERT_EQ(posted().size(), 1u);
        EXPECT_EQ(posted()[0], c.message)
            << std::hex << posted()[0].message << " " << posted()[0].wParam << " " << posted()[0].lParam;
    }
}

TEST_F(AppInjectorTest, TextGoesAsOneCharacterMessagePerUtf16Unit) {
    ASSERT_TRUE(injector->inject(RemoteTextInput("ab")).accepted);
    // Three units for two characters: the Cyrillic letter is 0x042F, and the emoji lies above
    // 0xFFFF, so it goes as the surrogate pair 0xD83D, 0xDE00.
    ASSERT_TRUE(injector->inject(RemoteTextInput("Я😀")).accepted);
    const std::vector<PostedWindowMessage> expected = {{101, WM_CHAR, u'a', 1},
                                                       {101, WM_CHAR, u'b', 1},
                                                       {101, WM_CHAR, 0x042F, 1},
                                                       {101, WM_CHAR, 0xD83D, 1},
                                                       {101, WM_CHAR, 0xDE00, 1}};
    EXPECT_EQ(posted(), expected);

    // What was posted before the refusal stays posted.
    posted().clear();
    // Lets exactly one more post through: the x arrives, the y is refused and the z is not posted.
    desktop->failPostsFrom = desktop->postAttempts + 1;
    const InjectionResult refused = injector->inject(RemoteTextInput("xyz"));
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.reason, "the application window stopped accepting text");
    EXPECT_EQ(posted().size(), 1u);
}

TEST_F(AppInjectorTest, StateRefusalsLeaveTheHeldSetsAsTheyWere) {
    struct Case {
        RemoteInputCommand command;
        const char* reason;  // nullptr: accepted
    };
    // Order matters here too: the first up is refused because nothing is held yet, and each second
    // down is refused because the one before it was accepted.
    const std::vector<Case> cases = {
        {pointer(RemotePointerAction::up, 0.2, 0.2, RemotePointerButton::primary), "pointer button is not down"},
        {pointer(RemotePointerAction::down, 0.2, 0.2, RemotePointerButton::primary), nullptr},
        {pointer(RemotePointerAction::down, 0.3, 0.3, RemotePointerButton::primary), "pointer button is already down"},
        {key(RemoteKeyAction::up, RemoteAppKey::tab), "key is not down"},
        {key(RemoteKeyAction::down, RemoteAppKey::tab), nullptr},
        {key(RemoteKeyAction::down, RemoteAppKey::tab), "key is already down"},
    };
    for (const Case& c : cases) {
        const InjectionResult result = injector->inject(c.command);
        EXPECT_EQ(result.accepted, c.reason == nullptr);
        // The reason is compared for refusals only; a null pointer in the table stands for
        // acceptance.
        if (c.reason != nullptr) {
            EXPECT_EQ(result.reason, c.reason);
        }
    }
    // The held sets are not part of the injector interface, so the test needs the concrete type.
    // The pointer is borrowed; the fixture's shared pointer keeps the object alive.
    auto* window = dynamic_cast<AppWindowInputInjector*>(injector.get());
    ASSERT_NE(window, nullptr);
    // One button and one key remain: the refused second downs neither added nor dropped anything.
    EXPECT_EQ(window->heldButtons(), HeldPointerButtons{RemotePointerButton::primary});
    EXPECT_EQ(window->heldKeys(), HeldApplicationKeys{RemoteAppKey::tab});

    // Unmapped keys, failed posts and unreachable wheel points are refused
    // and change nothing.
    desktop->scanCodes.erase(VK_HOME);
    // The refused key must not count as held, which the comparison of the held keys at the end of
    // the test confirms.
    EXPECT_EQ(injector->inject(key(RemoteKeyAction::down, RemoteAppKey::home)).reason,
              "Windows could not map the permitted application key");
    // A failed conversion to screen coordinates gives the same reason as a point that is out of
    // range.
    desktop->clientToScreenFails = true;
    EXPECT_EQ(injector->inject(RemoteWheelInput(NormalizedPoint(0.5, 0.5), 1)).reason,
              "wheel coordinates are outside the Windows message range");
    desktop->clientToScreenFails = false;
    // The right edge now lies at 32000 + 1279 = 33279 on the screen, beyond the 32767 that a
    // signed 16-bit half can hold.
    desktop->windows[101].screenOrigin = {32000, 0};
    EXPECT_EQ(injector->inject(RemoteWheelInput(NormalizedPoint(1.0, 0.5), 1)).reason,
              "wheel coordinates are outside the Windows message range");
    // From here on every post fails, so the commands below get past their state checks and are
    // refused only at the post.
    desktop->failPostsFrom = 0;
    EXPECT_EQ(injector->inject(pointer(RemotePointerAction::up, 0.5, 0.5, RemotePointerButton::primary)).reason,
              "the application window did not accept the pointer event");
    EXPECT_EQ(injector->inject(key(RemoteKeyAction::up, RemoteAppKey::tab)).reason,
              "the application window did not accept the key event");
    // With the view back at its usual place the wheel point is in range again, so the refusal
    // comes from the post and not from the coordinates.
    desktop->windows[101].screenOrigin = {10, 40};
    EXPECT_EQ(injector->inject(RemoteWheelInput(NormalizedPoint(0.5, 0.5), 1)).reason,
              "the application window did not accept the wheel event");
    // An up that could not be posted leaves its button or key held. Had it been dropped from the
    // set, a later release would no longer know that it must be let go.
    EXPECT_EQ(window->heldButtons(), HeldPointerButtons{RemotePointerButton::primary});
    EXPECT_EQ(window->heldKeys(), HeldApplicationKeys{RemoteAppKey::tab});
}

TEST_F(AppInjectorTest, InputAimedElsewhereIsRefusedAndNothingIsPosted) {
    // Another program's window in front, ours behind it.
    desktop->windows[500] = MemoryWindow{0, {}, "Chrome_WidgetWin_1", "Другая программа", 9999};
    // Apart from the case that swaps the view and the one that erases the top window, each entry
    // changes a single property: which window is in front, or a window's visibility, minimised or
    // enabled state, title, class or process. One failed condition must be enough to refuse input.
    const std::vector<std::function<void()>> elsewhere = {
        [this] { desktop->foreground = 500; },
        [this] { desktop->foreground = 0; },
        [this] { desktop->windows[100].visible = false; },
        [this] { desktop->windows[100].iconic = true; },
        [this] { desktop->windows[100].enabled = false; },
        [this] { desktop->windows[100].text = "NURV Демо (изменено)"; },
        [this] { desktop->windows[100].className = "OtherClass"; },
        [this] { desktop->windows[101].className = "OtherView"; },
        [this] { desktop->windows[101].processId = 9999; },
        // A new view window in place of the bound one.
        [this] {
            // The copy has the same class and process as the old view and differs only in its
            // handle, so the binding has to compare the handle as well.
            desktop->windows[102] = desktop->windows[101];
            desktop->windows[100].children = {102};
        },
        [this] { desktop->windows.erase(100); },
    };
    for (std::size_t i = 0; i < elsewhere.size(); ++i) {
        // The contents are replaced inside the same desktop object, so the damage done by one case
        // does not reach the next.
        auto fresh = memoryAppDesktop(kInjectorTitle);
        *desktop = *fresh;
        // Bound while everything is in order and changed only afterwards, so the refusal shows
        // that the conditions are tested again on use and not just at binding.
        const auto bound = bindAppWindowInjector(100, loaderOf(desktop), kInjectorTitle);
        ASSERT_TRUE(bound->isAvailable());
        elsewhere[i]();
        EXPECT_FALSE(bound->isAvailable()) << "case " << i;
        const InjectionResult result = bound->inject(pointer(RemotePointerAction::move, 0.5, 0.5));
        EXPECT_FALSE(result.accepted) << "case " << i;
        EXPECT_EQ(result.reason, "the bound Karisto window is not foreground or is no longer valid") << "case " << i;
        // Refusal alone is not enough: no message may have gone out before the condition was found
        // broken.
        EXPECT_TRUE(desktop->posted.empty()) << "case " << i;
    }
}

TEST_F(AppInjectorTest, ADialogOfTheApplicationInFrontTakesTheInputAtThePointThePictureShows) {
    // A dialog of the application at screen (110, 140): the view's client
    // point (x, y) is its (x - 100, y - 100).
    MemoryWindow dialog{0, {}, "QDialog", "Новый прокат", desktop->ownProcessId};
    dialog.client = {0, 0, 600, 400};
    // The view's origin is (10, 40), so the two differ by (100, 100). View pixel (320, 180)
    // becomes (220, 80) in the dialog, packed as (80 << 16) | 220.
    dialog.screenOrigin = {110, 140};
    desktop->windows[300] = dialog;
    // The injector stays bound to window 100. The dialog is accepted because it is in front and
    // has the application's own process id.
    desktop->foreground = 300;
    ASSERT_TRUE(injector->isAvailable());
    // Mouse points are relative to the dialog, so view pixel (0, 0) becomes (-100, -100), and -100
    // is 0xFF9C in each half. The wheel takes screen coordinates and still carries (10, 40), the
    // view's corner. Keys and text have no point; for them only the receiving window changes.
    struct Case {
        RemoteInputCommand command;
        PostedWindowMessage message;
    };
    // 0.25 of 1280 x 720 is view pixel (320, 180).
    const std::vector<Case> cases = {
        {pointer(RemotePointerAction::move, 0.25, 0.25), {300, WM_MOUSEMOVE, 0, (80 << 16) | 220}},
        {pointer(RemotePointerAction::down, 0.25, 0.25, RemotePointerButton::primary),
         {300, WM_LBUTTONDOWN, MK_LBUTTON, (80 << 16) | 220}},
        {pointer(RemotePointerAction::up, 0.25, 0.25, RemotePointerButton::primary),
         {300, WM_LBUTTONUP, 0, (80 << 16) | 220}},
        // Left of the dialog: its own client point, negative.
        {pointer(RemotePointerAction::move, 0.0, 0.0), {300, WM_MOUSEMOVE, 0, 0xFF9CFF9Cu}},
        {RemoteWheelInput(NormalizedPoint(0.0, 0.0), 1), {300, WM_MOUSEWHEEL, 120u << 16, (40 << 16) | 10}},
        {key(RemoteKeyAction::down, RemoteAppKey::tab), {300, WM_KEYDOWN, VK_TAB, 0x000F0001}},
        {key(RemoteKeyAction::up, RemoteAppKey::tab), {300, WM_KEYUP, VK_TAB, 0xC00F0001}},
        {RemoteTextInput("Ж"), {300, WM_CHAR, 0x0416, 1}},
    };
    // As before, held state carries over between the cases: the up shows wParam 0 only because the
    // down before it was accepted.
    for (const Case& c : cases) {
        posted().clear();
        const InjectionResult result = injector->inject(c.command);
        EXPECT_TRUE(result.accepted) << result.reason.value_or("");
        ASSERT_EQ(posted().size(), 1u);
        EXPECT_EQ(posted()[0], c.message)
            << std::hex << posted()[0].message << " " << posted()[0].wParam << " " << posted()[0].lParam;
    }

    // What the dialog holds is let go there, also once another program is
    // in front; the main window in front again takes the input itself.
    ASSERT_TRUE(
        injector->inject(pointer(RemotePointerAction::down, 0.25, 0.25, RemotePointerButton::secondary)).accepted);
    // The button pressed in the dialog is still held while the front changes. Text follows the
    // window in front for each command, so it now goes to the view, and the later up is still
    // accepted because the hold was kept.
    desktop->foreground = 100;
    posted().clear();
    ASSERT_TRUE(injector->inject(RemoteTextInput("a")).accepted);
    EXPECT_EQ(posted(), (std::vector<PostedWindowMessage>{{101, WM_CHAR, u'a', 1}}));
    ASSERT_TRUE(
        injector->inject(pointer(RemotePointerAction::up, 0.25, 0.25, RemotePointerButton::secondary)).accepted);

    // A window of another program, or a hidden or minimised one of ours,
    // in front gets nothing.
    for (const auto& change : std::vector<std::function<void()>>{[this] {
                                                                     desktop->windows[300].processId = 9999;
                                                                     desktop->foreground = 300;
                                                                 },
                                                                 [this] {
                                                                     desktop->windows[300].visible = false;
                                                                     desktop->foreground = 300;
                                                                 },
                                                                 [this] {
                                                                     desktop->windows[300].iconic = true;
                                                                     desktop->foreground = 300;
                                                                 }}) {
        // Restores the whole dialog first, so each change acts alone and not on top of the one
        // before.
        desktop->windows[300] = dialog;
        change();
        posted().clear();
        EXPECT_FALSE(injector->isAvailable());
        // The main window is still there, but it does not stand in for an unsuitable window in
        // front; the text is refused instead of going to the view.
        EXPECT_EQ(injector->inject(RemoteTextInput("b")).reason, kAppWindowNotForeground);
        EXPECT_TRUE(posted().empty());
    }
}

TEST_F(AppInjectorTest, ASecondClickWithinTheDoubleClickTimeAndSpotIsOneDoubleClick) {
    // The expected message of each click depends on the clicks before it, so the rows form one
    // sequence and cannot be reordered.
    struct Click {
        std::uint32_t afterMs;  // since the click before
        double x;
        RemotePointerButton button;
        std::uint32_t down;  // the message of its down
    };
    const auto primary = RemotePointerButton::primary;
    const auto secondary = RemotePointerButton::secondary;
    // 0.5 of 1280 is pixel 640; 0.5008 is 641, 0.5016 is 642 (the edge of
    // the spot), 0.5024 is 643.
    const std::vector<Click> clicks = {
        {0, 0.5, primary, WM_LBUTTONDOWN},         {300, 0.5, primary, WM_LBUTTONDBLCLK},
        {100, 0.5, primary, WM_LBUTTONDOWN},       {500, 0.5016, primary, WM_LBUTTONDBLCLK},
        {900, 0.5, primary, WM_LBUTTONDOWN},       {501, 0.5, primary, WM_LBUTTONDOWN},
        {10, 0.5024, primary, WM_LBUTTONDOWN},     {10, 0.5024, secondary, WM_RBUTTONDOWN},
        {10, 0.5024, secondary, WM_RBUTTONDBLCLK}, {10, 0.5024, primary, WM_LBUTTONDOWN},
    };
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const Click& c = clicks[i];
        // The clock moves only here, so the time between two downs is exactly afterMs; the up
        // shares the tick of its down.
        desktop->tickCount += c.afterMs;
        posted().clear();
        ASSERT_TRUE(injector->inject(pointer(RemotePointerAction::down, c.x, 0.5, c.button)).accepted) << i;
        ASSERT_TRUE(injector->inject(pointer(RemotePointerAction::up, c.x, 0.5, c.button)).accepted) << i;
        // Two messages also for a double click: WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK takes the
        // place of the second down and is not sent in addition to it.
        ASSERT_EQ(posted().size(), 2u) << i;
        EXPECT_EQ(posted()[0].message, c.down) << "click " << i;
        // The up is the ordinary one whichever kind of down came before.
        EXPECT_EQ(posted()[1].message, buttonUpMessage(c.button)) << "click " << i;
    }
}

TEST_F(AppInjectorTest, ReleaseLetsGoOfHeldInputEvenInTheBackgroundAndClosesForGood) {
    ASSERT_TRUE(injector->inject(pointer(RemotePointerAction::down, 0.5, 0.25, RemotePointerButton::primary)).accepted);
    ASSERT_TRUE(injector->inject(key(RemoteKeyAction::down, RemoteAppKey::arrowLeft)).accepted);
    posted().clear();
    // With no window in front a new command would be refused, but the release must still go out,
    // or the application would be left with a pressed button and key.
    desktop->foreground = 0;
    injector->releaseHeldInput();
    // Buttons go before keys. The button is let go at the last pointer position, (640, 180) for
    // 0.5 and 0.25, and wParam is 0 because nothing is held any more.
    const std::vector<PostedWindowMessage> expected = {{101, WM_LBUTTONUP, 0, (180 << 16) | 640},
                                                       {101, WM_KEYUP, VK_LEFT, 0xC14B0001}};
    EXPECT_EQ(posted(), expected);

    posted().clear();
    // The first call emptied the held sets, so a repeated release posts nothing and does no harm.
    injector->releaseHeldInput();
    EXPECT_TRUE(posted().empty());
    // Bringing the window back to the front rules out the foreground check as the cause: the
    // refusal that follows comes from the closed session, as its reason says.
    desktop->foreground = 100;
    EXPECT_FALSE(injector->isAvailable());
    EXPECT_EQ(injector->inject(pointer(RemotePointerAction::move, 0.5, 0.5)).reason,
              "remote application input session is closed");
}

TEST(AppInjectorBindingTest, BindingRefusesWhatIsNotTheApplicationsOwnWindow) {
    // A refused binding still returns an injector, one that only carries its reason, so a failed
    // cast to that type means the binding succeeded.
    const auto reasonOf = [](const std::shared_ptr<RemoteInputInjector>& bound) {
        auto* unavailable = dynamic_cast<UnavailableInjector*>(bound.get());
        return unavailable == nullptr ? std::string("bound") : unavailable->reason();
    };
    auto desktop = memoryAppDesktop(kInjectorTitle);
    // Handle 0 means that there is no window at all and has its own reason; a handle such as 77
    // that is not the application's window gets the other one.
    EXPECT_EQ(reasonOf(bindAppWindowInjector(0, loaderOf(desktop), kInjectorTitle)),
              "the Karisto window is not active");
    EXPECT_EQ(reasonOf(bindAppWindowInjector(77, loaderOf(desktop), kInjectorTitle)),
              "the target is not the current Karisto window");
    // A handle inside the window binds its root.
    EXPECT_EQ(reasonOf(bindAppWindowInjector(101, loaderOf(desktop), kInjectorTitle)), "bound");
    // The expected title is only the beginning of the real one. It has to match in full, otherwise
    // a window with a similar name could be bound.
    EXPECT_EQ(reasonOf(bindAppWindowInjector(100, loaderOf(desktop), "NURV")),
              "the target is not the current Karisto window");
    // The loader's exception must not leave the binding. It becomes a fixed reason, and the text
    // and code of the error do not appear in it.
    const Win32WindowApiLoader missing = []() -> std::unique_ptr<Win32WindowApi> {
        throw OperatingSystemError("user32.dll is missing", 126);
    };
    EXPECT_EQ(reasonOf(bindAppWindowInjector(100, missing, kInjectorTitle)), "safe Windows window binding failed");

    UnavailableInjector unavailable("the Karisto window is not active");
    EXPECT_FALSE(unavailable.isAvailable());
    // Every command is answered with the reason given at construction, so the caller learns why
    // the binding failed even if it only calls inject.
    EXPECT_EQ(unavailable.inject(RemoteTextInput("a")).reason, "the Karisto window is not active");
}

// The bytes of one 40-byte INPUT record, little-endian.
std::vector<std::uint8_t> recordBytes(std::initializer_list<std::pair<int, std::uint32_t>> words32,
                                      std::initializer_list<std::pair<int, std::uint16_t>> words16 = {}) {
    // Starts from zeros, so comparing whole records also checks that padding and unused fields
    // were left at zero.
    std::vector<std::uint8_t> bytes(40, 0);
    // Shifting out the bytes makes the result independent of the host's byte order: 0x8001 at
    // offset 20 is stored as 01 80 00 00.
    for (const auto& [offset, value] : words32)
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
    for (const auto& [offset, value] : words16)
        for (int i = 0; i < 2; ++i)
            bytes[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> records) {
    std::vector<std::uint8_t> all;
    // The order of the arguments is the order of the records in the batch, so a comparison also
    // checks the sequence.
    for (const auto& record : records) all.insert(all.end(), record.begin(), record.end());
    return all;
}

std::vector<std::uint8_t> mouseRecord(std::int32_t dx, std::int32_t dy, std::uint32_t data, std::uint32_t flags) {
    // The type, 0 for mouse, takes the first 4 bytes; the union starts at 8 because it is aligned
    // for a pointer. In it dx, dy, the wheel data and the flags follow at 4-byte steps. The casts
    // keep the bit pattern of negative values.
    return recordBytes(
        {{0, 0}, {8, static_cast<std::uint32_t>(dx)}, {12, static_cast<std::uint32_t>(dy)}, {16, data}, {20, flags}});
}

std::vector<std::uint8_t> keyboardRecord(std::uint16_t vk, std::uint16_t scan, std::uint32_t flags) {
    // Type 1 is a keyboard record. The virtual key and the scan code are 16 bits each and share
    // the word at offset 8, which puts the flags at 12.
    return recordBytes({{0, 1}, {12, flags}}, {{8, vk}, {10, scan}});
}

TEST(DesktopInjectorTest, EachCommandIsOneBatchOfInputRecords) {
    auto state = std::make_shared<MemoryDesktopInput>();
    auto injector = createDesktopInputInjector(memoryDesktopInputLoader(state));
    ASSERT_TRUE(injector->isAvailable());
    struct Case {
        RemoteInputCommand command;
        std::vector<std::uint8_t> batch;
    };
    // Positions are absolute on a scale of 0 to 65535, so 0.5 is 32767.5 and rounds to 32768.
    // Button and wheel records carry no position, so a move (0x8001) comes first in the same
    // batch. Three wheel ticks down are 3 times -120, or -360. Text uses key 0 and the unit in the
    // scan field, a down (0x0004) and an up (0x0006) for each. Unlike the window injector, this
    // one refuses no repeated down and no up without a down.
    const std::vector<Case> cases = {
        {pointer(RemotePointerAction::move, 1.0, 1.0), mouseRecord(65535, 65535, 0, 0x8001)},
        {pointer(RemotePointerAction::move, 0.5, 0.0), mouseRecord(32768, 0, 0, 0x8001)},
        {pointer(RemotePointerAction::down, 0.0, 0.0, RemotePointerButton::primary),
         joined({mouseRecord(0, 0, 0, 0x8001), mouseRecord(0, 0, 0, 0x0002)})},
        // An up without a down still moves and releases.
        {pointer(RemotePointerAction::up, 0.0, 0.0, RemotePointerButton::secondary),
         joined({mouseRecord(0, 0, 0, 0x8001), mouseRecord(0, 0, 0, 0x0010)})},
        {pointer(RemotePointerAction::down, 0.0, 0.0, RemotePointerButton::middle),
         joined({mouseRecord(0, 0, 0, 0x8001), mouseRecord(0, 0, 0, 0x0020)})},
        {RemoteWheelInput(NormalizedPoint(0.0, 1.0), -3),
         joined({mouseRecord(0, 65535, 0, 0x8001), mouseRecord(0, 0, static_cast<std::uint32_t>(-360), 0x0800)})},
        {key(RemoteKeyAction::down, RemoteAppKey::delete_), keyboardRecord(46, 0, 0)},
        // A second down of the same key is sent again.
        {key(RemoteKeyAction::down, RemoteAppKey::delete_), keyboardRecord(46, 0, 0)},
        {key(RemoteKeyAction::up, RemoteAppKey::pageUp), keyboardRecord(33, 0, 0x0002)},
        {RemoteTextInput("ab"), joined({keyboardRecord(0, u'a', 0x0004), keyboardRecord(0, u'a', 0x0006),
                                        keyboardRecord(0, u'b', 0x0004), keyboardRecord(0, u'b', 0x0006)})},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        state->batches.clear();
        EXPECT_TRUE(injector->inject(cases[i].command).accepted) << "case " << i;
        // All records of a command go in one call, so other input cannot slip in between the move
        // and the click that relies on it.
        ASSERT_EQ(state->batches.size(), 1u) << "case " << i;
        EXPECT_EQ(state->batches[0], cases[i].batch) << "case " << i;
        // The size passed with the batch has to be that of one record, not of the whole batch.
        EXPECT_EQ(state->recordSizes.back(), 40);
    }
}

TEST(DesktopInjectorTest, ReleaseSendsTheUpsOfHeldInputOnceAndClosesForGood) {
    auto state = std::make_shared<MemoryDesktopInput>();
    auto injector = createDesktopInputInjector(memoryDesktopInputLoader(state));
    ASSERT_TRUE(injector->inject(pointer(RemotePointerAction::down, 0.1, 0.1, RemotePointerButton::primary)).accepted);
    ASSERT_TRUE(injector->inject(key(RemoteKeyAction::down, RemoteAppKey::arrowLeft)).accepted);
    // Drops the batches of the two downs, so that the release can be counted by itself.
    state->batches.clear();
    injector->releaseHeldInput();
    ASSERT_EQ(state->batches.size(), 1u);
    // Both ups share one batch, button before key. No move precedes them, so the button is let go
    // wherever the pointer is.
    EXPECT_EQ(state->batches[0], joined({mouseRecord(0, 0, 0, 0x0004), keyboardRecord(37, 0, 0x0002)}));
    injector->releaseHeldInput();
    // The count stays at 1 because nothing is held after the first release.
    EXPECT_EQ(state->batches.size(), 1u);
    EXPECT_FALSE(injector->isAvailable());
    EXPECT_EQ(injector->inject(RemoteTextInput("a")).reason, "remote desktop input session is closed");
}

TEST(DesktopInjectorTest, ShortBatchesAndBadGeometryAreRefused) {
    auto state = std::make_shared<MemoryDesktopInput>();
    auto injector = createDesktopInputInjector(memoryDesktopInputLoader(state));
    // One character needs two records, a down and an up. With only one of them reported as
    // inserted the command counts as refused, not as partly done.
    state->inserted = 1;
    EXPECT_EQ(injector->inject(RemoteTextInput("a")).reason, "Windows did not accept the complete desktop input batch");

    MemoryDesktopInputApi api(state);
    // An empty batch is refused with a reason of its own, even though this state would report one
    // record as inserted.
    EXPECT_EQ(sendDesktopInputs(api, {}).reason, "empty desktop input batch");

    const auto reasonOf = [](const std::shared_ptr<RemoteInputInjector>& made) {
        auto* unavailable = dynamic_cast<UnavailableInjector*>(made.get());
        return unavailable == nullptr ? std::string("made") : unavailable->reason();
    };
    // Width and height must each be from 1 to 32767. Each pair breaks the rule in its own way: a
    // zero width, a height one too large, and both negative. The refusal comes at creation, before
    // any command.
    for (const auto& [width, height] : {std::pair{0, 1080}, std::pair{1920, 32768}, std::pair{-5, -5}}) {
        auto odd = std::make_shared<MemoryDesktopInput>();
        odd->width = width;
        odd->height = height;
        EXPECT_EQ(reasonOf(createDesktopInputInjector(memoryDesktopInputLoader(odd))),
                  "the primary Windows desktop geometry is unavailable");
    }
    // As with the window binding, a loader that throws yields an injector with a fixed reason;
    // neither the exception nor its text reaches the caller.
    const DesktopInputApiLoader missing = []() -> std::unique_ptr<DesktopInputApi> {
        throw OperatingSystemError("No X display is available for desktop input.", 0);
    };
    EXPECT_EQ(reasonOf(createDesktopInputInjector(missing)), "safe Windows desktop input initialization failed");
}

}  // namespace
}  // namespace nurv
