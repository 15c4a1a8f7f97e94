/*
 * Drives the home screen's task dialogs as real Qt widgets, with the current moment fixed at noon
 * on 10 May 2026. Widgets are found by object name, clicked or typed into through QTest, and read
 * back through label texts, the form's state or callbacks that record what they were given. Object
 * names and the Russian texts are therefore part of what is checked, and renaming either breaks
 * these tests. Dark mode is one setting for the whole application, so a test that turns it on
 * turns it off again at its end. Screenshots are saved along the way under names that tell the two
 * modes apart.
 */
#include "shell/home/task_dialogs.h"
#include "shell/screens/tasks_dialog.h"

#include "support/fake_clock.h"
#include "support/text_contrast.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// The result is dereferenced without a check, so the fields must name a real moment. Building from
// local fields keeps expected texts such as "09:30" the same in any time zone of the machine.
Instant taskDialogsLocalAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

// Type and point are the same for each task made here; an empty list of names gives a task with
// nobody responsible. The point's id stays unset, only its name is filled.
DashboardTask task(const char* id, const char* title, const Instant& due, std::vector<std::string> names,
                   bool done = false) {
    DashboardTask t;
    t.id = id;
    t.title = title;
    t.task_type = "repair";
    t.point_name = "Центр";
    t.due_at = due;
    t.responsible_names = std::move(names);
    t.is_completed = done;
    return t;
}

// The search goes through all nested children, hidden ones included. Callers look a text up with
// contains(), which compares whole strings, so an expected text must be the entire text of one
// label.
QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* l : widget.findChildren<QLabel*>()) texts << l->text();
    return texts;
}

// Both passes show the same two tasks, first without and then with the right to manage. At 12:00
// the task due at 09:30 is late, while the one from the day before is completed.
TEST(TasksDialog, RowsAndTheRightToManage) {
    testing::FakeClock clock(taskDialogsLocalAt(2026, 5, 10, 12, 0));
    // Declared outside the loop, so it gathers the calls of both passes for the one comparison
    // after them; the handlers hold it by reference.
    std::vector<std::string> calls;
    TasksViewHandlers handlers;
    handlers.add = [&] { calls.push_back("add"); };
    handlers.toggle = [&](const DashboardTask& t) { calls.push_back("toggle " + t.id); };
    const std::vector<DashboardTask> tasks = {
        task("late", "Починить Stels", taskDialogsLocalAt(2026, 5, 10, 9, 30), {"Анна", "Олег"}),
        task("done", "Внести остатки", taskDialogsLocalAt(2026, 5, 9, 18, 0), {}, true)};
    for (const bool manage : {false, true}) {
        TasksDialogView view(clock);
        view.resize(900, 400);
        view.setTasks(tasks, manage, handlers);
        view.show();
        // Lets the pending show and layout events run, so that the checkbox has its real height
        // when the click position is worked out from it.
        QCoreApplication::processEvents();
        // Without the right the button must not exist at all; a hidden or disabled one would still
        // be found here and fail the pass.
        EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("tasks_add")) != nullptr, manage);
        const QStringList texts = labelTexts(view);
        // One of the two tasks is completed, so the open count is 1 in both passes: the right
        // changes what can be done, not what is counted.
        EXPECT_TRUE(texts.contains(QStringLiteral("Открыто: 1")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Ответственные")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Анна, Олег")));
        // The second task has an empty list of names, which must read as a text of its own and not
        // as a blank cell.
        EXPECT_TRUE(texts.contains(QStringLiteral("Ответственный не указан")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Дедлайн прошёл")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Выполнено")));  // a completed task is never overdue
        // The due day is the clock's own day, so the date gives way to "Сегодня" and only the time
        // is written out.
        EXPECT_TRUE(texts.contains(QStringLiteral("Сегодня, 09:30")));
        // The checkbox's object name ends in the task's id, here "late"; this is how one row is
        // told from another.
        auto* box = view.findChild<QCheckBox*>(QStringLiteral("task_done_late"));
        ASSERT_NE(box, nullptr);
        // A checkbox reacts only over its indicator and label, not over its full width. Six pixels
        // from the left at half height hits the indicator however wide the row stretches it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // The menu shrinks to a single entry without the right and has three with it.
        EXPECT_EQ(taskRowMenuEntries(tasks[1], manage).size(), manage ? 3u : 1u);
        if (manage) {
            testing::fillWithPageBackground(view);
            EXPECT_TRUE(testing::saveScreenshot(view, QStringLiteral("home_tasks_dialog_light")));
        }
    }
    // Both passes clicked the checkbox, so a call from the pass without the right would stand here
    // as an additional entry.
    EXPECT_EQ(calls, std::vector<std::string>{"toggle late"});  // only with the right
    // The mode is switched before the view is constructed, so the view is built with dark colours
    // from the start. The inner block destroys it before light mode returns.
    setAppDarkMode(true);
    {
        TasksDialogView dark(clock);
        dark.resize(900, 400);
        dark.setTasks(tasks, true, handlers);
        dark.show();
        testing::fillWithPageBackground(dark);
        QCoreApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(dark, QStringLiteral("home_tasks_dialog_dark")));
    }
    setAppDarkMode(false);
    // An entry is a pair whose second part is the shown text. For a completed task the entry at
    // index 1 offers to open it again.
    EXPECT_EQ(taskRowMenuEntries(tasks[1], true)[1].second, QStringLiteral("Открыть снова"));
}

