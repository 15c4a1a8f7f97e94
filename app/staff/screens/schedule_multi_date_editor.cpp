/*
 * Shows one employee's free days as chips to mark and gives the marked days a shift at a chosen
 * point, redrawing the whole widget tree from a shared state object. Clicks change that state
 * through helper functions, and its changed callback leads back to rebuild(), so the widgets hold
 * nothing that must survive a redraw. Buttons and callbacks keep the state by shared pointer, so
 * it can outlive the widget; the destructor marks it as no longer shown. The loader and the saver
 * must be in the state before its initialisation starts.
 */
#include "staff/screens/schedule_multi_date_editor.h"

#include "core/base/clock.h"
#include "staff/employees/staff_shared.h"
#include "staff/schedule/schedule_rules.h"
#include "staff/screens/schedule_month_grid.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/select_field.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// A taken day's point: its name where every word fits the cell's width on
// at most two lines, else its abbreviation as the month grid writes it
// («Зар.», «ПГВ»); the cell's hint names it whole.
QString takenDayPointText(const QString& name, const QFontMetrics& metrics, int width) {
    // Each word is measured by itself first, because word wrap breaks only between words: a 40
    // pixel word in a 34 pixel cell would still count as one line and run over the edge. The
    // rectangle is 65536 high so that its height never limits the wrapped text being measured.
    const auto fits = [&metrics, width](const QString& text) {
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > width) return false;
        return metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::AlignHCenter | Qt::TextWordWrap, text).height() <=
               2 * metrics.lineSpacing();
    };
    if (fits(name)) return name;
    // The abbreviation gets the same test as the full name. If even that is too wide it is cut to
    // one line with an ellipsis, so the result never runs past the width.
    const QString shortName = QString::fromStdString(abbreviatePointName(name.toStdString()));
    return fits(shortName) ? shortName : metrics.elidedText(shortName, Qt::ElideRight, width);
}

// The label is made without a parent; the layout it is added to takes it over. Its colour is read
// once, here, so another theme shows only after the next rebuild.
QLabel* scheduleMutedLabel(const QString& text, const QString& key) {
    auto* label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textSecondary.name()));
    return label;
}

}  // namespace

// The order matters: the state gets its data and callbacks first, then its initialisation is
// started, and only then is the first content built from it.
MultiDateScheduleEditor::MultiDateScheduleEditor(MultiDateScheduleEditorInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), state_(std::make_shared<MultiDateScheduleEditorState>()) {
    setObjectName(QStringLiteral("schedule-multi-date-editor"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The state works on its own copies. The points, the clock and the way back to single mode
    // stay in inputs_ and are read from there at each rebuild.
    state_->employees = inputs_.employees;
    state_->loadMarkers = inputs_.loadMarkers;
    state_->saveOneDate = inputs_.saveOneDate;
    // The state can outlive the widget through the button callbacks and running tasks, so its
    // callback holds a guarded pointer instead of a plain this.
    const QPointer<MultiDateScheduleEditor> self(this);
    state_->changed = [self] {
        if (!self.isNull()) self->rebuild();
    };
    // Set here although the initialisation gets the month too: with no employees that step is
    // skipped, and rebuild() still needs a valid month for its title and day count.
    state_->month = firstDayOfMonth(inputs_.month);
    // front() is undefined on an empty list, so both steps need at least one employee. The
    // returned task is dropped, which does not stop it: a QCoro task starts at once and runs on
    // without its handle.
    if (!state_->employees.empty()) {
        state_->currentEmployee = state_->employees.front();
        static_cast<void>(initMultiDateScheduleEditor(state_, inputs_.month, inputs_.initialEmployee));
    }
    rebuild();
}

// Tasks and queued callbacks may still hold the state. The flag tells them that the editor is
// gone, and the emptied callback is why callers test changed before they run it.
MultiDateScheduleEditor::~MultiDateScheduleEditor() {
    state_->shown = false;
    state_->changed = nullptr;
}

void MultiDateScheduleEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The day columns depend on the width, so a new width needs a new table. The rebuild waits for
    // the event loop, because replacing children inside the resize event would disturb the layout
    // in progress. After quick steps from 900 to 950 to 1000 the first timer builds for 1000 and
    // the second finds nothing to do.
    if (builtForWidth_ != width()) {
        const QPointer<MultiDateScheduleEditor> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self.isNull() && self->builtForWidth_ != self->width()) self->rebuild();
        });
    }
}

