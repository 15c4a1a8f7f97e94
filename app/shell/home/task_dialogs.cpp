/*
 * Builds the widgets of the task dialogs: the list, the view of one task, the new-task form and
 * the custom deadline picker. The list and the form keep their data in members, and rebuild()
 * makes the whole content anew from them, so a change goes into the data first and is then shown
 * by a rebuild. The form queues its rebuilds from slots, because the control that sent the signal
 * belongs to the content being replaced. Rules and texts come from the task dialog rules, and
 * results leave through handlers that may be empty.
 */
#include "shell/home/task_dialogs.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "shell/home/content_swap.h"
#include "shell/home/task_dialog_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace nurv {
namespace {

// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel* text(const QString& value, const QString& style, const QString& name = {}) {
    auto* l = new QLabel(value);
    l->setWordWrap(true);
    l->setStyleSheet(style);
    l->setObjectName(name);
    return l;
}

// The palette is read at each call, so a rebuild picks up the colours in force at that moment.
QString muted() { return QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().textMuted.name()); }
QString plain() { return QStringLiteral("color: %1;").arg(currentAppColors().text.name()); }

QWidget* captioned(const QString& caption, const QString& value, const QString& captionStyle) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(text(caption, captionStyle));
    v->addWidget(text(value, plain()));
    return box;
}

// A detail chip of the task view: the label small and muted above the
// value, bold and at most two lines, 198 wide.
QWidget* taskDialogsDetailChip(const QString& label, const QString& value, const QColor& valueColour) {
    auto* chip = new QWidget;
    chip->setObjectName(QStringLiteral("task_view_chip"));
    chip->setFixedWidth(198);
    auto* v = new QVBoxLayout(chip);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(text(label, muted()));
    QLabel* shown = text(value, QStringLiteral("font-weight: 700; color: %1;").arg(valueColour.name()),
                         QStringLiteral("task_view_chip_value"));
    // Two lines plus a small allowance: a line spacing of 16 gives a limit of 36 pixels. A longer
    // value is cut off instead of making its chip taller than the others.
    shown->setMaximumHeight(2 * shown->fontMetrics().lineSpacing() + 4);
    v->addWidget(shown);
    return chip;
}

QDate taskDialogsDateOf(const CalendarFields& f) { return QDate(f.year, f.month, f.day); }

// An icon in a square tinted with its colour (the kind icon of a row or of
// the task view).
QLabel* taskDialogsIconSquare(TaskGlyph glyph, const QColor& colour, const QString& name) {
    auto* square = new QLabel;
    square->setObjectName(name);
    square->setFixedSize(32, 32);
    square->setAlignment(Qt::AlignCenter);
    QColor tint = colour;
    tint.setAlphaF(0.14);
    // The name is asked for with its alpha part; the default form of name() drops it and the
    // square would get the full colour.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    square->setPixmap(taskGlyphIcon(glyph, colour, 20).pixmap(20, 20));
    return square;
}

}  // namespace