TEST(TaskView, ChipsOfATask) {
    const Instant now = taskDialogsLocalAt(2026, 5, 10, 12, 0);
    // Completed, with nobody responsible and due the day before: a case where the status and the
    // responsible chip must both leave their ordinary wording.
    DashboardTask done = task("done", "Внести остатки камер", taskDialogsLocalAt(2026, 5, 9, 18, 0), {}, true);
    done.task_type = "stock";
    using Chips = std::vector<std::pair<std::string, std::string>>;
    // The chips are compared as an ordered list, so their order is checked too. The parentheses
    // around the braces keep the macro from splitting its arguments at the commas inside.
    EXPECT_EQ(taskDetailChips(done, now), (Chips{{"Статус", "Выполнена"},
                                                 {"Тип", "Внести остатки"},
                                                 {"Точка", "Центр"},
                                                 {"Ответственный", "Ответственный не указан"},
                                                 {"Дедлайн", "09.05.2026, 18:00"}}));
    // Only the completion changes. The deadline of 9 May, 18:00 lies before the present moment, so
    // the same task turns from completed to overdue.
    done.is_completed = false;
    EXPECT_EQ(taskDetailChips(done, now)[0].second, "Просрочена");
    // The view is never shown here; its title label must exist as soon as the constructor has run.
    TaskViewContent view(done, now, {});
    auto* title = view.findChild<QLabel*>(QStringLiteral("dashboard-task-full-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Внести остатки камер"));
}

