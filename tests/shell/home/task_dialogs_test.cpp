#include "shell/home/task_dialogs.h"

#include "support/fake_clock.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nurv {
namespace {

Instant taskDialogsLocalAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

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

QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* l : widget.findChildren<QLabel*>()) texts << l->text();
    return texts;
}

TEST(TasksDialog, RowsAndTheRightToManage) {
    testing::FakeClock clock(taskDialogsLocalAt(2026, 5, 10, 12, 0));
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
        QCoreApplication::processEvents();
        EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("tasks_add")) != nullptr, manage);
        const QStringList texts = labelTexts(view);
        EXPECT_TRUE(texts.contains(QStringLiteral("Открыто: 1")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Ответственные")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Анна, Олег")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Ответственный не указан")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Дедлайн прошёл")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Выполнено")));  // a completed task is never overdue
        EXPECT_TRUE(texts.contains(QStringLiteral("Сегодня, 09:30")));
        auto* box = view.findChild<QCheckBox*>(QStringLiteral("task_done_late"));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(taskRowMenuEntries(tasks[1], manage).size(), manage ? 3u : 1u);
        if (manage) {
            testing::fillWithPageBackground(view);
            EXPECT_TRUE(testing::saveScreenshot(view, QStringLiteral("home_tasks_dialog_light")));
        }
    }
    EXPECT_EQ(calls, std::vector<std::string>{"toggle late"});  // only with the right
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
    EXPECT_EQ(taskRowMenuEntries(tasks[1], true)[1].second, QStringLiteral("Открыть снова"));
}

TEST(TaskView, ChipsOfATask) {
    const Instant now = taskDialogsLocalAt(2026, 5, 10, 12, 0);
    DashboardTask done = task("done", "Внести остатки камер", taskDialogsLocalAt(2026, 5, 9, 18, 0), {}, true);
    done.task_type = "stock";
    using Chips = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(taskDetailChips(done, now), (Chips{{"Статус", "Выполнена"},
                                                 {"Тип", "Внести остатки"},
                                                 {"Точка", "Центр"},
                                                 {"Ответственный", "Ответственный не указан"},
                                                 {"Дедлайн", "09.05.2026, 18:00"}}));
    done.is_completed = false;
    EXPECT_EQ(taskDetailChips(done, now)[0].second, "Просрочена");
    TaskViewContent view(done, now, {});
    auto* title = view.findChild<QLabel*>(QStringLiteral("dashboard-task-full-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Внести остатки камер"));
}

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
    std::optional<NewTaskRequest> result;
    bool closed = false;
    NewTaskForm form(openingNewTaskDialogState({center, river}, center, taskDialogsLocalAt(2026, 5, 10, 12, 0)),
                     {anna, oleg}, [&](std::optional<NewTaskRequest> request) {
                         closed = true;
                         result = std::move(request);
                     });
    form.show();
    const auto submit = [&] {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("new_task_submit")), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const auto error = [&] {
        auto* label = form.findChild<QLabel*>(QStringLiteral("new_task_error"));
        return label != nullptr ? label->text() : QString();
    };
    submit();
    EXPECT_EQ(error(), QStringLiteral("Опишите задачу"));
    form.findChild<QPlainTextEdit*>(QStringLiteral("new_task_title"))->setPlainText(QStringLiteral("Смазать цепи"));
    submit();
    EXPECT_EQ(error(), QStringLiteral("Выберите ответственного"));
    auto* people = form.findChild<QComboBox*>(QStringLiteral("task-responsible-1"));
    ASSERT_NE(people, nullptr);
    ASSERT_EQ(people->count(), 1);  // only the employees of the chosen point
    EXPECT_EQ(people->itemText(0), QStringLiteral("Анна"));
    QTest::keyClick(people, Qt::Key_Down);  // choose Анна
    auto* points = form.findChild<QComboBox*>(QStringLiteral("new_task_point"));
    QTest::keyClick(points, Qt::Key_Down);  // another point
    QCoreApplication::processEvents();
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
    EXPECT_EQ(result->dueAt, taskDialogsLocalAt(2026, 5, 11, 18, 0));
}

}  // namespace
}  // namespace nurv
