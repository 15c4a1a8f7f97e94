#pragma once
// The drum-like value column of the time and duration fields: five values
// with the current one in the middle, changed by the mouse wheel with a
// tick per step. Of nested steppers only the innermost reacts to a notch;
// a disabled stepper leaves the wheel to the enclosing view.

#include "ui/controls/wheel_stepping.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace nurv {

struct WheelStepperOptions {
    QStringList values;  // two before, one before, current, one after, two after
    bool enabled = true;
    std::function<void()> previous;
    std::function<void()> next;
    WheelStepping::StepCallback step;
    int itemExtent = 28;
    QColor accent;
};

class WheelStepper : public QWidget {
    Q_OBJECT
public:
    // `tick` plays the tick for a number of steps (the wave-out player).
    WheelStepper(WheelStepperOptions options, Clock& clock, WheelStepping::Tick tick, QWidget* parent = nullptr);
    void setOptions(WheelStepperOptions options);
    QSize sizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WheelStepperOptions options_;
    std::unique_ptr<WheelStepping> stepping_;
};

}  // namespace nurv