// Asks for the day and then for the time in two modal dialogs. Cancelling either one returns
// nothing, so a day picked before a cancelled time is dropped as well.
std::optional<CalendarFields> pickCustomTaskDeadline(QWidget* parent, const TaskDeadlineDays& days,
                                                     const CalendarFields& current) {
    ScreenDialog<QDialog> dayDialog(
        parent, std::unique_ptr<QDialog>(makeDatePickerDialog(
                    QStringLiteral("task_deadline_day_dialog"), QStringLiteral("Дата дедлайна"),
                    taskDialogsDateOf(days.first), taskDialogsDateOf(days.last), taskDialogsDateOf(current), parent)));
    if (dayDialog.exec() != QDialog::Accepted) return std::nullopt;
    // The calendar is found by its type, so the dialog made above has to contain a
    // QCalendarWidget.
    const QDate day = dayDialog->findChild<QCalendarWidget*>()->selectedDate();

    ScreenDialog<QDialog> timeDialog(parent);
    timeDialog->setObjectName(QStringLiteral("task_deadline_time_dialog"));
    timeDialog->setWindowTitle(QStringLiteral("Время дедлайна"));
    applyActiveTheme(timeDialog.get());
    auto* timeColumn = new QVBoxLayout(timeDialog.get());
    // The time starts from the current deadline, so a user who wants another day can simply accept
    // it.
    auto* time = new QTimeEdit(QTime(current.hour, current.minute), timeDialog.get());
    time->setObjectName(QStringLiteral("task_deadline_time"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    timeColumn->addWidget(time);
    timeColumn->addWidget(makePickerButtons(timeDialog.get()));
    if (timeDialog.exec() != QDialog::Accepted) return std::nullopt;
    // The time field belongs to timeDialog, which lives until the function returns, so it can
    // still be read here. Seconds are set to zero.
    return CalendarFields{day.year(), day.month(), day.day(), time->time().hour(), time->time().minute(), 0, 0};
}

// The first string of each pair is the word the menu slot in TasksDialogView::rebuild compares, so
// a new entry needs a branch there too. Viewing is offered without the right to manage.
std::vector<std::pair<QString, QString>> taskRowMenuEntries(const DashboardTask& task, bool mayManage) {
    std::vector<std::pair<QString, QString>> entries = {{QStringLiteral("view"), QStringLiteral("Просмотреть")}};
    if (mayManage) {
        entries.emplace_back(QStringLiteral("toggle"),
                             task.is_completed ? QStringLiteral("Открыть снова") : QStringLiteral("Выполнено"));
        entries.emplace_back(QStringLiteral("delete"), QStringLiteral("Удалить"));
    }
    return entries;
}

// Makes just the empty layout; the rows and the header appear with the first setTasks.
TasksDialogView::TasksDialogView(const Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("tasks_dialog"));
    layout_ = new QVBoxLayout(this);
}

// Tasks, rights and handlers are replaced together before the rebuild, so the rows never mix an
// old right with a new list. The slots look up handlers_ when clicked, not when they are
// connected.
void TasksDialogView::setTasks(std::vector<DashboardTask> tasks, bool mayManage, TasksViewHandlers handlers) {
    tasks_ = std::move(tasks);
    mayManage_ = mayManage;
    handlers_ = std::move(handlers);
    rebuild();
}

void TasksDialogView::rebuild() {
    const AppColors& c = currentAppColors();
    // The clock is read once, so every row of this rebuild is judged against the same moment.
    const Instant now = clock_.now();
    // The new content is filled first and put into the layout at the end of the method.
    content_ = replaceHomeContent(layout_, content_);
    auto* v = new QVBoxLayout(content_);
    auto* header = new QHBoxLayout;
    auto* headerIcon = new QLabel;
    headerIcon->setObjectName(QStringLiteral("tasks_header_icon"));
    headerIcon->setPixmap(taskGlyphIcon(TaskGlyph::task, c.primary, 22).pixmap(22, 22));
    header->addWidget(headerIcon);
    header->addWidget(text(QStringLiteral("Задачи"),
                           QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.text.name())));
    // Completed tasks stay in the list but are not counted: five tasks with two done give
    // "Открыто: 3".
    const auto open =
        std::count_if(tasks_.begin(), tasks_.end(), [](const DashboardTask& t) { return !t.is_completed; });
    header->addWidget(
        text(QStringLiteral("Открыто: ") + QString::number(open), muted(), QStringLiteral("tasks_open_count")));
    header->addStretch();
    // Without the right to manage there is no add button, the check boxes are disabled and the row
    // menus offer viewing alone.
    if (mayManage_) {
        QPushButton* add = makeAppButton(QStringLiteral("Добавить"), QStringLiteral("tasks_add"), AppButtonLook::tonal);
        add->setIcon(taskGlyphIcon(TaskGlyph::add, c.primary));
        connect(add, &QPushButton::clicked, this, [this] {
            if (handlers_.add) handlers_.add();
        });
        header->addWidget(add);
    }
    QPushButton* close =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("tasks_close"), AppButtonLook::outlined);
    close->setIcon(taskGlyphIcon(TaskGlyph::close, c.primary));
    connect(close, &QPushButton::clicked, this, [this] {
        if (handlers_.close) handlers_.close();
    });
    header->addWidget(close);
    v->addLayout(header);
    // This tests the whole list, not the open count: a list of completed tasks shows its rows with
    // a count of 0 and no empty text.
    if (tasks_.empty()) {
        v->addWidget(text(QStringLiteral("Открытых задач нет"), plain(), QStringLiteral("tasks_empty")));
        v->addWidget(text(QStringLiteral("Здесь появятся задачи точки, инвентаря и запчастей."), muted()));
    }
    for (const DashboardTask& task : tasks_) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("task_row_") + toQString(task.id));
        const bool overdue = isTaskOverdue(task, now);
        if (overdue) {
            QColor tint = c.danger;
            tint.setAlphaF(0.055);
            // A plain child widget does not paint its own background unless told to. The tint goes
            // through the palette because a bare background rule in a style sheet would also reach
            // the labels and buttons inside the row.
            row->setAutoFillBackground(true);
            QPalette p = row->palette();
            p.setColor(QPalette::Window, tint);
            row->setPalette(p);
        }
        auto* h = new QHBoxLayout(row);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("task_done_") + toQString(task.id));
        box->setChecked(task.is_completed);
        box->setEnabled(mayManage_);
        // The clicked signal comes from the user and not from setChecked, so filling the row calls
        // no handler. The task is copied into the slot, which keeps it valid after tasks_ is
        // replaced; its is_completed is the state before the click.
        connect(box, &QCheckBox::clicked, this, [this, task] {
            if (handlers_.toggle) handlers_.toggle(task);
        });
        h->addWidget(box, 0, Qt::AlignTop);
        h->addWidget(taskDialogsIconSquare(taskKindGlyph(task.task_type), taskKindColour(task.task_type),
                                           QStringLiteral("task_kind_icon_") + toQString(task.id)),
                     0, Qt::AlignTop);
        const TaskKindStyle kind = taskKindStyle(task.task_type);
        auto* titles = new QVBoxLayout;
        QString titleStyle =
            QStringLiteral("font-weight: 700; color: %1;").arg((task.is_completed ? c.textMuted : c.text).name());
        // A completed title is marked twice, by the muted colour and by the line through it.
        if (task.is_completed) titleStyle += QStringLiteral(" text-decoration: line-through;");
        titles->addWidget(text(toQString(task.title), titleStyle));
        titles->addWidget(text(toQString(kind.label + " · " + task.point_name), muted()));
        // The titles, the people and the deadline share the width left by the box, the icons and
        // the menu button as 3 to 2 to 2.
        h->addLayout(titles, 3);
        const std::size_t people = task.responsible_names.size();
        // No name and one name both take the singular caption: none shows the "не указан" text,
        // while two names give the plural and a list joined by commas.
        h->addWidget(captioned(people <= 1 ? QStringLiteral("Ответственный") : QStringLiteral("Ответственные"),
                               people == 0 ? QStringLiteral("Ответственный не указан")
                                           : toQString(joinTexts(task.responsible_names, ", ")),
                               muted()),
                     2);
        // A completed task is never overdue, so the three captions cannot conflict.
        const QString deadlineCaption = task.is_completed ? QStringLiteral("Выполнено")
                                        : overdue         ? QStringLiteral("Дедлайн прошёл")
                                                          : QStringLiteral("Дедлайн");
        h->addWidget(captioned(deadlineCaption, toQString(taskDeadlineText(task.due_at, now)),
                               overdue ? QStringLiteral("color: %1; font-size: 12px;").arg(c.danger.name()) : muted()),
                     2);
        auto* actions = new QToolButton;
        actions->setObjectName(QStringLiteral("task_actions_") + toQString(task.id));
        actions->setText(QStringLiteral("⋮"));
        actions->setToolTip(QStringLiteral("Действия с задачей"));
        // The button has no action of its own, so a press opens the menu at once; the style below
        // hides the arrow Qt would add beside the dots.
        actions->setPopupMode(QToolButton::InstantPopup);
        actions->setAutoRaise(true);
        actions->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; "
                                              "font-size: 16px; padding: 2px 6px; }"
                                              "QToolButton:hover { background: %2; border-radius: 6px; }"
                                              "QToolButton::menu-indicator { image: none; width: 0; }")
                                   .arg(c.text.name(), c.primaryTint.name()));
        // The button is the menu's parent because setMenu does not take ownership; the menu then
        // goes away with its row.
        auto* menu = new QMenu(actions);
        for (const auto& [value, label] : taskRowMenuEntries(task, mayManage_)) {
            QAction* action = menu->addAction(label);
            action->setData(value);
            // The slot holds its own copies of the task and the word, as the loop's entries are
            // gone by the time the user picks one. The word is captured by an initialiser since it
            // is a structured binding.
            connect(action, &QAction::triggered, this, [this, task, value = value] {
                if (value == u"view" && handlers_.view) handlers_.view(task);
                if (value == u"toggle" && handlers_.toggle) handlers_.toggle(task);
                if (value == u"delete" && handlers_.remove) handlers_.remove(task);
            });
        }
        actions->setMenu(menu);
        h->addWidget(actions, 0, Qt::AlignTop);
        v->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    v->addStretch();
    layout_->addWidget(content_);
}