// At the dialog's narrow width the five chips wrap onto further rows instead
// of overlapping; the values are bold and the status takes its colour.
TEST(TaskView, ChipsWrapWithoutOverlapAtANarrowWidth) {
    const Instant now = taskDialogsLocalAt(2026, 5, 10, 12, 0);
    // Each case pairs a state with the palette colour of its status: unfinished and due on 9 May
    // is danger, the same deadline but done is success, unfinished and due on 11 May is primary.
    const struct {
        bool done;
        Instant due;
        QColor colour;
    } cases[] = {{false, taskDialogsLocalAt(2026, 5, 9, 18, 0), currentAppColors().danger},
                 {true, taskDialogsLocalAt(2026, 5, 9, 18, 0), currentAppColors().success},
                 {false, taskDialogsLocalAt(2026, 5, 11, 18, 0), currentAppColors().primary}};
    for (const auto& c : cases) {
        TaskViewContent view(task("t", "Починить Stels", c.due, {"Анна", "Олег"}, c.done), now, {});
        view.resize(660, 520);
        view.show();
        QCoreApplication::processEvents();
        const QList<QWidget*> chips = view.findChildren<QWidget*>(QStringLiteral("task_view_chip"));
        ASSERT_EQ(chips.size(), 5);
        for (int i = 0; i < chips.size(); ++i) {
            // A widget's own position is relative to its parent. Mapping each chip's corner into
            // the view puts all rectangles in one coordinate system, without which the overlap
            // check would mean nothing.
            const QRect a(chips[i]->mapTo(&view, QPoint(0, 0)), chips[i]->size());
            EXPECT_LE(a.right(), view.width()) << i;
            // Starting at i + 1 compares each pair once and never a chip with itself; five chips
            // make ten pairs.
            for (int j = i + 1; j < chips.size(); ++j) {
                const QRect b(chips[j]->mapTo(&view, QPoint(0, 0)), chips[j]->size());
                EXPECT_FALSE(a.intersects(b)) << i << " " << j;
            }
        }
        const QList<QLabel*> values = view.findChildren<QLabel*>(QStringLiteral("task_view_chip_value"));
        ASSERT_EQ(values.size(), 5);
        for (const QLabel* value : values)
            EXPECT_TRUE(value->styleSheet().contains(QStringLiteral("font-weight: 700")));
        // The status is the first chip, so its value comes first among the children found.
        // QColor::name() gives the form "#rrggbb", hence the style sheet has to write the colour
        // in that form to be matched.
        EXPECT_TRUE(values.front()->styleSheet().contains(c.colour.name())) << values.front()->text().toStdString();
        // The kind's icon stands in the header, the close button carries its icon.
        auto* kind = view.findChild<QLabel*>(QStringLiteral("task_view_kind_icon"));
        ASSERT_NE(kind, nullptr);
        EXPECT_FALSE(kind->pixmap().isNull());
        EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("task_view_close"))->icon().isNull());
    }
}

// "Своя дата и время" asks for a day from the opening day to the 1st of
// January of the year after next, then a time; "Завтра" is the emphasised
// choice, and a later "Завтра" still counts from the opening day.
TEST(NewTaskFormTest, ACustomDeadlineComesFromThePickerWithinItsDays) {
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    std::vector<TaskDeadlineDays> asked;
    std::optional<CalendarFields> answer = CalendarFields{2027, 6, 3, 9, 45, 0, 0};
    // No employees are passed and the result callback does nothing, because this test looks at the
    // deadline alone and never submits.
    NewTaskForm form(
        openingNewTaskDialogState({center}, center, taskDialogsLocalAt(2026, 5, 10, 12, 0)), {},
        [](std::optional<NewTaskRequest>) {},
        [&](QWidget*, const TaskDeadlineDays& days, const CalendarFields&) {
            asked.push_back(days);
            return answer;
        });
    form.show();
    // Events run first so that the label has caught up with the state. The label is looked up anew
    // at each call, so no pointer is kept across a redraw of the form.
    const auto chosen = [&] {
        QCoreApplication::processEvents();
        return form.findChild<QLabel*>(QStringLiteral("new_task_deadline"))->text();
    };
    auto* tomorrow = form.findChild<QPushButton*>(QStringLiteral("new_task_deadline_tomorrow"));
    ASSERT_NE(tomorrow, nullptr);
    EXPECT_TRUE(tomorrow->property("emphasised").toBool());
    // An unset property also converts to false, so this holds whether the other button carries the
    // property as false or not at all.
    EXPECT_FALSE(
        form.findChild<QPushButton*>(QStringLiteral("new_task_deadline_today"))->property("emphasised").toBool());
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("new_task_deadline_custom")), Qt::LeftButton);
    // Stops the test here when the picker was not asked, since the next lines read asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ((std::vector<int>{asked[0].first.year, asked[0].first.month, asked[0].first.day}),
              (std::vector<int>{2026, 5, 10}));
    // The form was opened in 2026, so the last day is 1 January of 2026 + 2. Only year, month and
    // day are compared; the time parts of the range are left out.
    EXPECT_EQ((std::vector<int>{asked[0].last.year, asked[0].last.month, asked[0].last.day}),
              (std::vector<int>{2028, 1, 1}));
    EXPECT_EQ(form.state().deadline, taskDialogsLocalAt(2027, 6, 3, 9, 45));
    EXPECT_TRUE(chosen().contains(QStringLiteral("09:45")));
    // A cancelled pick keeps the deadline.
    answer.reset();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("new_task_deadline_custom")), Qt::LeftButton);
    EXPECT_EQ(form.state().deadline, taskDialogsLocalAt(2027, 6, 3, 9, 45));
    QCoreApplication::processEvents();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("new_task_deadline_tomorrow")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The chosen deadline stood at 3 June 2027, yet "Завтра" gives 11 May 2026, the day after
    // opening, at 18:00 and not at the 09:45 picked before.
    EXPECT_EQ(form.state().deadline, taskDialogsLocalAt(2026, 5, 11, 18, 0));
}

