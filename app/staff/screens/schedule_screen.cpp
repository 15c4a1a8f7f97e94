/*
 * Builds the month view of the work schedule, either as toolbar, counts, legend and clickable grid
 * or with the group editor in their place, and carries out the edits made there. The screen, its
 * callbacks and its coroutines share one session with the inputs and the state; a change of state
 * runs the changed callback, which leads to rebuild(). Edits from both modes pass through
 * applyWorkScheduleEdit() to the supplied setter, and a success reloads the month when there is a
 * loader. The session can outlive the screen, so coroutines test the shown flag before loading,
 * and group work is bound to the scope key it began with.
 */
#include "staff/screens/schedule_screen.h"

#include "cache/records/record_predicates.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "staff/employees/staff_shared.h"
#include "staff/screens/schedule_multi_date_editor.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/select_field.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/kit/section_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace nurv {

namespace {

// A clock in the inputs is optional. Taking it through this one function makes today's date and
// the shift filters agree on the same time source.
Clock& clockOf(const WorkScheduleScreenInputs& inputs) {
    return inputs.clock != nullptr ? *inputs.clock : Clock::system();
}

QDate todayOf(const WorkScheduleScreenInputs& inputs) { return scheduleToday(clockOf(inputs)); }

QProgressBar* smallProgress(const QString& key) {
    auto* progress = new QProgressBar;
    progress->setObjectName(key);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    return progress;
}

// With a month loader only its result counts, so there are no rows until the first load has
// finished; without one the rows come from the inputs. Both are filtered to the shown month, and
// the caller gets copies.
std::vector<EmployeeShiftRecord> monthRowsOf(const WorkScheduleScreenSession& session) {
    const WorkScheduleScreenState& state = *session.state;
    // Stands in for a month not loaded yet. All branches of the choice below are const vectors
    // that live on, so source can refer to one of them without copying; a temporary here would
    // copy the rows.
    const std::vector<EmployeeShiftRecord> empty;
    const std::vector<EmployeeShiftRecord>& source =
        !session.inputs.monthLoader ? session.inputs.shiftRows : (state.monthShifts ? *state.monthShifts : empty);
    std::vector<EmployeeShiftRecord> rows;
    for (const EmployeeShiftRecord& shift : source)
        if (isShiftInScheduleMonth(state, shift, clockOf(session.inputs))) rows.push_back(shift);
    return rows;
}

}  // namespace

// The common path for edits from the grid and from the group editor. The result tells whether the
// setter reported a change; with no setter it is false and nothing is reloaded.
QCoro::Task<bool> applyWorkScheduleEdit(std::shared_ptr<WorkScheduleScreenSession> session, EmployeeRecord employee,
                                        QDate day, bool planned, std::optional<RentalPoint> point) {
    // Copied before the wait, because setInputs() may replace the inputs meanwhile and destroy the
    // original function while its coroutine still uses what it captured.
    const ScheduleShiftSetter change = session->inputs.changeScheduleShift;
    if (!change) co_return false;
    QCoro::Task<bool> edit = change(employee, day, planned, point);
    const bool changed = co_await std::move(edit);
    // Only a real change is worth a reload. The flag is read after the wait, since the screen may
    // have been closed during the save.
    if (changed && session->state->shown && session->state->monthLoader) {
        co_await loadScheduleMonthShifts(session->state, false);
    }
    co_return changed;
}

// Refreshes the local data first and the month after it, one at a time. If the first step throws,
// the month is not loaded.
QCoro::Task<void> refreshWorkSchedule(std::shared_ptr<WorkScheduleScreenSession> session) {
    const std::function<QCoro::Task<void>()> reload = session->inputs.reloadLocalData;
    if (reload) {
        QCoro::Task<void> local = reload();
        co_await std::move(local);
    }
    // Both conditions are tested after the local reload, so a screen closed during that wait
    // starts no further load.
    if (session->state->shown && session->state->monthLoader) co_await loadScheduleMonthShifts(session->state, false);
}

