#pragma once
// The time and cost section of the rental forms ("Время и стоимость"): the
// start and finish fields (a date chip and hour and minute wheels), the
// duration wheel that steps by days or half hours, and the cost box. The
// host owns the values and sets them after every change; the section keeps
// only the wheels' pending steps between two settings.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "ui/controls/wheel_stepping.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace nurv {

class WheelStepper;

struct TimeAndCostValues {
    Instant start;
    bool startEnabled = true;
    Instant finish;
    bool finishEnabled = true;
    std::int64_t minutes = 30;
    std::string wheelMode = "hourly";
    bool wheelEnabled = true;
    Money total;
    std::size_t count = 0;
    std::string durationLabel;
    bool tall = false;
};

struct TimeAndCostCallbacks {
    std::function<void(Instant)> startChanged;
    std::function<void(Instant)> finishChanged;
    // The signed change in minutes.
    std::function<void(std::int64_t)> durationChanged;
};

// A date-time field: the caption, the date chip (opens the date picker,
// keeping the time) and the hour and minute wheels.
class DateTimeField : public QWidget {
    Q_OBJECT
public:
    DateTimeField(const QString& label, const QString& objectName, Clock& clock, WheelStepping::Tick tick,
                  QWidget* parent = nullptr);
    void setValue(const Instant& value, bool enabled, std::function<void(Instant)> onChange);
    const Instant& value() const { return value_; }
    // The chip's tap: the picker with the field's date; the chosen day at
    // the field's hour and minute.
    void pickDateKeepingTime();

private:
    void stepBy(std::int64_t minutes);

    Instant value_;
    bool enabled_ = true;
    std::function<void(Instant)> onChange_;
    QPushButton* chip_ = nullptr;
    WheelStepper* hours_ = nullptr;
    WheelStepper* minutes_ = nullptr;
};

class TimeAndCostSection : public QWidget {
    Q_OBJECT
public:
    TimeAndCostSection(Clock& clock, WheelStepping::Tick tick, QWidget* parent = nullptr);
    void setValues(const TimeAndCostValues& values, TimeAndCostCallbacks callbacks);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TimeAndCostValues values_;
    TimeAndCostCallbacks callbacks_;
    QBoxLayout* row_ = nullptr;
    DateTimeField* start_ = nullptr;
    DateTimeField* finish_ = nullptr;
    QLabel* wheelCaption_ = nullptr;
    WheelStepper* wheel_ = nullptr;
    QWidget* cost_ = nullptr;
    QLabel* costHeading_ = nullptr;
    QLabel* costTotal_ = nullptr;
    QLabel* costHint_ = nullptr;
};

// The local date-time of the chosen day at the value's hour and minute.
Instant dateKeepingTime(const Instant& value, int year, int month, int day);

}  // namespace nurv
