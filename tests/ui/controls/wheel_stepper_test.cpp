#include "ui/controls/wheel_stepper.h"
#include "ui/controls/animated_roll_value.h"
#include "ui/controls/wheel_stepping.h"

#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

TEST(WheelDeltaSteps, SizeToSteps) {
    const std::pair<double, int> cases[] = {{0, 0},   {50, 1},    {-50, -1},  {99, 1},      {100, 1}, {180, 2},
                                            {600, 5}, {-600, -5}, {2000, 12}, {-2000, -12}, {120, 1}};
    for (const auto& [delta, steps] : cases) EXPECT_EQ(wheelDeltaToSteps(delta), steps) << delta;
}

class WheelSteppingTest : public ::testing::Test {
protected:
    void SetUp() override {
        stepping.setStepCallback([this](int direction) -> std::optional<int> {
            steps.push_back(direction);
            return reported;
        });
    }
    testing::FakeClock clock;
    std::vector<int> steps;
    std::vector<int> ticks;
    std::optional<int> reported;
    WheelStepping stepping{clock, [this](int n) { ticks.push_back(n); }};
};

TEST_F(WheelSteppingTest, StepsRunOneAtATime16MsApartWithATickEach) {
    stepping.addSteps(3);
    EXPECT_EQ(steps, std::vector<int>{1});
    clock.advance(15ms);
    EXPECT_EQ(steps.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(steps.size(), 2u);
    clock.advance(16ms);
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ticks, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(WheelSteppingTest, BackAtZeroCancelsAndTheAccumulatorIsLimited) {
    stepping.addSteps(3);   // one runs now, two pending
    stepping.addSteps(-2);  // back at zero
    EXPECT_EQ(stepping.pending(), 0);
    clock.advance(100ms);
    EXPECT_EQ(steps.size(), 1u);
    stepping.addSteps(500);
    EXPECT_EQ(stepping.pending(), 95);  // 96 accumulated, one taken at once
}

TEST_F(WheelSteppingTest, TicksFollowTheReportedStepsAndDisabledIgnores) {
    reported = 0;  // at the end of the range: nothing moved
    stepping.addSteps(1);
    EXPECT_TRUE(ticks.empty());
    reported = 2;
    stepping.addSteps(-1);
    EXPECT_EQ(ticks, std::vector<int>{2});
    stepping.setEnabled(false);
    stepping.addSteps(4);
    clock.advance(1s);
    EXPECT_EQ(steps.size(), 2u);
}

// The step function: what a turn of so many steps does with what the step
// action reports each time (nothing reported: the step asked for).
TEST(WheelSteppingTable, StepsTicksAndPendingForWhatEachStepReports) {
    struct Case {
        const char* name;
        int limit;
        int added;
        std::vector<std::optional<int>> reports;  // per step, the last one repeats
        std::vector<int> steps;
        std::vector<int> ticks;
        int pendingAfterFirst;  // signed like the turn
    };
    const Case cases[] = {
        {"forward", kWheelStepLimit, 3, {1}, {1, 1, 1}, {1, 1, 1}, 2},
        {"backward ticks too", kWheelStepLimit, -3, {-1}, {-1, -1, -1}, {1, 1, 1}, -2},
        {"backward two positions a step", kWheelStepLimit, -2, {-2}, {-1, -1}, {2, 2}, -1},
        {"backward, nothing reported", kWheelStepLimit, -2, {std::nullopt}, {-1, -1}, {1, 1}, -1},
        {"forward to the end of the range", kWheelStepLimit, 5, {1, 1, 0}, {1, 1, 1}, {1, 1}, 4},
        {"backward to the end of the range", kWheelStepLimit, -5, {-1, 0}, {-1, -1}, {1}, -4},
        {"at the end at once", kWheelStepLimit, 4, {0}, {1}, {}, 0},
        {"the duration wheel's bound",
         kDurationWheelStepLimit,
         -60,
         {-1},
         std::vector<int>(48, -1),
         std::vector<int>(48, 1),
         -47},
        {"the time wheel's bound", kWheelStepLimit, 100, {1}, std::vector<int>(96, 1), std::vector<int>(96, 1), 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeClock clock;
        std::vector<int> steps;
        std::vector<int> ticks;
        WheelStepping stepping(clock, [&](int n) { ticks.push_back(n); });
        stepping.setLimit(c.limit);
        stepping.setStepCallback([&](int direction) {
            steps.push_back(direction);
            return c.reports[std::min(steps.size(), c.reports.size()) - 1];
        });
        stepping.addSteps(c.added);
        EXPECT_EQ(stepping.pending(), c.pendingAfterFirst);
        for (int i = 0; i < 200 && clock.pendingCalls() > 0; ++i) clock.advance(kWheelStepInterval);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(stepping.pending(), 0);
        EXPECT_EQ(clock.pendingCalls(), 0u);
    }
}

// Delivers a notch as the application delivers a real one: to the widget
// under the pointer, then to its parents while it is ignored (synthesized
// events are not propagated by Qt itself).
void wheel(QWidget* target, int angleDeltaY) {
    for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &event);
        if (event.isAccepted()) return;
    }
}

TEST(WheelStepper, NestedSteppersMoveTheInnerOneOnlyAndDisabledPassesTheWheelOn) {
    testing::FakeClock clock;
    int outerSteps = 0, innerSteps = 0, innerNext = 0, innerPrevious = 0;
    WheelStepperOptions outerSpec;
    outerSpec.values = {QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"), QStringLiteral("11"),
                        QStringLiteral("12")};
    outerSpec.step = [&](int) -> std::optional<int> {
        ++outerSteps;
        return 1;
    };
    WheelStepper outer(outerSpec, clock, [](int) {});
    auto* layout = new QVBoxLayout(&outer);
    WheelStepperOptions innerSpec = outerSpec;
    innerSpec.step = [&](int) -> std::optional<int> {
        ++innerSteps;
        return 1;
    };
    auto* inner = new WheelStepper(innerSpec, clock, [](int) {});
    layout->addWidget(inner);
    outer.resize(200, 300);
    outer.show();
    wheel(inner, -120);  // one notch down
    clock.advance(1s);
    EXPECT_EQ(innerSteps, 1);
    EXPECT_EQ(outerSteps, 0);

    // Without a step callback: next for downward, previous for upward.
    innerSpec.step = nullptr;
    innerSpec.next = [&] { ++innerNext; };
    innerSpec.previous = [&] { ++innerPrevious; };
    inner->setOptions(innerSpec);
    wheel(inner, -120);
    wheel(inner, 240);
    EXPECT_EQ(innerNext, 1);
    EXPECT_EQ(innerPrevious, 1);

    // A disabled inner stepper leaves the notch to the one around it.
    innerSpec.enabled = false;
    inner->setOptions(innerSpec);
    wheel(inner, -600);
    clock.advance(1s);
    EXPECT_EQ(innerNext, 1);
    EXPECT_EQ(outerSteps, 5);
}

// A page scrolled under a resting pointer brings a wheel under it: the
// notches of that scroll go on scrolling the page; a notch after the page
// has rested turns the wheel, and the wheel keeps the notches that follow.
TEST(WheelStepper, ANotchWhileThePageScrollsGoesOnScrollingThePage) {
    testing::FakeClock clock;
    int steps = 0;
    WheelStepperOptions options;
    options.values = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("5")};
    options.step = [&](int) -> std::optional<int> {
        ++steps;
        return 1;
    };
    QScrollArea page;
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->addSpacing(600);
    auto* stepper = new WheelStepper(options, clock, [](int) {});
    layout->addWidget(stepper);
    layout->addSpacing(600);
    page.setWidget(content);
    page.resize(240, 300);
    page.show();
    QScrollBar* bar = page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    wheel(page.viewport(), -120);  // the page scrolls; the wheel comes under the pointer
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    clock.advance(100ms);
    wheel(stepper, -120);  // the same scroll goes on
    clock.advance(1s);
    EXPECT_EQ(steps, 0);
    EXPECT_GT(bar->value(), scrolled);

    // After a rest the notch turns the wheel, and so do the next ones.
    const int rested = bar->value();
    wheel(stepper, -120);
    clock.advance(100ms);
    wheel(stepper, -120);
    clock.advance(1s);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(bar->value(), rested);
}

