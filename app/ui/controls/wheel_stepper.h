#pragma once
// The drum-like value column of the time and duration fields: five values
// with the current one in the middle, changed by the mouse wheel with a
// tick per step. Of nested steppers only the innermost reacts to a notch;
// a disabled stepper leaves the wheel to the enclosing view. A notch that
// comes while the enclosing scroll view is still being scrolled goes on
// scrolling it: a page scrolled under a resting pointer does not turn the
// wheel that slides under it.

#include "ui/controls/animated_roll_value.h"
#include "ui/controls/wheel_stepping.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

struct WheelStepperOptions {
    QStringList values;  // two before, one before, current, one after, two after
    bool enabled = true;
    std::function<void()> previous;
    std::function<void()> next;
    WheelStepping::StepCallback step;
    int stepLimit = kWheelStepLimit;  // the bound of the pending steps
    int itemExtent = 28;
    QColor accent;
    // The current value's index, and the number of values of a wheel that
    // wraps round; a changed index rolls the values there.
    std::optional<int> index;
    std::optional<int> valueCount;
};

// How long after its last notch a scroll view keeps the wheel.
inline constexpr Duration kWheelScrollLatch = std::chrono::milliseconds(500);

class WheelStepper : public QWidget {
    Q_OBJECT
public:
    // `tick` plays the tick for a number of steps (the wave-out player).
    WheelStepper(WheelStepperOptions options, Clock& clock, WheelStepping::Tick tick, QWidget* parent = nullptr);
    void setOptions(WheelStepperOptions options);
    QSize sizeHint() const override;
    const AnimatedRollValue& roll() const { return *roll_; }
    int pendingSteps() const { return stepping_->pending(); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the nearest enclosing scroll view for the notches it scrolls by.
    void watchEnclosingScroll();
    bool enclosingViewIsScrolling() const;

    Clock& clock_;
    QPointer<QWidget> scrollViewport_;
    std::optional<Duration> lastScrollNotch_;
    WheelStepperOptions options_;
    std::unique_ptr<WheelStepping> stepping_;
    AnimatedRollValue* roll_;
};

}  // namespace nurv