// Gives the group editor its day markers for a month, but only while the screen is shown and still
// has the scope the editor was made for.
QCoro::Task<ScheduleDayMarkers> loadGroupScheduleMonthMarks(std::shared_ptr<WorkScheduleScreenSession> session,
                                                            std::string scopeKey, QDate month) {
    // Captures by reference, which holds across the waits because the parameters live in the
    // coroutine's own frame. It reads the live inputs on each call, so a scope changed in between
    // is noticed.
    const auto sameScope = [&session, &scopeKey] {
        return session->state->shown && session->inputs.scheduleScopeKey == scopeKey;
    };
    // Throws instead of returning an empty result, which would look like a month without shifts
    // and offer taken days as free.
    if (!sameScope()) throw StateError(kScheduleScopeChanged);
    const QDate from = firstDayOfMonth(month);
    std::vector<EmployeeShiftRecord> rows;
    if (session->state->monthLoader) {
        // The range includes both ends. For February 2024 it runs from the 1st to 1 March less one
        // day, the 29th, so month lengths and leap years need no special case.
        QCoro::Task<std::vector<EmployeeShiftRecord>> load =
            session->state->monthLoader(from, from.addMonths(1).addDays(-1));
        rows = co_await std::move(load);
    } else {
        rows = session->inputs.shiftRows;
    }
    // Tested again after the wait: rows loaded for the old scope would otherwise be matched with
    // the employees of the new one.
    if (!sameScope()) throw StateError(kScheduleScopeChanged);
    co_return scheduleDayMarkersOf(session->inputs.employees, rows, from, todayOf(session->inputs),
                                   clockOf(session->inputs));
}

// The group editor saves day after day, and the scope, the edit right or the screen itself can go
// between two days. They are therefore tested for each day, and the remaining days are refused
// with false.
QCoro::Task<bool> addShiftFromScheduleGrid(std::shared_ptr<WorkScheduleScreenSession> session, std::string scopeKey,
                                           EmployeeRecord employee, QDate day, RentalPoint point) {
    if (!session->state->shown || session->inputs.scheduleScopeKey != scopeKey || !session->inputs.canEditSchedule)
        co_return false;
    const std::optional<RentalPoint> chosen = point;
    // With a month loader each saved day also reloads the month, so five marked days that all
    // succeed bring five reloads.
    QCoro::Task<bool> edit = applyWorkScheduleEdit(session, employee, day, true, chosen);
    co_return co_await std::move(edit);
}