// The status has to stay first, because TaskViewContent gives its status colour to the first chip
// without looking at the label.
std::vector<std::pair<std::string, std::string>> taskDetailChips(const DashboardTask& task, const Instant& now) {
    const std::string status = task.is_completed ? "Выполнена" : isTaskOverdue(task, now) ? "Просрочена" : "Открыта";
    return {{"Статус", status},
            {"Тип", taskKindStyle(task.task_type).label},
            {"Точка", task.point_name},
            {"Ответственный",
             task.responsible_names.empty() ? "Ответственный не указан" : joinTexts(task.responsible_names, ", ")},
            {"Дедлайн", taskDeadlineText(task.due_at, now)}};
}

// Built once from the task and the moment given: an open task whose deadline passes while the view
// is up keeps the status it was opened with.
TaskViewContent::TaskViewContent(const DashboardTask& task, const Instant& now, std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("task_view"));
    auto* v = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(taskDialogsIconSquare(taskKindGlyph(task.task_type), taskKindColour(task.task_type),
                                            QStringLiteral("task_view_kind_icon")));
    header->addWidget(text(QStringLiteral("Просмотр задачи"),
                           QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.text.name())));
    header->addStretch();
    QPushButton* closeButton =
        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("task_view_close"), AppButtonLook::outlined);
    closeButton->setIcon(taskGlyphIcon(TaskGlyph::close, c.primary));
    // The handler is moved into the slot, so the parameter must not be used after this.
    connect(closeButton, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    header->addWidget(closeButton);
    v->addLayout(header);
    QLabel* title =
        text(toQString(task.title), QStringLiteral("font-size: 20px; font-weight: 800; color: %1;").arg(c.text.name()),
             QStringLiteral("dashboard-task-full-title"));
    // Lets the user mark and copy the full title, which a plain label does not allow.
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(title);
    auto* chipArea = new QWidget;
    chipArea->setObjectName(QStringLiteral("task_view_chips"));
    auto* chips = new WrapLayout(chipArea, 10);
    // Follows the same order of cases as the status text in taskDetailChips, so word and colour
    // agree: an unfinished task due yesterday reads "Просрочена" in the danger colour. A new
    // status needs a change in both places.
    const QColor statusColour = task.is_completed ? c.success : isTaskOverdue(task, now) ? c.danger : c.primary;
    bool first = true;
    for (const auto& [label, value] : taskDetailChips(task, now)) {
        // The status chip comes first; its value takes the status colour.
        QWidget* chip = taskDialogsDetailChip(toQString(label), toQString(value), first ? statusColour : c.text);
        first = false;
        chips->addWidget(chip);
    }
    v->addWidget(chipArea);
    v->addStretch();
}