TEST(ShortestWheelStep, TheShorterWayRoundATieForward) {
    struct Case {
        int from, to;
        std::optional<int> count;
        int step;
    };
    const Case cases[] = {
        {23, 0, 24, 1},           {0, 23, 24, -1}, {0, 12, 24, 12}, {5, 5, 24, 0},   {3, 7, std::nullopt, 4},
        {7, 3, std::nullopt, -4}, {3, 7, 1, 4},    {1, 0, 2, 1},    {0, 59, 60, -1}, {10, 40, 60, 30},
    };
    for (const Case& c : cases) EXPECT_EQ(shortestWheelStep(c.from, c.to, c.count), c.step) << c.from << " -> " << c.to;
}

// Five quick changes the same way: the values never stand more than 1.8
// positions from where they go, and the roll ends on the target.
TEST(AnimatedRollValue, QuickChangesNeverTravelMoreThan1Point8) {
    testing::SteppedAnimationDriver driver;
    int frames = 0;
    AnimatedRollValue roll([&frames] { ++frames; });
    EXPECT_EQ(roll.currentPosition(), 0.0);
    EXPECT_FALSE(roll.rolling());
    double most = 0;
    for (int i = 0; i < 5; ++i) {
        roll.roll(1);
        most = std::max(most, std::abs(roll.offset()));
        driver.advanceMs(16);
        most = std::max(most, std::abs(roll.offset()));
    }
    EXPECT_LE(most, kWheelRollMaxTravel + 1e-9);
    EXPECT_GT(most, 1.0) << "the fifth change starts 1.8 before its target";
    EXPECT_EQ(roll.target(), 5.0);
    driver.advanceMs(kWheelRollMs + 32);
    EXPECT_FALSE(roll.rolling());
    EXPECT_EQ(roll.currentPosition(), 5.0);
    EXPECT_GT(frames, 0);
    // Back the other way.
    roll.roll(-3);
    EXPECT_EQ(roll.direction(), -1);
    EXPECT_NEAR(roll.offset(), -kWheelRollMaxTravel, 1e-9);
}