// A submit reports one problem at a time: first the missing description, then the missing
// assignee. The employees' point_id values 1 and 2 refer to the ids of the two points.
TEST(NewTaskFormTest, ChecksInOrderAndAnotherPointForgetsTheAssignee) {
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    const RentalPoint river{2, "Набережная", std::string("pt-river")};
    EmployeeRecord anna;
    anna.id = 4;
    anna.name = "Анна";
    anna.point_id = 1;
    EmployeeRecord oleg;
    oleg.id = 5;
    oleg.name = "Олег";
    oleg.point_id = 2;
    // Kept apart from the flag below: a callback that ran with an empty request and one that never
    // ran both leave this empty, and only the flag tells them apart.
    std::optional<NewTaskRequest> result;
    bool closed = false;
    NewTaskForm form(openingNewTaskDialogState({center, river}, center, taskDialogsLocalAt(2026, 5, 10, 12, 0)),
                     {anna, oleg}, [&](std::optional<NewTaskRequest> request) {
                         closed = true;
                         result = std::move(request);
                     });
    form.show();
    // Finds the button again for each click and then lets events run, so the error read afterwards
    // belongs to this submit.
    const auto submit = [&] {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("new_task_submit")), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    // A missing label counts as an empty text, so the comparison fails with a readable message and
    // does not dereference null.
    const auto error = [&] {
        auto* label = form.findChild<QLabel*>(QStringLiteral("new_task_error"));
        return label != nullptr ? label->text() : QString();
    };
    submit();
    EXPECT_EQ(error(), QStringLiteral("Опишите задачу"));
    form.findChild<QPlainTextEdit*>(QStringLiteral("new_task_title"))->setPlainText(QStringLiteral("Смазать цепи"));
    submit();
    EXPECT_EQ(error(), QStringLiteral("Выберите ответственного"));
    // The list's object name ends in the id of the chosen point, so the list for the second point
    // has to be looked up under another name further down.
    auto* people = form.findChild<QComboBox*>(QStringLiteral("task-responsible-1"));
    ASSERT_NE(people, nullptr);
    ASSERT_EQ(people->count(), 1);  // only the employees of the chosen point
    EXPECT_EQ(people->itemText(0), QStringLiteral("Анна"));
    // Nobody is chosen yet, so one press of Down moves to the first and only entry.
    QTest::keyClick(people, Qt::Key_Down);  // choose Анна
    auto* points = form.findChild<QComboBox*>(QStringLiteral("new_task_point"));
    QTest::keyClick(points, Qt::Key_Down);  // another point
    QCoreApplication::processEvents();
    // Анна works at point 1. Keeping her after the switch to point 2 would let the form submit a
    // task whose assignee belongs elsewhere.
    EXPECT_FALSE(form.state().assignee.has_value());
    submit();
    EXPECT_EQ(error(), QStringLiteral("Выберите ответственного"));
    auto* riverPeople = form.findChild<QComboBox*>(QStringLiteral("task-responsible-2"));
    ASSERT_NE(riverPeople, nullptr);
    QTest::keyClick(riverPeople, Qt::Key_Down);
    submit();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->assignee.id, 5);
    EXPECT_EQ(result->point.id, 2);
    // The deadline was never touched, so the request carries the preset one: the day after
    // opening, at 18:00.
    EXPECT_EQ(result->dueAt, taskDialogsLocalAt(2026, 5, 11, 18, 0));
}

