#pragma once
// The drum-like value column of the time and duration fields: five values
// with the current one in the middle, changed by the mouse wheel with a
// tick per step. Of nested steppers only the innermost reacts to a notch;
// a disabled stepper leaves the wheel to the enclosing view.

#include "ui/controls/animated_roll_value.h"
#include "ui/controls/wheel_stepping.h"

#include <QColor>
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
    int itemExtent = 28;
    QColor accent;
    // The current value's index, and the number of values of a wheel that
    // wraps round; a changed index rolls the values there.
    std::optional<int> index;
    std::optional<int> valueCount;
};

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

private:
    WheelStepperOptions options_;
    std::unique_ptr<WheelStepping> stepping_;
    AnimatedRollValue* roll_;
};

}  // namespace nurv