// An empty picker is replaced by pickCustomTaskDeadline, which is why pickDeadline_ is called
// later without a test. The done handler gets no such default and is tested at each call.
NewTaskForm::NewTaskForm(NewTaskDialogState state, std::vector<EmployeeRecord> employees,
                         std::function<void(std::optional<NewTaskRequest>)> done, TaskDeadlinePicker pickDeadline,
                         QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      employees_(std::move(employees)),
      done_(std::move(done)),
      pickDeadline_(pickDeadline ? std::move(pickDeadline) : TaskDeadlinePicker(pickCustomTaskDeadline)) {
    setObjectName(QStringLiteral("new_task_form"));
    layout_ = new QVBoxLayout(this);
    rebuild();
}

// Every field is made anew from state_, so each slot has to write the user's input there at once.
// A value held by a widget alone would be lost at the next rebuild.
void NewTaskForm::rebuild() {
    const AppColors& c = currentAppColors();
    content_ = replaceHomeContent(layout_, content_);
    auto* v = new QVBoxLayout(content_);
    v->addWidget(text(QStringLiteral("Новая задача"),
                      QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.text.name())));
    v->addWidget(text(QStringLiteral("Что нужно сделать"), muted()));
    auto* title = new QPlainTextEdit(toQString(state_.title));
    title->setObjectName(QStringLiteral("new_task_title"));
    title->setPlaceholderText(QStringLiteral("Например: провести инвентаризацию запчастей"));
    title->setFixedHeight(64);
    // The text is stored at each change but nothing is rebuilt, as that would replace the field
    // while the user types in it. A title typed before a point is chosen therefore survives the
    // rebuild that follows.
    connect(title, &QPlainTextEdit::textChanged, this,
            [this, title] { state_.title = toStdString(title->toPlainText()); });
    v->addWidget(title);

    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("new_task_type"));
    for (const TaskTypeChoice& choice : kTaskTypeChoices) {
        type->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.value));
        // The item just added is the last one, so a match on the third choice selects index 2.
        if (state_.taskType == choice.value) type->setCurrentIndex(type->count() - 1);
    }
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // preselecting an item does not write back to the state.
    connect(type, &QComboBox::activated, this,
            [this, type](int index) { state_.taskType = toStdString(type->itemData(index).toString()); });
    v->addWidget(text(QStringLiteral("Тип задачи"), muted()));
    v->addWidget(type);

    auto* point = new QComboBox;
    point->setObjectName(QStringLiteral("new_task_point"));
    for (const RentalPoint& p : state_.points) {
        point->addItem(toQString(p.name), QVariant::fromValue<qlonglong>(p.id));
        if (state_.point && state_.point->id == p.id) point->setCurrentIndex(point->count() - 1);
    }
    // A combo box selects its first item by itself once it is filled. Clearing that keeps the form
    // from showing a point the state does not have.
    if (!state_.point) point->setCurrentIndex(-1);
    connect(point, &QComboBox::activated, this, [this, point](int index) {
        // Choosing a point also clears the assignee, and the rebuild then fills the list with the
        // new point's staff. The signal comes even when the same point is picked again, so that
        // clears the assignee too.
        chooseTaskPoint(state_, point->itemData(index).toLongLong());
        // Queued so that the combo box finishes its signal before it is replaced. With the form as
        // context, the call is dropped if the form is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    v->addWidget(text(QStringLiteral("Точка"), muted()));
    v->addWidget(point);

    auto* assignee = new QComboBox;
    // The name carries the point's id, for example "task-responsible-7" for point 7, and ends with
    // the dash while no point is chosen.
    assignee->setObjectName(QStringLiteral("task-responsible-") +
                            (state_.point ? QString::number(state_.point->id) : QString()));
    const std::vector<EmployeeRecord> choices = taskAssigneeChoices(employees_, state_.point);
    for (const EmployeeRecord& e : choices) {
        assignee->addItem(toQString(e.name), QVariant::fromValue<qlonglong>(e.id));
        if (state_.assignee && state_.assignee->id == e.id) assignee->setCurrentIndex(assignee->count() - 1);
    }
    // Without this the first employee would look chosen while the state has none, and submitting
    // would ask for an assignee the user seems to see.
    if (!state_.assignee) assignee->setCurrentIndex(-1);
    // The item holds just the id, so the slot keeps a copy of the choices to find the full record.
    // No rebuild follows, as no other field depends on the assignee.
    connect(assignee, &QComboBox::activated, this, [this, assignee, choices](int index) {
        const qlonglong id = assignee->itemData(index).toLongLong();
        for (const EmployeeRecord& e : choices) {
            if (e.id == id) state_.assignee = e;
        }
    });
    v->addWidget(text(QStringLiteral("Ответственный"), muted()));
    v->addWidget(assignee);

    v->addWidget(text(QStringLiteral("Дедлайн"), muted()));
    auto* buttonArea = new QWidget;
    auto* buttons = new WrapLayout(buttonArea, 8);
    struct DeadlineChoice {
        const char* name;
        const char* label;
        TaskDeadlineButton button;
    };
    const DeadlineChoice deadlines[] = {{"today", "Сегодня", TaskDeadlineButton::today},
                                        {"tomorrow", "Завтра", TaskDeadlineButton::tomorrow},
                                        {"three_days", "Через 3 дня", TaskDeadlineButton::inThreeDays},
                                        {"week", "Через неделю", TaskDeadlineButton::inAWeek}};
    for (const DeadlineChoice& choice : deadlines) {
        // The usual choice stands out; it is not the form's default button.
        const bool emphasised = choice.button == TaskDeadlineButton::tomorrow;
        QPushButton* b = makeAppButton(QString::fromUtf8(choice.label),
                                       QStringLiteral("new_task_deadline_") + QLatin1String(choice.name),
                                       emphasised ? AppButtonLook::filled : AppButtonLook::outlined);
        b->setDefault(false);
        if (emphasised) b->setProperty("emphasised", true);
        connect(b, &QPushButton::clicked, this, [this, button = choice.button] {
            // The buttons set the deadline rather than add to it: a week and then tomorrow gives
            // tomorrow at 18:00. The rebuild refreshes the line with the chosen moment.
            applyTaskDeadlineButton(state_, button);
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        buttons->addWidget(b);
    }
    QPushButton* custom = makeAppButton(QStringLiteral("Своя дата и время"), QStringLiteral("new_task_deadline_custom"),
                                        AppButtonLook::outlined);
    connect(custom, &QPushButton::clicked, this, [this] {
        const std::optional<CalendarFields> picked =
            pickDeadline_(this, customTaskDeadlineDays(state_), state_.deadline.toLocal().fields());
        // A cancelled picker leaves the deadline and the form as they are.
        if (!picked) return;
        setCustomTaskDeadline(state_, picked->year, picked->month, picked->day, picked->hour, picked->minute);
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    buttons->addWidget(custom);
    v->addWidget(buttonArea);
    // Shows the stored deadline, not the picked fields, so a day and time that
    // setCustomTaskDeadline did not take is not shown as chosen.
    v->addWidget(text(QStringLiteral("Выбрано: ") + toQString(formatShortLocalDateTime(state_.deadline)),
                      QStringLiteral("font-weight: 700; color: %1;").arg(c.text.name()),
                      QStringLiteral("new_task_deadline")));
    // The message comes from the last submit and outlives rebuilds from other fields: after
    // "Выберите точку", choosing a point leaves it up until the next submit.
    if (!state_.error.empty()) {
        v->addWidget(text(toQString(state_.error), QStringLiteral("color: %1;").arg(c.danger.name()),
                          QStringLiteral("new_task_error")));
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new_task_cancel"), AppButtonLook::text);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // An empty request is how the receiver tells a cancel from a submitted task.
        if (done_) done_(std::nullopt);
    });
    QPushButton* submit =
        makeAppButton(QStringLiteral("Добавить задачу"), QStringLiteral("new_task_submit"), AppButtonLook::filled);
    setAppButtonIcon(submit, taskGlyphIcon(TaskGlyph::add, c.onPrimary), AppButtonLook::filled);
    connect(submit, &QPushButton::clicked, this, [this] {
        std::optional<NewTaskRequest> request = submitNewTask(state_);
        if (request) {
            // The handler may close the form, so the slot returns straight after it and queues no
            // rebuild.
            if (done_) done_(request);
            return;
        }
        // A refused submit has put its error into the state; the rebuild shows it and keeps what
        // was entered.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    actions->addWidget(cancel);
    actions->addWidget(submit);
    v->addLayout(actions);
    layout_->addWidget(content_);
}

}  // namespace nurv
