/*
 * Builds the time and cost section and turns clicks and wheel turns into calls to the host.
 * setValues passes the host's values down to the two date-time fields, the duration wheel and the
 * cost box. A user's action does not change what is shown by itself: the start and finish
 * callbacks get a complete new Instant, the duration callback a signed number of minutes, and the
 * display follows when the host calls setValues again. Until the first setValues the wheels have
 * no values and the date chips no text.
 */
#include "rentals/screens/form/rental_terms_panel.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/screens/form/rental_terms_texts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wheel_stepper.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <chrono>
#include <memory>

namespace nurv {

namespace {

QString twoDigitText(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Five labels with the current value in the middle, wrapping at both ends. The extra "+ cycle" is
// needed because % keeps the sign of a negative number in C++: for 0 of 24 and k = -2 the
// remainder is -2, which becomes 22, so the labels read 22, 23, 00, 01, 02.
QStringList cyclicValues(int current, int cycle) {
    QStringList values;
    for (int k = -2; k <= 2; ++k) values << twoDigitText(((current + k) % cycle + cycle) % cycle);
    return values;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(currentAppColors().textSecondary.name()));
    return label;
}

}  // namespace

// Keeps the wall clock reading, not the elapsed time, so the hour stays the same when the new day
// has another UTC offset. Seconds are dropped: 14:35:20 becomes 14:35:00 on the chosen day. The
// month counts from 1, as in QDate.
Instant dateKeepingTime(const Instant& value, int year, int month, int day) {
    const QDateTime local = value.toQDateTime().toLocalTime();
    const QTime time(local.time().hour(), local.time().minute());
    return Instant::fromQDateTime(QDateTime(QDate(year, month, day), time)).toLocal();
}

// Only builds the widgets. The object name is also the prefix for the names of the chip and the
// two wheels, so two fields in one form stay distinguishable.
DateTimeField::DateTimeField(const QString& label, const QString& objectName, Clock& clock, WheelStepping::Tick tick,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(captionLabel(label, this));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    chip_ = new QPushButton(this);
    chip_->setObjectName(objectName + QStringLiteral("-date"));
    setAppButtonLook(chip_, AppButtonLook::tonal);
    connect(chip_, &QPushButton::clicked, this, [this] { pickDateKeepingTime(); });
    row->addWidget(chip_, 1);
    auto* clockBox = new QWidget(this);
    clockBox->setFixedWidth(116);
    auto* wheels = new QHBoxLayout(clockBox);
    wheels->setContentsMargins(0, 0, 0, 0);
    wheels->setSpacing(2);
    // Starting options without values or handlers; setValue replaces them and has to repeat the
    // same extent.
    WheelStepperOptions none;
    none.itemExtent = 20;
    hours_ = new WheelStepper(none, clock, tick, clockBox);
    hours_->setObjectName(objectName + QStringLiteral("-hours"));
    minutes_ = new WheelStepper(none, clock, tick, clockBox);
    minutes_->setObjectName(objectName + QStringLiteral("-minutes"));
    wheels->addWidget(hours_, 1);
    wheels->addWidget(new QLabel(QStringLiteral(":"), clockBox));
    wheels->addWidget(minutes_, 1);
    row->addWidget(clockBox);
    layout->addLayout(row);
}

// Rebuilds the chip and both wheels from one value, so they cannot disagree. The value and
// callback are stored first because the handlers installed below reach them through this.
void DateTimeField::setValue(const Instant& value, bool enabled, std::function<void(Instant)> onChange) {
    value_ = value;
    enabled_ = enabled;
    onChange_ = std::move(onChange);
    chip_->setText(toQString(dateChipText(value)));
    chip_->setEnabled(enabled);
    const QDateTime local = value.toQDateTime().toLocalTime();
    // Shared by both wheels: unit is the number of minutes in one step, 60 for the hours and 1 for
    // the minutes.
    const auto wheelOptions = [this, enabled](QStringList values, std::int64_t unit, int index, int count) {
        WheelStepperOptions options;
        options.values = std::move(values);
        options.index = index;
        options.valueCount = count;
        options.enabled = enabled;
        options.itemExtent = 20;
        options.accent = currentAppColors().primary;
        // A disabled wheel gets no handlers at all; stepBy checks the flag once more.
        if (enabled) {
            // Returns n unchanged because these steps have no lower or upper limit here. The
            // handler captures this and not the value, so a later turn starts from the value the
            // field holds by then.
            options.step = [this, unit](int n) -> std::optional<int> {
                stepBy(unit * n);
                return n;
            };
            options.previous = [this, unit] { stepBy(-unit); };
            options.next = [this, unit] { stepBy(unit); };
        }
        return options;
    };
    hours_->setOptions(wheelOptions(cyclicValues(local.time().hour(), 24), 60, local.time().hour(), 24));
    minutes_->setOptions(wheelOptions(cyclicValues(local.time().minute(), 60), 1, local.time().minute(), 60));
}

// Adds to the whole instant, so a wheel that wraps still carries over: 23:30 plus one hour step is
// 00:30 on the next day, and one minute after 10:59 is 11:00. value_ itself is left alone until
// the host answers with setValue. The callback is checked first because calling an empty
// std::function throws.
void DateTimeField::stepBy(std::int64_t minutes) {
    if (!enabled_ || !onChange_) return;
    onChange_(value_ + std::chrono::minutes(minutes));
}

// Blocks in the modal picker, which offers days from 2020-01-01 to 2100-01-01 and opens on the
// field's local date. Cancelling calls nothing.
void DateTimeField::pickDateKeepingTime() {
    if (!enabled_ || !onChange_) return;
    ScreenDialog<QDialog> picker(
        this, std::unique_ptr<QDialog>(makeDatePickerDialog(QStringLiteral("date-picker"), QStringLiteral("Выбор даты"),
                                                            QDate(2020, 1, 1), QDate(2100, 1, 1),
                                                            value_.toQDateTime().toLocalTime().date(), window())));
    if (picker.exec() != QDialog::Accepted) return;
    const QDate day = picker->findChild<QCalendarWidget*>()->selectedDate();
    // value_ is read after the dialog closes, so the hour and minute are those the field holds at
    // that moment.
    onChange_(dateKeepingTime(value_, day.year(), day.month(), day.day()));
}

TimeAndCostSection::TimeAndCostSection(Clock& clock, WheelStepping::Tick tick, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("time-and-cost"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    outer->addWidget(captionLabel(QStringLiteral("Время и стоимость"), this));
    // The fields, the wheel and the cost box share this row; resizeEvent turns it into a column
    // when space is short.
    row_ = new QBoxLayout(QBoxLayout::LeftToRight);
    row_->setSpacing(12);
    auto* fields = new QVBoxLayout();
    fields->setSpacing(8);
    start_ = new DateTimeField(QStringLiteral("Старт"), QStringLiteral("rental-start"), clock, tick, this);
    finish_ = new DateTimeField(QStringLiteral("Финиш"), QStringLiteral("rental-finish"), clock, tick, this);
    fields->addWidget(start_);
    fields->addWidget(finish_);
    row_->addLayout(fields, 1);
    auto* wheelBox = new QVBoxLayout();
    wheelCaption_ = captionLabel(QString(), this);
    wheelBox->addWidget(wheelCaption_);
    wheel_ = new WheelStepper(WheelStepperOptions{}, clock, tick, this);
    wheel_->setObjectName(QStringLiteral("rental-duration-wheel"));
    wheelBox->addWidget(wheel_, 1);
    row_->addLayout(wheelBox);
    cost_ = new QWidget(this);
    cost_->setObjectName(QStringLiteral("rental-cost-summary"));
    cost_->setFixedWidth(188);
    auto* costLayout = new QVBoxLayout(cost_);
    costHeading_ = new QLabel(cost_);
    costTotal_ = new QLabel(cost_);
    costTotal_->setObjectName(QStringLiteral("rental-cost-total"));
    costTotal_->setAlignment(Qt::AlignCenter);
    costHint_ = new QLabel(QStringLiteral("Выберите велосипед"), cost_);
    costLayout->addWidget(costHeading_);
    costLayout->addWidget(costTotal_);
    costLayout->addWidget(costHint_);
    row_->addWidget(cost_);
    outer->addLayout(row_);
    // The id selector keeps the border on the section itself; a bare rule would also reach the
    // child widgets.
    setStyleSheet(QStringLiteral("#time-and-cost { border: 1px solid %1; border-radius: 12px; }")
                      .arg(currentAppColors().border.name()));
    // Without this attribute a QWidget subclass that has no paintEvent of its own does not draw
    // its style sheet border.
    setAttribute(Qt::WA_StyledBackground, true);
}

// Can be called again after every change, since it overwrites all that depends on the values. A
// field or the wheel is active only if its flag is set and its callback exists, so a missing
// callback makes that part read-only.
void TimeAndCostSection::setValues(const TimeAndCostValues& values, TimeAndCostCallbacks callbacks) {
    values_ = values;
    callbacks_ = std::move(callbacks);
    start_->setValue(values.start, values.startEnabled && callbacks_.startChanged, callbacks_.startChanged);
    finish_->setValue(values.finish, values.finishEnabled && callbacks_.finishChanged, callbacks_.finishChanged);
    // The same test as in the wheel texts, so the caption, the index and the step length follow
    // one mode.
    const bool daily = toLowerText(trimText(values.wheelMode)) == "daily";
    wheelCaption_->setText(daily ? QStringLiteral("Сутки · шаг 1 сутки") : QStringLiteral("Часы · шаг 30 мин"));
    const DurationWheelTexts texts = durationWheelTexts(values.minutes, values.wheelMode);
    WheelStepperOptions options;
    for (const std::string& text : texts.values) options.values << toQString(text);
    const bool enabled = values.wheelEnabled && static_cast<bool>(callbacks_.durationChanged);
    options.enabled = enabled;
    // The duration in wheel steps (30 min, or a day when daily); it does not wrap.
    options.index = static_cast<int>(values.minutes / (daily ? 1440 : 30));
    options.stepLimit = kDurationWheelStepLimit;
    options.accent = currentAppColors().primary;
    if (enabled) {
        // Copied into the handlers because they run long after this call has returned, when the
        // values reference may be gone.
        const std::int64_t minutes = values.minutes;
        const std::string mode = values.wheelMode;
        auto changed = callbacks_.durationChanged;
        // Tells the wheel how many steps were really taken. At 60 minutes hourly, n = -3 asks for
        // -90, the delta is held to -30 and the result is -1. At 30 minutes, n = -1 gives a delta
        // of 0, and the host is not called.
        options.step = [minutes, mode, changed](int n) -> std::optional<int> {
            const std::int64_t delta = durationWheelDelta(minutes, mode, n);
            if (delta == 0) return 0;
            changed(delta);
            return static_cast<int>(delta / (toLowerText(trimText(mode)) == "daily" ? 1440 : 30));
        };
        // At one step or less, such as 30 minutes hourly, there is no way back, so previous stays
        // unset.
        if (texts.stepBackOffered) options.previous = [changed, step = texts.step] { changed(-step); };
        options.next = [changed, step = texts.step] { changed(step); };
    }
    wheel_->setOptions(std::move(options));
    const AppColors& c = currentAppColors();
    costHeading_->setText(toQString(costSummaryHeading(values.count, values.durationLabel)));
    costHeading_->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(c.textMuted.name()));
    costTotal_->setText(toQString(formatRublesExact(values.total)));
    costTotal_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: %1;").arg(c.primary.name()));
    costHint_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name()));
    // The prompt to choose a bike shows only while none is counted.
    costHint_->setVisible(values.count == 0);
    cost_->setMinimumHeight(values.tall ? 132 : 76);
}

// From 600 pixels on, the parts stand side by side with the cost box at exactly 188; below that
// they are stacked. The box's width limits must be lifted when stacked, or it would stay 188 wide
// in a full-width column.
void TimeAndCostSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= 600;
    row_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    cost_->setMinimumWidth(wide ? 188 : 0);
    cost_->setMaximumWidth(wide ? 188 : QWIDGETSIZE_MAX);
}

}  // namespace nurv
