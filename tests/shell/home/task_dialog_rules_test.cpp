#include "shell/home/task_dialog_rules.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

Instant taskDialogRulesLocalAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

EmployeeRecord employee(std::int64_t id, const char* name, std::optional<std::int64_t> pointId, const char* pointName) {
    EmployeeRecord e;
    e.id = id;
    e.name = name;
    e.point_id = pointId;
    e.point_name = pointName;
    e.local_ref = "emp-" + std::to_string(id);
    return e;
}

TEST(NewTaskDialog, OpeningDeadlineButtonsAndChecksInOrder) {
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    const RentalPoint river{2, "Набережная", std::string("pt-river")};
    NewTaskDialogState state =
        openingNewTaskDialogState({center, river}, std::nullopt, taskDialogRulesLocalAt(2026, 5, 10, 21, 40));
    EXPECT_EQ(state.point->id, 1);
    EXPECT_EQ(state.taskType, "other");
    EXPECT_EQ(state.deadline, taskDialogRulesLocalAt(2026, 5, 11, 18, 0));

    setCustomTaskDeadline(state, 2026, 6, 20, 9, 15);
    EXPECT_EQ(state.deadline, taskDialogRulesLocalAt(2026, 6, 20, 9, 15));
    const std::pair<TaskDeadlineButton, Instant> buttons[] = {
        {TaskDeadlineButton::today, taskDialogRulesLocalAt(2026, 5, 10, 23, 59)},
        {TaskDeadlineButton::tomorrow, taskDialogRulesLocalAt(2026, 5, 11, 18, 0)},
        {TaskDeadlineButton::inThreeDays, taskDialogRulesLocalAt(2026, 5, 13, 18, 0)},
        {TaskDeadlineButton::inAWeek, taskDialogRulesLocalAt(2026, 5, 17, 18, 0)}};
    for (const auto& [button, expected] : buttons) {
        applyTaskDeadlineButton(state, button);
        EXPECT_EQ(state.deadline, expected);  // counted from the opening day
    }

    // Every missing piece is reported, the title first.
    state.point.reset();
    EXPECT_FALSE(submitNewTask(state));
    EXPECT_EQ(state.error, "Опишите задачу");
    state.title = "  Пересчитать шлемы ";
    EXPECT_FALSE(submitNewTask(state));
    EXPECT_EQ(state.error, "Выберите точку");
    chooseTaskPoint(state, 2);
    EXPECT_FALSE(submitNewTask(state));
    EXPECT_EQ(state.error, "Выберите ответственного");
    state.assignee = employee(5, "Олег", 2, "Набережная");
    chooseTaskPoint(state, 1);  // another point forgets the assignee
    EXPECT_FALSE(submitNewTask(state));
    EXPECT_EQ(state.error, "Выберите ответственного");
    state.assignee = employee(4, "Анна", 1, "Центр");
    const std::optional<NewTaskRequest> request = submitNewTask(state);
    ASSERT_TRUE(request);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(request->title, "Пересчитать шлемы");
    EXPECT_EQ(request->point.id, 1);
    EXPECT_EQ(request->assignee.id, 4);
    EXPECT_EQ(request->dueAt, taskDialogRulesLocalAt(2026, 5, 17, 18, 0));
}

TEST(NewTaskDialog, AssigneesAreTheEmployeesWhoWorkAtThePoint) {
    const RentalPoint center{1, "Центр", std::string("pt-center")};
    EmployeeRecord listed = employee(1, "Анна", 2, "Набережная");
    listed.point_ids_given = true;
    listed.point_ids = {1, 2};  // works at both, her home point is the other one
    const EmployeeRecord homeById = employee(2, "Борис", 1, "");
    const EmployeeRecord homeByName = employee(3, "Вера", std::nullopt, " центр ");
    const EmployeeRecord elsewhere = employee(4, "Глеб", 2, "Набережная");
    EmployeeRecord emptyList = employee(5, "Дина", 1, "Центр");
    emptyList.point_ids_given = true;  // an explicit empty list: no point at all
    std::vector<std::int64_t> ids;
    for (const EmployeeRecord& e : taskAssigneeChoices({listed, homeById, homeByName, elsewhere, emptyList}, center)) {
        ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(taskAssigneeChoices({listed}, std::nullopt).empty());
}

TEST(TaskRowTexts, DeadlineKindAndOverdue) {
    const Instant now = taskDialogRulesLocalAt(2026, 5, 10, 12, 0);
    EXPECT_EQ(taskDeadlineText(taskDialogRulesLocalAt(2026, 5, 10, 9, 30), now), "Сегодня, 09:30");
    EXPECT_EQ(taskDeadlineText(taskDialogRulesLocalAt(2026, 5, 11, 18, 0), now), "Завтра, 18:00");
    EXPECT_EQ(taskDeadlineText(taskDialogRulesLocalAt(2027, 5, 1, 18, 0), now), "01.05.2027, 18:00");
    EXPECT_EQ(taskKindStyle(" Repair ").label, "Починить / обслужить");
    EXPECT_TRUE(taskKindStyle("repair").danger);
    EXPECT_EQ(taskKindStyle("other").label, "Задача точки");
    DashboardTask task;
    task.due_at = taskDialogRulesLocalAt(2026, 5, 10, 11, 59);
    EXPECT_TRUE(isTaskOverdue(task, now));
    task.is_completed = true;
    EXPECT_FALSE(isTaskOverdue(task, now));
}

}  // namespace
}  // namespace nurv
