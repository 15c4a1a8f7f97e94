#include "ui/controls/wheel_stepper.h"
#include "ui/controls/wheel_stepping.h"

#include "support/fake_clock.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

TEST(WheelDeltaSteps, SizeToSteps) {
    const std::pair<double, int> cases[] = {{0, 0},   {50, 1},    {-50, -1},  {99, 1},      {100, 1}, {180, 2},
                                            {600, 5}, {-600, -5}, {2000, 12}, {-2000, -12}, {120, 1}};
    for (const auto& [delta, steps] : cases) EXPECT_EQ(wheelDeltaSteps(delta), steps) << delta;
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

}  // namespace
}  // namespace nurv