// The shown top-level dialog with the name, or none.
QDialog* taskDialogsShown(const QString& name) {
    // Visibility is checked because a closed dialog can stay among the top-level widgets until its
    // deferred deletion. A match that is not a QDialog comes back as null from the cast.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible()) return qobject_cast<QDialog*>(top);
    return nullptr;
}

// A dialog is a window of its own: in dark mode too its texts read on its
// own background and its buttons are the kit's, not the platform's light
// ones.
void expectReadableWithKitButtons(QDialog& dialog, const QString& shot) {
    dialog.repaint();
    // The saved picture and the contrast check use this one image, so a reported text can be
    // looked up in the very screenshot that was judged.
    const QImage image = dialog.grab().toImage();
    EXPECT_TRUE(image.save(testing::screenshotPath(shot)));
    // Each finding is added as a failure without stopping, so one run lists every unreadable text
    // of the dialog.
    for (const auto& finding : testing::lowContrastTexts(dialog, image)) ADD_FAILURE() << finding;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        EXPECT_FALSE(button->styleSheet().isEmpty()) << button->text().toStdString();
}

TEST(TaskDialogWindows, TheTasksAndNewTaskDialogsReadInBothModes) {
    testing::FakeClock clock(taskDialogsLocalAt(2026, 5, 10, 12, 0));
    const std::vector<DashboardTask> tasks = {
        task("late", "Починить Stels", taskDialogsLocalAt(2026, 5, 10, 9, 30), {"Анна", "Олег"}),
        task("soon", "Внести остатки камер", taskDialogsLocalAt(2026, 5, 11, 18, 0), {"Анна"}),
        task("done", "Инвентаризация", taskDialogsLocalAt(2026, 5, 9, 18, 0), {}, true)};
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    EmployeeRecord anna;
    anna.id = 4;
    anna.name = "Анна";
    anna.point_id = 1;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The parent window is made anew in each pass, after the mode was set, so the dark pass
        // inherits no widget from the light one.
        QWidget window;
        window.resize(1100, 800);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        TasksDialogOperations operations;
        operations.tasks = [&] { return tasks; };
        operations.mayManage = [] { return true; };
        // A coroutine that finishes at once; the list is only looked at here and nothing is added
        // through it.
        operations.add = [](QPointer<QWidget>) -> QCoro::Task<void> { co_return; };
        std::unique_ptr<QDialog> list = buildTasksDialog(clock, operations, &window);
        list->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(list.get()));
        expectReadableWithKitButtons(*list, QStringLiteral("home_tasks_dialog_window") + suffix);
        // Destroys the list before the form opens, so the two dialogs are never up together.
        list.reset();

        // A QCoro task starts running as soon as it is called, so the dialog is already open when
        // control returns. The task is held and not awaited, because it cannot finish before the
        // dialog is closed below.
        QCoro::Task<std::optional<NewTaskRequest>> asked = showNewTaskDialog(
            QPointer<QWidget>(&window), openingNewTaskDialogState({center}, center, clock.now().toLocal()), {anna});
        QDialog* form = taskDialogsShown(QStringLiteral("controllerOwningDialog"));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(form));
        form->resize(form->sizeHint());
        QCoreApplication::processEvents();
        expectReadableWithKitButtons(*form, QStringLiteral("home_new_task_dialog") + suffix);
        // Closing the form lets the waiting coroutine go on while the window and the employee list
        // still exist.
        form->reject();
        QCoreApplication::processEvents();
        // processEvents() does not deliver deferred deletions outside a running event loop.
        // Sending them explicitly removes the closed dialog before the next pass looks for one of
        // the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setAppDarkMode(false);
}