void MultiDateScheduleEditor::rebuild() {
    // Recorded before anything is built, so that a resize check queued earlier sees this width as
    // done.
    builtForWidth_ = width();
    // A rebuild often starts in the click of a button inside the old content. Deleting that
    // content at once would destroy the sender during its own signal, so it is hidden, detached
    // and left to the event loop.
    if (content_ != nullptr) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    MultiDateScheduleEditorState& s = *state_;
    const std::shared_ptr<MultiDateScheduleEditorState> state = state_;
    const bool idle = scheduleEditorIdle(s);

    // The mode switch.
    auto* modes = new QHBoxLayout;
    QPushButton* single =
        makeAppButton(QStringLiteral("Одиночное"), QStringLiteral("schedule-multi-mode-single"), AppButtonLook::text);
    single->setEnabled(!s.saving);
    // The button keeps its own copy of the callback, since going back can replace this editor
    // while the click is still being handled.
    const std::function<void()> back = inputs_.backToSingleMode;
    connect(single, &QPushButton::clicked, single, [back] {
        if (back) back();
    });
    QPushButton* group =
        makeAppButton(QStringLiteral("Групповое"), QStringLiteral("schedule-multi-mode-group"), AppButtonLook::tonal);
    modes->addWidget(single);
    modes->addWidget(group);
    modes->addStretch(1);
    column->addLayout(modes);

    // The month bar.
    auto* bar = new QHBoxLayout;
    QToolButton* previous = makeAppIconButton(QStringLiteral("‹"), QStringLiteral("Предыдущий месяц"),
                                              QStringLiteral("schedule-multi-prev"), AppButtonLook::outlined);
    QToolButton* next = makeAppIconButton(QStringLiteral("›"), QStringLiteral("Следующий месяц"),
                                          QStringLiteral("schedule-multi-next"), AppButtonLook::outlined);
    // Marked days are kept as bare day numbers. If the month moved during a save, the same number
    // 5 would mean another date, so both arrows are off while saving or loading.
    previous->setEnabled(!s.saving && !s.loading);
    next->setEnabled(!s.saving && !s.loading);
    connect(previous, &QToolButton::clicked, previous,
            [state] { static_cast<void>(moveScheduleEditorMonth(state, -1)); });
    connect(next, &QToolButton::clicked, next, [state] { static_cast<void>(moveScheduleEditorMonth(state, 1)); });
    auto* month = new QLabel(QString::fromStdString(monthNameAndYear(s.month)));
    month->setObjectName(QStringLiteral("schedule-multi-month"));
    bar->addWidget(previous);
    bar->addWidget(month);
    bar->addWidget(next);
    if (s.loading) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("schedule-multi-loading"));
        spinner->setRange(0, 0);
        spinner->setFixedSize(60, 6);
        spinner->setTextVisible(false);
        bar->addWidget(spinner);
    }
    bar->addStretch(1);
    column->addLayout(bar);

    if (!s.errorText.empty()) {
        // The error message is itself the retry button: a click loads the day markers again for
        // the state as it is then.
        QPushButton* retry = makeAppButton(QString::fromStdString(s.errorText), QStringLiteral("schedule-multi-retry"),
                                           AppButtonLook::text);
        connect(retry, &QPushButton::clicked, retry, [state] { static_cast<void>(loadScheduleDayMarkers(state)); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }

    // The employee choice.
    auto* who = new QHBoxLayout;
    auto* whoLabel = new QLabel(QStringLiteral("Сотрудник"));
    whoLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().text.name()));
    who->addWidget(whoLabel);
    std::vector<SelectMenuItem> people;
    for (const EmployeeRecord& employee : s.employees)
        people.push_back(
            {QVariant::fromValue<qlonglong>(employee.id), QString::fromStdString(employeeDisplayName(employee))});
    // Left empty during a save, so that a choice made in the field then cannot change the employee
    // whose days are being written.
    SelectField::ChangeCallback choose;
    if (!s.saving)
        choose = [state](const QVariant& value) {
            // The field gives back only an id, so the record is looked up in the state. An id that
            // is not in the list leaves the current employee as it was.
            for (const EmployeeRecord& employee : state->employees)
                if (employee.id == value.toLongLong()) chooseScheduleEditorEmployee(*state, employee);
            // The redraw would detach the very field that is calling, so it waits until the
            // callback has returned. By then the editor may be gone and changed empty, hence the
            // test.
            QTimer::singleShot(0, [state] {
                if (state->changed) state->changed();
            });
        };
    SelectFieldOptions look;
    look.dense = true;
    auto* choice = new SelectField(QVariant::fromValue<qlonglong>(s.currentEmployee.id), std::move(people),
                                   std::move(choose), look);
    choice->setObjectName(QStringLiteral("schedule-employee-") + QString::number(s.currentEmployee.id));
    who->addWidget(choice, 1);
    column->addLayout(who);

    column->addWidget(scheduleMutedLabel(QStringLiteral("Отметь даты, затем нажми точку. Дни с существующей сменой "
                                                        "недоступны; они не будут перезаписаны."),
                                         QStringLiteral("schedule-multi-hint")));
    column->addWidget(monthTable(), 1);
    column->addWidget(scheduleMutedLabel(QStringLiteral("Выбрано дат: ") + QString::number(s.selectedDays.size()) +
                                             QStringLiteral(". Проставить на точке:"),
                                         QStringLiteral("schedule-multi-selected")));
    auto* points = new QHBoxLayout;
    for (const RentalPoint& point : inputs_.points) {
        QPushButton* button =
            makeAppButton(QString::fromStdString(point.name),
                          QStringLiteral("schedule-multi-point-") + QString::number(point.id), AppButtonLook::outlined);
        // A point can be pressed only when the editor is idle and at least one day is marked.
        // Marking the first day redraws the editor, and that is what enables these buttons.
        button->setEnabled(idle && !s.selectedDays.empty());
        connect(button, &QPushButton::clicked, button,
                [state, point] { static_cast<void>(assignShiftsOnMarkedDays(state, point)); });
        points->addWidget(button);
    }
    points->addStretch(1);
    column->addLayout(points);
    if (s.saving) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("schedule-multi-saving"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        column->addWidget(progress);
    }
    if (!s.resultText.empty())
        column->addWidget(
            scheduleMutedLabel(QString::fromStdString(s.resultText), QStringLiteral("schedule-multi-result")));
    layout_->addWidget(content_);
}