// The roll starts where the wheel stands, but no further than 1.8 from its
// target, and eases out: past the middle of the way at half the time.
TEST(AnimatedRollValue, EasesOutFromNoFurtherThan1Point8) {
    struct Case {
        int change;
        double from;  // before the target
    };
    for (const Case& c : std::vector<Case>{{1, -1.0}, {4, -1.8}, {-4, 1.8}, {-1, 1.0}}) {
        testing::SteppedAnimationDriver driver;
        AnimatedRollValue roll({});
        roll.roll(c.change);
        EXPECT_NEAR(roll.currentPosition() - roll.target(), c.from, 1e-9) << c.change;
        driver.advanceMs(kWheelRollMs / 2);
        const double half = roll.currentPosition() - (roll.target() + c.from);
        EXPECT_GT(std::abs(half), std::abs(c.from) / 2) << c.change;
        driver.advanceMs(kWheelRollMs);
        EXPECT_FALSE(roll.rolling());
        EXPECT_EQ(roll.currentPosition(), static_cast<double>(c.change));
    }
}

TEST(WheelStepper, AChangedIndexRollsAndADisabledWheelDropsItsPendingSteps) {
    testing::SteppedAnimationDriver driver;
    testing::FakeClock clock;
    std::vector<int> taken;
    WheelStepperOptions options;
    options.values = {"1", "2", "3", "4", "5"};
    options.index = 3;
    options.step = [&taken](int n) -> std::optional<int> {
        taken.push_back(n);
        return n;
    };
    WheelStepper wheel(options, clock, [](int) {});
    EXPECT_FALSE(wheel.roll().rolling());
    options.index = 7;
    wheel.setOptions(options);
    EXPECT_EQ(wheel.roll().target(), 4.0);
    EXPECT_NEAR(wheel.roll().offset(), kWheelRollMaxTravel, 1e-9);
    driver.advanceMs(kWheelRollMs + 32);
    EXPECT_EQ(wheel.roll().offset(), 0.0);

    // Notches pending, then the wheel is disabled: nothing more runs.
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -600), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&wheel, &notch);
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_GT(wheel.pendingSteps(), 0);
    options.enabled = false;
    wheel.setOptions(options);
    EXPECT_EQ(wheel.pendingSteps(), 0);
    clock.advance(500ms);
    EXPECT_EQ(taken.size(), 1u);
    // Enabled without a step action drops them too.
    options.enabled = true;
    options.step = nullptr;
    wheel.setOptions(options);
    EXPECT_EQ(wheel.pendingSteps(), 0);
}

}  // namespace
}  // namespace nurv
