// The remote screen's input rules: the mapping onto the shown picture, the
// 40 ms move throttle on the fake clock, buttons, wheel ticks and keys.

#include "support/controller/remote_screen_input.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const RemoteScreenGeometry kWide{{1600, 900}, {1280, 1024}};

TEST(RemoteScreenPointerTest, PositionsMapOntoTheLetterboxedPicture) {
    struct Case {
        RemoteScreenPoint at;
        std::optional<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        {{237.5, 0}, std::pair(0.0, 0.0)}, {{100, 100}, std::nullopt},    {{1362.5, 900}, std::pair(1.0, 1.0)},
        {{800, 450}, std::pair(0.5, 0.5)}, {{1362.6, 450}, std::nullopt}, {{237.4, 450}, std::nullopt},
        {{800, 900.1}, std::nullopt},      {{800, -0.1}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<NormalizedPoint> mapped = mapViewPointToRemote(c.at, kWide.view, kWide.video);
        ASSERT_EQ(mapped.has_value(), c.expected.has_value()) << c.at.x << "," << c.at.y;
        if (!mapped) continue;
        EXPECT_DOUBLE_EQ(mapped->x(), c.expected->first) << c.at.x;
        EXPECT_DOUBLE_EQ(mapped->y(), c.expected->second) << c.at.y;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(mapViewPointToRemote({10, 10}, {0, 900}, {1280, 1024}));
    EXPECT_FALSE(mapViewPointToRemote({10, 10}, {1600, 900}, {0, 0}));
    EXPECT_FALSE(mapViewPointToRemote({10, 10}, {inf, 900}, {1280, 1024}));
    EXPECT_FALSE(mapViewPointToRemote({nan, 10}, {1600, 900}, {1280, 1024}));
}

TEST(RemoteScreenPointerTest, WheelDeltasBecomeTicksAndButtonsMustBeAlone) {
    const std::vector<std::pair<double, std::optional<int>>> wheel = {
        {100, -1}, {-360, 3}, {2000, -8},        {120, -1},
        {121, -2}, {-1, 1},   {0, std::nullopt}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const auto& [dy, ticks] : wheel) EXPECT_EQ(remoteWheelTicks(dy), ticks) << dy;
    EXPECT_EQ(remotePointerButtonOf(Qt::LeftButton), RemotePointerButton::primary);
    EXPECT_EQ(remotePointerButtonOf(Qt::RightButton), RemotePointerButton::secondary);
    EXPECT_EQ(remotePointerButtonOf(Qt::MiddleButton), RemotePointerButton::middle);
    EXPECT_EQ(remotePointerButtonOf(Qt::LeftButton | Qt::RightButton), std::nullopt);
    EXPECT_EQ(remotePointerButtonOf(Qt::BackButton), std::nullopt);
    EXPECT_EQ(remotePointerButtonOf(Qt::NoButton), std::nullopt);
}

class RemoteScreenInputTest : public ::testing::Test {
protected:
    RemoteScreenInputTest()
        : input(clock, RemoteScreenInput::Hooks{[this] { return active; }, [this] { return live; },
                                                [this](RemoteInputCommand command) { sent.push_back(command); }}) {}

    static RemoteInputCommand move(double x, double y) {
        return RemotePointerInput(RemotePointerAction::move, NormalizedPoint(x, y));
    }

    FakeClock clock;
    bool active = true;
    bool live = true;
    std::vector<RemoteInputCommand> sent;
    RemoteScreenInput input;
};

TEST_F(RemoteScreenInputTest, MovesAreSentAtMostEvery40MsWithTheLatestPosition) {
    input.pointerMove({800, 450}, kWide);  // no move before: sent at once
    clock.advance(10ms);
    input.pointerMove({237.5, 0}, kWide);
    clock.advance(10ms);
    input.pointerMove({1362.5, 900}, kWide);  // replaces the waiting one
    EXPECT_EQ(sent, std::vector<RemoteInputCommand>{move(0.5, 0.5)});
    EXPECT_TRUE(input.moveTimerRunning());
    clock.advance(19ms);
    EXPECT_EQ(sent.size(), 1u);
    clock.advance(1ms);  // 40 ms after the first
    EXPECT_EQ(sent, (std::vector<RemoteInputCommand>{move(0.5, 0.5), move(1, 1)}));
    // Continuous moves every 10 ms: one every 40 ms.
    for (int i = 0; i < 8; ++i) {
        clock.advance(10ms);
        input.pointerMove({800, 450}, kWide);
    }
    EXPECT_EQ(sent.size(), 4u);
    // After a pause of 40 ms or more a single move goes at once.
    clock.advance(200ms);
    sent.clear();
    input.pointerMove({237.5, 0}, kWide);
    EXPECT_EQ(sent, std::vector<RemoteInputCommand>{move(0, 0)});
    // Outside the picture nothing happens at all.
    input.pointerMove({100, 100}, kWide);
    EXPECT_FALSE(input.moveTimerRunning());
}

TEST_F(RemoteScreenInputTest, ADownDropsTheWaitingMoveAndAnUpOutsideUsesTheDownPosition) {
    input.pointerMove({800, 450}, kWide);
    clock.advance(5ms);
    input.pointerMove({900, 450}, kWide);
    input.pointerDown(1, Qt::LeftButton, {237.5, 0}, kWide);
    input.pointerUp(1, {100, 100}, kWide);
    clock.advance(100ms);
    const NormalizedPoint corner(0, 0);
    EXPECT_EQ(sent,
              (std::vector<RemoteInputCommand>{
                  move(0.5, 0.5), RemotePointerInput(RemotePointerAction::down, corner, RemotePointerButton::primary),
                  RemotePointerInput(RemotePointerAction::up, corner, RemotePointerButton::primary)}));
    EXPECT_FALSE(input.hasActivePointer(1));

    // Two buttons together: neither the down nor its release sends anything.
    sent.clear();
    input.pointerDown(2, Qt::LeftButton | Qt::RightButton, {800, 450}, kWide);
    input.pointerUp(2, {800, 450}, kWide);
    EXPECT_TRUE(sent.empty());
    // A down outside the picture, or while the session is not active, sends
    // nothing and leaves no pointer to release.
    input.pointerDown(3, Qt::RightButton, {100, 100}, kWide);
    active = false;
    input.pointerDown(4, Qt::RightButton, {800, 450}, kWide);
    input.wheel({800, 450}, 100, kWide);
    input.pointerMove({800, 450}, kWide);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(input.hasActivePointer(3));
    EXPECT_FALSE(input.hasActivePointer(4));
}

TEST_F(RemoteScreenInputTest, AMoveThatFallsDueAfterTheScreenClosedIsDropped) {
    input.pointerMove({800, 450}, kWide);
    input.pointerMove({900, 450}, kWide);
    live = false;
    clock.advance(40ms);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RemoteScreenInputTest, WheelCommandsCarryThePositionAndTicks) {
    input.wheel({800, 450}, 100, kWide);
    input.wheel({800, 450}, -360, kWide);
    input.wheel({800, 450}, 2000, kWide);
    input.wheel({100, 100}, 100, kWide);
    input.wheel({800, 450}, 0, kWide);
    const NormalizedPoint middle(0.5, 0.5);
    EXPECT_EQ(sent, (std::vector<RemoteInputCommand>{RemoteWheelInput(middle, -1), RemoteWheelInput(middle, 3),
                                                     RemoteWheelInput(middle, -8)}));
}

TEST_F(RemoteScreenInputTest, KeysTravelAsKeysOrTextAndNeverWithControlAltOrMeta) {
    struct Case {
        const char* name;
        std::vector<RemoteKeyEventFacts> events;
        std::vector<RemoteInputCommand> expected;
    };
    const RemoteKeyInput leftDown(RemoteKeyAction::down, RemoteApplicationKey::arrowLeft);
    const RemoteKeyInput leftUp(RemoteKeyAction::up, RemoteApplicationKey::arrowLeft);
    const std::vector<Case> cases = {
        {"Ctrl+C",
         {{true, false, Qt::Key_Control, Qt::ControlModifier, ""},
          {true, false, Qt::Key_C, Qt::ControlModifier, "\x03"},
          {false, false, Qt::Key_C, Qt::ControlModifier, "\x03"}},
         {}},
        {"Alt+Tab", {{true, false, Qt::Key_Tab, Qt::AltModifier, "\t"}}, {}},
        {"Windows key", {{true, false, Qt::Key_Meta, Qt::MetaModifier, ""}, {false, false, Qt::Key_Meta, {}, ""}}, {}},
        {"Shift+A",
         {{true, false, Qt::Key_A, Qt::ShiftModifier, "A"}, {false, false, Qt::Key_A, Qt::ShiftModifier, "A"}},
         {RemoteTextInput("A")}},
        {"held arrow",
         {{true, false, Qt::Key_Left, Qt::KeypadModifier, ""},
          {false, true, Qt::Key_Left, Qt::KeypadModifier, ""},
          {true, true, Qt::Key_Left, Qt::KeypadModifier, ""},
          {false, true, Qt::Key_Left, Qt::KeypadModifier, ""},
          {true, true, Qt::Key_Left, Qt::KeypadModifier, ""},
          {false, false, Qt::Key_Left, Qt::KeypadModifier, ""}},
         {leftDown, leftUp}},
        {"keypad enter",
         {{true, false, Qt::Key_Enter, Qt::KeypadModifier, "\r"}},
         {RemoteKeyInput(RemoteKeyAction::down, RemoteApplicationKey::enter)}},
        {"Cyrillic letter", {{true, false, 0x42f, {}, "я"}}, {RemoteTextInput("я")}},
        {"no text", {{true, false, Qt::Key_F2, {}, ""}}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        for (const RemoteKeyEventFacts& event : c.events) input.key(event);
        EXPECT_EQ(sent, c.expected) << c.name;
    }
    sent.clear();
    active = false;
    input.key({true, false, Qt::Key_A, {}, "a"});
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace nurv::testing