// Returns the table inside a scroll area that has no parent yet; rebuild() puts it into its
// layout, which takes ownership.
QWidget* MultiDateScheduleEditor::monthTable() {
    const AppColors& colors = currentAppColors();
    MultiDateScheduleEditorState& s = *state_;
    const std::shared_ptr<MultiDateScheduleEditorState> state = state_;
    const int days = s.month.daysInMonth();
    // A width of zero falls back to 1280, so the columns get a usable size. Rounding down keeps
    // the sum within the computed space: 31 columns of 33.9 become 33 each, while 34 would add
    // about 3 pixels.
    const int dayWidth = static_cast<int>(std::floor(multiDateDayWidth(width() > 0 ? width() : 1280, days)));
    const QDate today = scheduleToday(inputs_.clock != nullptr ? *inputs_.clock : Clock::system());
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("schedule-multi-table"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const QString headStyle = QStringLiteral("color: %1; background: %2;");
    auto* head = new QLabel(QStringLiteral("Сотрудник"));
    head->setStyleSheet(headStyle.arg(colors.text.name(), QStringLiteral("transparent")));
    head->setFixedSize(kMultiDateNameColumnWidth, 48);
    grid->addWidget(head, 0, 0);
    // Column 0 and row 0 hold the names and the heading, so a day's number is also its column, and
    // an employee's row is the index plus one.
    for (int day = 1; day <= days; ++day) {
        const QDate date(s.month.year(), s.month.month(), day);
        auto* label = new QLabel(QString::number(day) + QStringLiteral("\n") +
                                 QString::fromStdString(weekdayAbbreviation(date.dayOfWeek())));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(dayWidth, 48);
        // The colour is written with its alpha part; the plain name() would drop it and make a
        // translucent colour solid.
        label->setStyleSheet(headStyle.arg(colors.text.name(), date == today
                                                                   ? scheduleTodayColor().name(QColor::HexArgb)
                                                                   : QStringLiteral("transparent")));
        grid->addWidget(label, 0, day);
    }
    const bool idle = scheduleEditorIdle(s);
    for (int row = 0; row < static_cast<int>(s.employees.size()); ++row) {
        const EmployeeRecord employee = s.employees[static_cast<std::size_t>(row)];
        const bool current = employee.id == s.currentEmployee.id;
        QPushButton* name = makeAppButton(QString::fromStdString(employeeDisplayName(employee)),
                                          QStringLiteral("schedule-multi-employee-") + QString::number(employee.id),
                                          current ? AppButtonLook::tonal : AppButtonLook::text);
        name->setFixedSize(kMultiDateNameColumnWidth, 52);
        // Added behind the look's own rules, so that where both set the same property with equal
        // weight, the later one here wins and the name fits its fixed column.
        name->setStyleSheet(name->styleSheet() +
                            QStringLiteral(" QPushButton { min-width: 0; padding: 0 8px; text-align: left; }"));
        name->setEnabled(!s.saving);
        connect(name, &QPushButton::clicked, name, [state, employee] {
            chooseScheduleEditorEmployee(*state, employee);
            if (state->changed) state->changed();
        });
        grid->addWidget(name, row + 1, 0);
        // Taken days are looked up once for each row. An employee without any markers has no entry
        // in the map, so the iterator is compared with the end before each day is searched.
        const std::set<int> taken = daysWithShifts(s, employee);
        const auto marks = s.markers.find(employee.id);
        for (int day = 1; day <= days; ++day) {
            std::optional<ScheduleDayMarker> marker;
            if (marks != s.markers.end())
                if (const auto m = marks->second.find(day); m != marks->second.end()) marker = m->second;
            const QColor background = marker ? scheduleStateColor(marker->state) : colors.surface;
            // A taken day becomes a plain label and not a button, which is what keeps it from
            // being marked. Without a point name it shows a general word for a shift.
            if (taken.contains(day)) {
                const QString point = marker ? QString::fromStdString(marker->pointName) : QString();
                // The text is measured at 10 points because the style sheet below draws it at
                // 10pt; change both together, or names judged to fit will be cut. A 40 pixel
                // column leaves 34 for the text.
                QFont small = font();
                small.setPointSize(10);
                const QString shownName = takenDayPointText(point.isEmpty() ? QStringLiteral("Смена") : point,
                                                            QFontMetrics(small), dayWidth - 6);
                auto* cell = new QLabel(shownName);
                cell->setObjectName(QStringLiteral("schedule-multi-taken-") + QString::number(employee.id) +
                                    QStringLiteral("-") + QString::number(day));
                cell->setWordWrap(true);
                cell->setAlignment(Qt::AlignCenter);
                // The hint carries the full name, as the cell itself may show only the
                // abbreviation or a cut form.
                wrapWithHoverHint(point.isEmpty() ? QStringLiteral("Есть смена") : point, cell);
                cell->setFixedSize(dayWidth, 52);
                cell->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 10pt; border-radius: 4px;")
                                        .arg(background.name(QColor::HexArgb), colors.text.name()));
                grid->addWidget(cell, row + 1, day);
                continue;
            }
            auto* chip = new QPushButton(QStringLiteral("+"));
            chip->setCheckable(true);
            // The marked days belong to the current employee alone. Without the first test the
            // same days would look marked in each row.
            chip->setChecked(current && s.selectedDays.contains(day));
            // The name depends on who is current: day 5 is schedule-multi-day-5 in the current row
            // and schedule-multi-7-5 in the row of employee 7. Code that finds chips by name must
            // allow for the change.
            chip->setObjectName(current ? QStringLiteral("schedule-multi-day-") + QString::number(day)
                                        : QStringLiteral("schedule-multi-") + QString::number(employee.id) +
                                              QStringLiteral("-") + QString::number(day));
            chip->setFixedSize(dayWidth, 52);
            chip->setEnabled(idle);
            chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 4px; padding: 0; min-width: 0; min-height: 0; } "
                                               "QPushButton:checked { background: %4; color: "
                                               "%5; }")
                                    .arg(background.name(QColor::HexArgb), colors.textSecondary.name(),
                                         colors.border.name(), colors.primary.name(), colors.onPrimary.name()));
            // Chips in the other rows are live too, so the click passes its own row's employee. Qt
            // has already flipped the chip by now; the redraw sets it again from the marked days,
            // so the state has the last word.
            connect(chip, &QPushButton::clicked, chip, [state, employee, day] {
                toggleScheduleEditorDay(*state, employee, day);
                if (state->changed) state->changed();
            });
            grid->addWidget(chip, row + 1, day);
        }
    }
    // The scroll area does not resize its widget here, so the table takes its full size once all
    // cells are in. A month too wide for the screen then scrolls instead of being squeezed.
    table->adjustSize();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("schedule-multi-scroll"));
    scroll->setWidget(table);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns background filling on for the widget it is given.
    table->setAutoFillBackground(false);
    // A row takes 54 pixels, 52 for the cell and 2 for spacing. Three employees ask for 56 + 162 =
    // 218; seven would ask for 434 and are held at 420, with the rest reached by scrolling.
    scroll->setMinimumHeight(std::min(420, 56 + 54 * static_cast<int>(s.employees.size())));
    return scroll;
}

}  // namespace nurv