WorkScheduleScreen::WorkScheduleScreen(WorkScheduleScreenInputs inputs, QWidget* parent)
    : QWidget(parent), session_(std::make_shared<WorkScheduleScreenSession>()) {
    setObjectName(QStringLiteral("work-schedule-screen"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    session_->inputs = std::move(inputs);
    // The state needs the loader before initWorkScheduleScreen(), which decides by it whether a
    // first load is due.
    session_->state->monthLoader = session_->inputs.monthLoader;
    const QPointer<WorkScheduleScreen> self(this);
    session_->state->changed = [self] {
        if (!self.isNull()) self->rebuild();
    };
    initWorkScheduleScreen();
    rebuild();
}

// Running loads and saves may still hold the session. They see the cleared flag, and the emptied
// callback keeps them from asking for a redraw.
WorkScheduleScreen::~WorkScheduleScreen() {
    session_->state->shown = false;
    session_->state->changed = nullptr;
}

// The screen opens on the current month. Without a loader there is nothing to fetch, as the rows
// come with the inputs.
void WorkScheduleScreen::initWorkScheduleScreen() {
    session_->state->month = firstDayOfMonth(todayOf(session_->inputs));
    if (!session_->state->monthLoader) return;
    const std::shared_ptr<WorkScheduleScreenState> state = session_->state;
    // Started from the event loop, so the constructor has finished its first rebuild before the
    // load can ask for another. The timer belongs to the screen and is dropped with it.
    QTimer::singleShot(0, this, [state] {
        if (state->shown) static_cast<void>(loadScheduleMonthShifts(state, true));
    });
}

// Callbacks read the inputs through the shared session, so they see the new ones at once. A group
// editor that is kept still shows the employees and points it was given, while its saves are
// tested against the new edit right.
void WorkScheduleScreen::setInputs(WorkScheduleScreenInputs inputs) {
    session_->inputs = std::move(inputs);
    session_->state->monthLoader = session_->inputs.monthLoader;
    // The group editor runs its own saves: it is kept while it is shown and
    // its scope stays; another scope gives it anew, since it saves only
    // into the scope it was made for.
    if (groupShown_ && session_->state->groupMode && groupScope_ == session_->inputs.scheduleScopeKey) return;
    // Clearing the flag gets past the early return in rebuild(). An editor made for scope A is
    // thus replaced when the inputs bring scope B.
    if (groupShown_ && groupScope_ != session_->inputs.scheduleScopeKey) groupShown_ = false;
    rebuild();
}

void WorkScheduleScreen::rebuild() {
    const WorkScheduleScreenInputs& in = session_->inputs;
    WorkScheduleScreenState& state = *session_->state;
    // The wish for group mode is not enough: without the edit right or without employees the
    // single view is drawn. groupMode stays set, so the editor comes back once both are there.
    const bool group = state.groupMode && in.canEditSchedule && !in.employees.empty();
    // Month reloads after group saves also call rebuild(). Without this return each of them would
    // replace the editor and lose its marked days and its progress.
    if (group && groupShown_ && content_ != nullptr) return;
    // The call may come from a button inside this content, so the content is detached now and
    // deleted later, after the signal has ended.
    if (content_ != nullptr) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // The old grid goes with the old content. The pointer stays null in group mode, during the
    // first load and when no employee is shown.
    grid_ = nullptr;
    groupShown_ = group;
    const std::shared_ptr<WorkScheduleScreenSession> session = session_;
    const std::shared_ptr<WorkScheduleScreenState> shared = session_->state;
    const AppColors& colors = currentAppColors();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    if (state.monthLoading && !group) header->addWidget(smallProgress(QStringLiteral("schedule-month-loading")));
    auto* monthLabel = new QLabel(QString::fromStdString(monthNameAndYear(state.month)));
    monthLabel->setObjectName(QStringLiteral("schedule-month-title"));
    monthLabel->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(colors.text.name()));
    header->addWidget(monthLabel);
    header->addStretch(1);

    if (group) {
        MultiDateScheduleEditorInputs editor;
        editor.month = state.month;
        editor.employees = in.employees;
        editor.points = in.points;
        // The filter keeps the employee's id as text, so ids are compared in that form. With all
        // employees chosen none matches, and the default employee is used.
        for (const EmployeeRecord& employee : in.employees)
            if (std::to_string(employee.id) == state.employeeFilter) editor.initialEmployee = employee;
        if (!editor.initialEmployee) editor.initialEmployee = in.defaultEmployee;
        // A copy, so that the editor's loader and saver stay bound to this scope. Reading the key
        // from the session at call time would make their scope test compare it with itself.
        const std::string scope = in.scheduleScopeKey;
        editor.loadMarkers = [session, scope](QDate month) {
            return loadGroupScheduleMonthMarks(session, scope, month);
        };
        editor.saveOneDate = [session, scope](EmployeeRecord employee, QDate day, RentalPoint point) {
            return addShiftFromScheduleGrid(session, scope, std::move(employee), day, std::move(point));
        };
        // The mode is cleared before the redraw is asked for; in the other order rebuild() would
        // still find the group editor wanted and return early.
        editor.backToSingleMode = [shared] {
            shared->groupMode = false;
            if (shared->changed) shared->changed();
        };
        editor.clock = in.clock;
        groupScope_ = scope;
        auto* widget = new MultiDateScheduleEditor(std::move(editor));
        widget->setObjectName(QStringLiteral("group-schedule-") + QString::fromStdString(in.scheduleScopeKey));
        column->addWidget(widget, 1);
    } else {
        // The counts and the grid below use these same employees and rows, so the numbers match
        // what is on screen under the current filter.
        const std::vector<EmployeeRecord> shown = filteredScheduleEmployees(state, in.employees);
        const int days = state.month.daysInMonth();
        const std::vector<EmployeeShiftRecord> rows = monthRowsOf(*session_);
        const ScheduleMonthCounts counts = scheduleMonthCounts(shown, rows, days, todayOf(in), clockOf(in));

        std::vector<QWidget*> items;
        if (in.canEditSchedule) {
            auto* single = new QLabel(QStringLiteral("Одиночное"));
            single->setObjectName(QStringLiteral("schedule-mode-single"));
            // In the text buttons' colour: the fill colour reads too faint as small text.
            single->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(colors.primaryStrong.name()));
            items.push_back(single);
            QPushButton* group = makeAppButton(QStringLiteral("Групповое"), QStringLiteral("schedule-mode-group"),
                                               AppButtonLook::outlined);
            group->setEnabled(!in.busy && !state.monthLoading && !in.employees.empty() && !in.points.empty());
            connect(group, &QPushButton::clicked, group, [session] {
                WorkScheduleScreenState& s = *session->state;
                // Read again at the click, because a load or other work may have begun since the
                // button was drawn as enabled.
                if (session->inputs.busy || s.monthLoading || session->inputs.employees.empty()) return;
                s.groupMode = true;
                if (s.changed) s.changed();
            });
            items.push_back(group);
        }
        // Adds the button to the toolbar list as well as returning it, so the order of these calls
        // is the order on screen. It refers to a local list and must not be kept beyond this
        // function.
        const auto monthButton = [&items](const QString& text, const QString& key) {
            QPushButton* button = makeAppButton(text, key, AppButtonLook::outlined);
            items.push_back(button);
            return button;
        };
        QPushButton* previous = monthButton(QStringLiteral("Предыдущий"), QStringLiteral("schedule-month-prev"));
        QPushButton* current = monthButton(QStringLiteral("Текущий месяц"), QStringLiteral("schedule-month-current"));
        QPushButton* next = monthButton(QStringLiteral("Следующий"), QStringLiteral("schedule-month-next"));
        // The buttons step from the month they were drawn with. Drawn in December 2024, the next
        // button asks for January 2025, and a second click before the redraw asks for the same
        // month again.
        const QDate month = state.month;
        const QDate today = todayOf(in);
        connect(previous, &QPushButton::clicked, previous,
                [shared, month] { static_cast<void>(changeScheduleMonth(shared, month.addMonths(-1))); });
        connect(current, &QPushButton::clicked, current,
                [shared, today] { static_cast<void>(changeScheduleMonth(shared, today)); });
        connect(next, &QPushButton::clicked, next,
                [shared, month] { static_cast<void>(changeScheduleMonth(shared, month.addMonths(1))); });
        // The first choice has an empty value, which is stored as the filter when all employees
        // are wanted.
        std::vector<SelectMenuItem> choices = {{QString(), QStringLiteral("Все сотрудники")}};
        for (const EmployeeRecord& employee : in.employees) {
            // A name that is blank after trimming would give an empty line in the list, so
            // employee 12 is then shown by the word and number, #12.
            const std::string name =
                trimText(employee.name).empty() ? "Сотрудник #" + std::to_string(employee.id) : employee.name;
            choices.push_back({QString::number(employee.id), QString::fromStdString(name)});
        }
        // Stays empty while the screen is busy, so the filter in the state cannot change then.
        SelectField::ChangeCallback choose;
        if (!in.busy)
            choose = [shared](const QVariant& value) {
                shared->employeeFilter = value.toString().toStdString();
                // The redraw removes the field that is calling, so it is put off until the
                // callback has returned. The filter is stored at once, and the redraw reads it
                // from the state.
                QTimer::singleShot(0, [shared] {
                    if (shared->changed) shared->changed();
                });
            };
        SelectFieldOptions look;
        look.label = QStringLiteral("Сотрудник");
        look.dense = true;
        auto* filter = new SelectField(QVariant(QString::fromStdString(state.employeeFilter)), std::move(choices),
                                       std::move(choose), look);
        filter->setObjectName(QStringLiteral("schedule-employee-filter"));
        filter->setMinimumWidth(220);
        items.push_back(filter);
        QPushButton* refresh =
            makeAppButton(QStringLiteral("Обновить"), QStringLiteral("schedule-refresh"), AppButtonLook::outlined);
        refresh->setIcon(rentalGlyphIcon(RentalGlyph::refresh, colors.primary));
        refresh->setEnabled(!in.busy && !state.monthLoading);
        connect(refresh, &QPushButton::clicked, refresh,
                [session] { static_cast<void>(refreshWorkSchedule(session)); });
        items.push_back(refresh);
        column->addWidget(new SectionToolbar(items, QStringLiteral("schedule_toolbar")));

        if (!state.monthLoadError.empty()) {
            auto* error = new QLabel(QString::fromStdString(state.monthLoadError));
            error->setObjectName(QStringLiteral("schedule-month-error"));
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.danger.name()));
            column->addWidget(error);
        }
        column->addWidget(new MetricTileGroup(QStringLiteral("schedule_metrics"),
                                              {{QStringLiteral("Сотрудники"), QString::number(counts.employees)},
                                               {QStringLiteral("Активные"), QString::number(counts.active)},
                                               {QStringLiteral("Запланированы"), QString::number(counts.planned)},
                                               {QStringLiteral("Завершенные"), QString::number(counts.completed)},
                                               {QStringLiteral("Выходные/пусто"), QString::number(counts.freeDays)}}));
        auto* legend = new QHBoxLayout;
        legend->setSpacing(8);
        legend->addWidget(
            new ScheduleLegendItem(scheduleStateColor(ScheduleCellState::active), QStringLiteral("Активная смена")));
        legend->addWidget(
            new ScheduleLegendItem(scheduleStateColor(ScheduleCellState::planned), QStringLiteral("Запланирована")));
        legend->addWidget(
            new ScheduleLegendItem(scheduleStateColor(ScheduleCellState::completed), QStringLiteral("Завершенная")));
        legend->addWidget(new ScheduleLegendItem(scheduleTodayColor(), QStringLiteral("Сегодня")));
        legend->addWidget(new ScheduleLegendItem(scheduleWeekendColor(), QStringLiteral("Выходной")));
        legend->addStretch(1);
        column->addLayout(legend);

        // The wide bar replaces the grid only before the first month has arrived. Later reloads
        // keep the existing rows in view, with just the small bar in the header.
        if (state.monthLoading && !state.monthShifts && in.monthLoader) {
            auto* progress = new QProgressBar;
            progress->setObjectName(QStringLiteral("schedule-body-loading"));
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setFixedHeight(6);
            column->addWidget(progress);
            column->addStretch(1);
        } else if (!shown.empty()) {
            ScheduleMonthGridInputs grid;
            grid.employees = shown;
            grid.points = in.points;
            grid.shifts = rows;
            grid.month = state.month;
            grid.dayCount = days;
            grid.selectedEmployee = in.defaultEmployee;
            // During a load the visible rows are about to be replaced, so the grid stays readable
            // but takes no edits until the rebuild that follows.
            grid.editable = in.canEditSchedule && !in.busy && !state.monthLoading;
            grid.employeeSelection = in.selectEmployeeIntoForm;
            // Captures the session and not the screen, so an edit begun here can finish after the
            // screen has closed. A success reloads the month, and that can replace this grid.
            grid.shiftSetter = [session](EmployeeRecord employee, QDate day, bool planned,
                                         std::optional<RentalPoint> point) {
                return applyWorkScheduleEdit(session, std::move(employee), day, planned, std::move(point));
            };
            grid.clock = in.clock;
            grid_ = new ScheduleMonthGrid(std::move(grid));
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("schedule-grid-scroll"));
            scroll->setWidget(grid_);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            scroll->viewport()->setAutoFillBackground(false);
            // No taller than the rows and the sideways bar: a month wider
            // than the screen shows its bar right under the rows, not at the
            // screen's foot, so the last days are seen to go on.
            scroll->setMaximumHeight(grid_->height() + scroll->horizontalScrollBar()->sizeHint().height());
            column->addWidget(scroll, 1);
            column->addStretch(0);
        } else {
            // Reached when no employee passes the filter or there are none at all. Employees
            // without shifts still get their grid, with empty cells that can be planned.
            column->addWidget(
                new EmptyStatePlaceholder(rentalGlyphIcon(RentalGlyph::busyCalendar, colors.textMuted, 40),
                                          QStringLiteral("График пуст"),
                                          QStringLiteral("Загрузите сотрудников и смены или сбросьте "
                                                         "фильтр.")),
                1);
        }
    }
    // The panel takes a widget for its trailing part, so the header layout is wrapped in one,
    // which then owns the labels added above.
    auto* headerRow = new QWidget;
    headerRow->setLayout(header);
    SectionPanelParts parts;
    parts.title = QStringLiteral("График работы");
    parts.trailing = headerRow;
    parts.content = body;
    parts.fill = true;
    content_ = new SectionPanel(std::move(parts));
    content_->setObjectName(QStringLiteral("schedule-section-page"));
    layout_->addWidget(content_);
}

// The parent, if given, owns the screen; without one the caller has to delete it.
WorkScheduleScreen* buildWorkScheduleScreen(WorkScheduleScreenInputs inputs, QWidget* parent) {
    return new WorkScheduleScreen(std::move(inputs), parent);
}

}  // namespace nurv