// "Своя дата и время": a Russian calendar limited to the days with
// "Выбрать" and "Отмена", then the time in the same buttons.
TEST(TaskDeadlinePicker, ARussianCalendarThenTheTime) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    // Both ends belong to the range: they must come back as the calendar's minimum and maximum
    // date.
    const TaskDeadlineDays days{{2026, 5, 10, 0, 0, 0, 0}, {2028, 1, 1, 0, 0, 0, 0}};
    std::vector<std::string> seen;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Defined before the step that opens the calendar because that step queues it as the next
        // one.
        const auto chooseTime = [&] {
            QDialog* timeDialog = taskDialogsShown(QStringLiteral("task_deadline_time_dialog"));
            if (timeDialog == nullptr) return;
            timeDialog->findChild<QTimeEdit*>(QStringLiteral("task_deadline_time"))->setTime(QTime(9, 15));
            auto* choose = timeDialog->findChild<QPushButton*>(QStringLiteral("date-picker-choose"));
            seen.push_back(choose->text().toStdString());
            QTest::mouseClick(choose, Qt::LeftButton);
        };
        // The picker call below returns only once it has an answer, so the clicks must be queued
        // before it. The zero timer fires as soon as the dialog's own event loop runs.
        QTimer::singleShot(0, &window, [&] {
            QDialog* dayDialog = taskDialogsShown(QStringLiteral("task_deadline_day_dialog"));
            if (dayDialog == nullptr) return;
            auto* calendar = dayDialog->findChild<QCalendarWidget*>();
            EXPECT_EQ(calendar->minimumDate(), QDate(2026, 5, 10));
            EXPECT_EQ(calendar->maximumDate(), QDate(2028, 1, 1));
            // The day names are read from the table inside QCalendarWidget, under the object name
            // Qt gives it. This cell must read "пн", the Russian short form of Monday.
            auto* heads = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
            seen.push_back(heads->model()->data(heads->model()->index(0, 1)).toString().toStdString());
            seen.push_back(
                dayDialog->findChild<QPushButton*>(QStringLiteral("date-picker-cancel"))->text().toStdString());
            EXPECT_TRUE(testing::saveScreenshot(*dayDialog, QStringLiteral("task_deadline_day_picker") + suffix));
            calendar->setSelectedDate(QDate(2026, 6, 3));
            // Queued before the click, since accepting the day leads straight on to the time
            // dialog, which again waits for input; after the click it could be too late.
            QTimer::singleShot(0, &window, chooseTime);
            QTest::mouseClick(dayDialog->findChild<QPushButton*>(QStringLiteral("date-picker-choose")), Qt::LeftButton);
        });
        // The starting value, 11 May at 18:00, differs from the answer in month, day, hour and
        // minute, so a part taken over from it would show in the comparison.
        const std::optional<CalendarFields> picked =
            pickCustomTaskDeadline(&window, days, CalendarFields{2026, 5, 11, 18, 0, 0, 0});
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ((std::vector<int>{picked->year, picked->month, picked->day, picked->hour, picked->minute}),
                  (std::vector<int>{2026, 6, 3, 9, 15}));
    }
    setAppDarkMode(false);
    // Three texts per pass, for two passes. The day dialog gives the weekday and "Отмена", the
    // time dialog gives "Выбрать", so the list also proves that both steps ran in each mode.
    EXPECT_EQ(seen, (std::vector<std::string>{"пн", "Отмена", "Выбрать", "пн", "Отмена", "Выбрать"}));
}

}  // namespace
}  // namespace nurv
