// The work schedule screen over given inputs: the month's tiles and grid,
// a click on an empty cell asking for the point, the read-only grid, the
// group editor in place of the grid, and their screenshots.

#include "staff/screens/schedule_screen.h"

#include "core/async/async_completion.h"
#include "staff/employees/staff_shared.h"
#include "staff/screens/schedule_multi_date_editor.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// Sets only what the schedule needs; the other fields keep their defaults. The id has to agree
// with the employee_id given to scheduleRow, or the shift belongs to nobody on the list.
EmployeeRecord scheduleEmployee(std::int64_t id, std::string name, std::string point) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    e.point_name = std::move(point);
    return e;
}

// A planned shift. Its status is the same "completed" that the closed cash shift carries in the
// open-shift test further down, so the status alone does not make a row part of the plan;
// schedule_source is set here and left unset there.
EmployeeShiftRecord scheduleRow(std::int64_t employeeId, std::string date, std::string point) {
    EmployeeShiftRecord s;
    s.employee_id = employeeId;
    s.date = std::move(date);
    s.point_name = std::move(point);
    s.status = "completed";
    s.schedule_source = "work_schedule";
    return s;
}

// The log of requested changes, one string per call in the order the calls came: employee id, ISO
// date, "in" or "out", and the point's name, or "-" when the call brought no point.
struct ScheduleScreenCalls {
    std::vector<std::string> changes;
};

// Builds a fresh set of inputs on each call, so a test may alter its copy freely. The clock is
// held by pointer and the log by reference: both must outlive the screen, which is why the tests
// declare them before it.
WorkScheduleScreenInputs scheduleInputs(testing::FakeClock& clock, ScheduleScreenCalls& calls, bool editable) {
    WorkScheduleScreenInputs in;
    in.employees = {scheduleEmployee(7, "Соколова Вера", "Центральная"),
                    scheduleEmployee(8, "Лебедев Игорь", "Парк Горького вход")};
    in.points = {RentalPoint{1, "Центральная", std::string("p-1")},
                 RentalPoint{2, "Парк Горького вход", std::string("p-2")}};
    // Against the tests' clock of 10 March these are one past shift, one ahead and one today. They
    // are deliberately usable out of date order: the row for the 20th stands before the row for
    // the 10th.
    in.shiftRows = {scheduleRow(7, "2026-03-03", "Центральная"), scheduleRow(8, "2026-03-20", "Парк Горького вход"),
                    scheduleRow(8, "2026-03-10", "Парк Горького вход")};
    in.scheduleScopeKey = "*";
    in.canEditSchedule = editable;
    in.clock = &clock;
    // A plain function that returns a task, not a coroutine itself: the change is logged during
    // the call, before anything awaits the answer. It only logs; shiftRows is not touched, so a
    // change made in a test does not come back as a new row from here.
    in.changeScheduleShift = [&calls](EmployeeRecord employee, QDate day, bool planned,
                                      std::optional<RentalPoint> point) -> QCoro::Task<bool> {
        calls.changes.push_back(std::to_string(employee.id) + "|" + day.toString("yyyy-MM-dd").toStdString() + "|" +
                                (planned ? "in" : "out") + "|" + (point ? point->name : std::string("-")));
        // The inner coroutine captures nothing, so it has nothing to lose when the temporary
        // lambda is destroyed at the end of this statement.
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    return in;
}

TEST(WorkScheduleScreenTest, TheMonthShowsItsTilesAndAnEmptyCellAsksForThePoint) {
    // The clock fixes both the month on show and what counts as today. March has 31 days, so two
    // employees make 62 cells.
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    WorkScheduleScreen screen(scheduleInputs(clock, calls, true));
    screen.resize(1400, 700);
    screen.show();
    testing::spinPending();
    auto* tiles = screen.findChild<MetricTileGroup*>(QStringLiteral("schedule_metrics"));
    ASSERT_NE(tiles, nullptr);
    // Tiles are read by position, so a change in their order breaks these lines. The last one is
    // 62 cells less the three rows, 59.
    EXPECT_EQ(tiles->valueText(0), QStringLiteral("2"));
    EXPECT_EQ(tiles->valueText(2), QStringLiteral("1"));  // 20 March
    EXPECT_EQ(tiles->valueText(3), QStringLiteral("2"));  // 3 March and today
    EXPECT_EQ(tiles->valueText(4), QStringLiteral("59"));
    ASSERT_NE(screen.grid(), nullptr);
    EXPECT_TRUE(screen.grid()->inputs().editable);
    // The grid is addressed by row and day of the month. Rows count from 0 in the order of the
    // employees, so row 1 is Лебедев; days count from 1, so 10 is the 10th itself.
    EXPECT_EQ(screen.grid()->shiftAt(1, 10)->point_name, "Парк Горького вход");
    // The theme belongs to the whole application, so each shot gets a screen built after the
    // switch, and the light theme is put back afterwards for the code that follows.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        WorkScheduleScreen shot(scheduleInputs(clock, calls, true));
        shot.resize(1400, 640);
        shot.show();
        testing::spinPending();
        EXPECT_TRUE(testing::saveScreenshot(
            shot, dark ? QStringLiteral("schedule_grid_dark") : QStringLiteral("schedule_grid_light")));
    }
    setAppDarkMode(false);
    // An empty cell: the point dialog, the employee's own point first.
    ScheduleMonthGrid* grid = screen.grid();
    // Opens the dialog for Соколова on the 12th, where she has no shift, and returns null if it
    // does not appear in time. The ASSERT macros cannot be used in a lambda that returns a value,
    // so each caller checks the pointer itself.
    const auto openDialog = [&]() -> QDialog* {
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(0, 12).center());
        QDialog* found = nullptr;
        // The dialog is looked for among the application's top-level windows, by object name. The
        // visibility test matters on the second opening: a dialog that was rejected is hidden but
        // may still exist.
        testing::spinUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == QStringLiteral("schedule-point-dialog"))
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    };
    // Each set's shot from a dialog opened in that set, as a person sees it.
    setAppDarkMode(true);
    QDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    testing::spinPending();
    EXPECT_TRUE(testing::saveScreenshot(*dialog, QStringLiteral("shift_point_dialog_dark")));
    // Leaving the dialog without a choice must not reach changeScheduleShift; the log is still
    // empty after the pending events have run.
    dialog->reject();
    testing::spinPending();
    EXPECT_TRUE(calls.changes.empty());
    setAppDarkMode(false);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    testing::spinPending();
    EXPECT_TRUE(testing::saveScreenshot(*dialog, QStringLiteral("shift_point_dialog_light")));
    // Point 2 is not Соколова's own point. Choosing it shows that the change carries the point
    // picked in the dialog and not the employee's default.
    auto* park = dialog->findChild<QAbstractButton*>(QStringLiteral("schedule-point-2"));
    ASSERT_NE(park, nullptr);
    park->click();
    ASSERT_TRUE(testing::spinUntil([&] { return !calls.changes.empty(); }));
    // The whole log is compared, so the rejected dialog, the accepted one and the clicks that
    // opened them have together made exactly one change.
    EXPECT_EQ(calls.changes, std::vector<std::string>{"7|2026-03-12|in|Парк Горького вход"});
    // A cell with a shift takes it out through its point.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(1, 20).center());
    // No dialog step stands between the click and this wait: taking a shift out needs no choice of
    // point, as the row already has one.
    ASSERT_TRUE(testing::spinUntil([&] { return calls.changes.size() == 2; }));
    EXPECT_EQ(calls.changes.back(), "8|2026-03-20|out|Парк Горького вход");
}

// A cash shift still open today is the day being worked: its cell shows it
// active above the day's planned shift and «Активные» counts it, while a
// closed cash shift stays out of the schedule; the schedule leaves the open
// one be under a click of either button.
TEST(WorkScheduleScreenTest, AnOpenCashShiftShowsActiveOnItsDayAndAClickLeavesItBe) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    WorkScheduleScreenInputs in = scheduleInputs(clock, calls, true);
    // Unlike the planned rows this one has an id of its own but no employee_id and no
    // schedule_source. The name is what ties it to Лебедев, who is row 1 of the grid.
    EmployeeShiftRecord open;
    open.id = 41;
    open.employee_name = "Лебедев Игорь";
    open.date = "2026-03-10";
    open.started_at = "2026-03-10T02:30:00Z";
    open.point_name = "Парк Горького вход";
    open.status = "active";
    // Copied before any change, then given another id, employee, date and status. It falls on 9
    // March, a day with no plan for Соколова, so if it leaked into the schedule it would fill a
    // cell that should be empty.
    EmployeeShiftRecord closed = open;
    closed.id = 40;
    closed.employee_name = "Соколова Вера";
    closed.date = "2026-03-09";
    closed.status = "completed";
    in.shiftRows.push_back(closed);
    // Лебедев now has two rows for 10 March, the planned one from scheduleInputs and this one, and
    // the cell can show just one of them.
    in.shiftRows.push_back(open);
    WorkScheduleScreen screen(std::move(in));
    screen.resize(1400, 700);
    screen.show();
    testing::spinPending();
    auto* tiles = screen.findChild<MetricTileGroup*>(QStringLiteral("schedule_metrics"));
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->valueText(1), QStringLiteral("1"));   // the open cash shift
    EXPECT_EQ(tiles->valueText(3), QStringLiteral("2"));   // 3 March and today's plan
    // Rows are subtracted here, not filled cells. The open shift and the plan share the cell of 10
    // March, so three cells are filled, yet four rows count: 62 − 4 = 58. The closed cash shift is
    // not among them.
    EXPECT_EQ(tiles->valueText(4), QStringLiteral("58"));  // 62 − 4 rows
    ScheduleMonthGrid* grid = screen.grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->shiftAt(1, 10).has_value());
    // The id tells which of the two rows won the cell: scheduleRow sets no id, so 41 can only be
    // the open cash shift.
    EXPECT_EQ(grid->shiftAt(1, 10)->id, 41);
    EXPECT_FALSE(grid->shiftAt(0, 9).has_value());
    // On a planned shift the left button takes it out and the right one opens the menu of points.
    // Both are tried on the open shift, one after the other, before the outcome is looked at.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(1, 10).center());
    QTest::mouseClick(grid, Qt::RightButton, {}, grid->cellRect(1, 10).center());
    testing::spinPending();
    // Nothing is expected to appear, so there is no condition to wait for. The pending events are
    // run first, then each top-level window is checked for a visible menu or point dialog.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible() && (qobject_cast<QMenu*>(top) != nullptr ||
                                          top->objectName() == QStringLiteral("schedule-point-dialog")))
            << top->objectName().toStdString();
    }
    EXPECT_TRUE(calls.changes.empty());
}

// The secondary click: the shift comes out at its point and goes in at the
// chosen one; choosing the point it already has changes nothing.
TEST(WorkScheduleScreenTest, ASecondaryClickMovesTheShiftToTheChosenPoint) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    WorkScheduleScreen screen(scheduleInputs(clock, calls, true));
    screen.resize(1400, 700);
    screen.show();
    testing::spinPending();
    ScheduleMonthGrid* grid = screen.grid();
    ASSERT_NE(grid, nullptr);
    // Opens the menu on Лебедев's shift of the 20th and triggers the action with the given text. A
    // failed ASSERT leaves only this lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    const auto chooseInMenu = [&](const QString& pointName) {
        QTest::mouseClick(grid, Qt::RightButton, {}, grid->cellRect(1, 20).center());
        QMenu* menu = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            menu = grid->findChild<QMenu*>(QStringLiteral("schedule-point-menu"));
            return menu != nullptr && menu->isVisible();
        }));
        // The first action is a heading that names the day and cannot be chosen. The points follow
        // it.
        EXPECT_FALSE(menu->actions().front()->isEnabled());
        EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Точка смены 20.03.2026"));
        for (QAction* action : menu->actions())
            if (action->text() == pointName) {
                // Triggering an action from code does not close its menu as a mouse click would.
                // It is hidden by hand, so that the next call waits for a newly shown menu and
                // does not take this one for it.
                menu->hide();
                action->trigger();
            }
        testing::spinPending();
    };
    // The shift already stands at this point. This case runs first, while the log is empty, so
    // that any needless out and in pair would show.
    ASSERT_NO_FATAL_FAILURE(chooseInMenu(QStringLiteral("Парк Горького вход")));
    EXPECT_TRUE(calls.changes.empty());
    ASSERT_NO_FATAL_FAILURE(chooseInMenu(QStringLiteral("Центральная")));
    ASSERT_TRUE(testing::spinUntil([&] { return calls.changes.size() == 2; }));
    // The order counts as much as the content: the shift leaves its old point before it enters the
    // new one, with the same employee and date in both changes.
    EXPECT_EQ(calls.changes,
              (std::vector<std::string>{"8|2026-03-20|out|Парк Горького вход", "8|2026-03-20|in|Центральная"}));
}

// A month wider than the screen: the grid scrolls sideways with its bar
// right under the rows (not at the screen's foot), in view with a long staff
// list too, and the bar reaches the 31st.
TEST(WorkScheduleScreenTest, ANarrowScreenShowsTheSidewaysBarUnderTheRowsUpToThe31st) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    // With 2 employees the rows end well above the foot of the screen; with 30 they are meant to
    // be taller than there is room for. The bar has to be right in both cases.
    for (const int staff : {2, 30}) {
        WorkScheduleScreenInputs in = scheduleInputs(clock, calls, true);
        // Counting starts at the employees already there: a staff of 2 adds nobody, a staff of 30
        // adds 28 people with ids 102 to 129, clear of the ids 7 and 8.
        for (int extra = static_cast<int>(in.employees.size()); extra < staff; ++extra)
            in.employees.push_back(scheduleEmployee(100 + extra, "Сотрудник " + std::to_string(extra), "Центральная"));
        WorkScheduleScreen screen(std::move(in));
        screen.resize(1100, 700);
        screen.show();
        testing::spinPending();
        ScheduleMonthGrid* grid = screen.grid();
        ASSERT_NE(grid, nullptr);
        auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("schedule-grid-scroll"));
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->horizontalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << staff;
        // The bar and the viewport are different widgets, so both edges are mapped into the
        // screen's coordinates before they are compared. One pixel of gap is allowed.
        const int barTop = bar->mapTo(&screen, QPoint(0, 0)).y();
        const int rowsBottom = scroll->viewport()->mapTo(&screen, QPoint(0, scroll->viewport()->height())).y();
        EXPECT_LE(barTop - rowsBottom, 1) << staff;
        // The foot of the bar must lie within the screen's height. This is the check that the long
        // list puts to the test.
        EXPECT_LE(bar->mapTo(&screen, QPoint(0, bar->height())).y(), screen.height()) << staff;
        if (staff == 2) {
            // The whole grid shows above its bar.
            EXPECT_EQ(scroll->viewport()->height(), grid->height());
            for (const bool dark : {false, true}) {
                setAppDarkMode(dark);
                // The same screen is photographed in both themes here, so it is painted again
                // after each switch instead of being built anew.
                screen.repaint();
                EXPECT_TRUE(testing::saveScreenshot(screen, dark ? QStringLiteral("schedule_grid_narrow_dark")
                                                                 : QStringLiteral("schedule_grid_narrow_light")));
            }
            setAppDarkMode(false);
        }
        bar->setValue(bar->maximum());
        testing::spinPending();
        // cellRect is in the grid's own coordinates. The grid's origin as seen from the viewport
        // is negative once scrolled, and adding it gives the place where the cell really appears.
        // The pending events run first so that the scrolling has taken effect.
        const QRect last = grid->cellRect(0, 31).translated(grid->mapTo(scroll->viewport(), QPoint(0, 0)));
        EXPECT_TRUE(scroll->viewport()->rect().contains(last)) << staff;
    }
}

TEST(WorkScheduleScreenTest, GroupModeWaitsForALoadedMonthAnIdleShellEmployeesAndPoints) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    // Declared before the screens because the loading case's loader refers to it. Until setValue
    // is called, the load stays pending for the whole life of its screen.
    Completion<std::vector<EmployeeShiftRecord>> never;  // answered at the end
    // Each case is one change to otherwise good inputs, with the expected state of the group and
    // refresh buttons. A lack of points or employees bars only the group mode; a busy shell or a
    // running load bars refreshing too.
    struct Case {
        const char* what;
        std::function<void(WorkScheduleScreenInputs&)> change;
        bool groupEnabled;
        bool refreshEnabled;
    } cases[] = {
        {"idle", [](WorkScheduleScreenInputs&) {}, true, true},
        {"busy", [](WorkScheduleScreenInputs& in) { in.busy = true; }, false, false},
        {"no points", [](WorkScheduleScreenInputs& in) { in.points.clear(); }, false, true},
        {"no employees", [](WorkScheduleScreenInputs& in) { in.employees.clear(); }, false, true},
        {"loading",
         [&never](WorkScheduleScreenInputs& in) { in.monthLoader = [&never](QDate, QDate) { return never.wait(); }; },
         false, false},
    };
    for (const Case& c : cases) {
        WorkScheduleScreenInputs in = scheduleInputs(clock, calls, true);
        c.change(in);
        WorkScheduleScreen screen(std::move(in));
        screen.show();
        testing::spinPending();
        // False for a widget that is absent as well as for a disabled one, so an expected true
        // also proves that the widget is there.
        const auto enabled = [&screen](const char* key) {
            auto* widget = screen.findChild<QWidget*>(QString::fromLatin1(key));
            return widget != nullptr && widget->isEnabled();
        };
        EXPECT_EQ(enabled("schedule-mode-group"), c.groupEnabled) << c.what;
        EXPECT_EQ(enabled("schedule-refresh"), c.refreshEnabled) << c.what;
        // The filter is stricter to disable than the two buttons: a month that is still loading
        // leaves it usable, and only the busy shell turns it off.
        EXPECT_EQ(enabled("schedule-employee-filter"), std::string(c.what) != "busy") << c.what;
        // The month buttons stay usable whatever the shell does.
        EXPECT_TRUE(enabled("schedule-month-prev") && enabled("schedule-month-next")) << c.what;
        if (std::string(c.what) == "no employees") {
            EXPECT_EQ(screen.grid(), nullptr) << "«График пуст» stands in the grid's place";
        }
    }
    // The load answers after its screen went: nothing is left waiting.
    never.setValue({});
    // By now the loop has destroyed each screen. The pending events are run so that whatever the
    // answer wakes does its work inside this test.
    testing::spinPending();
}

TEST(WorkScheduleScreenTest, WithoutTheEditRightTheGridIsReadOnlyAndNoModeIsOffered) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    WorkScheduleScreen screen(scheduleInputs(clock, calls, false));
    screen.resize(1400, 700);
    screen.show();
    testing::spinPending();
    // Without the right the two mode buttons do not exist at all, which is more than being
    // disabled.
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("schedule-mode-group")), nullptr);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("schedule-mode-single")), nullptr);
    ASSERT_NE(screen.grid(), nullptr);
    EXPECT_FALSE(screen.grid()->inputs().editable);
    // The same empty cell that opens the point dialog in the first test. Here the click must not
    // lead to a change.
    QTest::mouseClick(screen.grid(), Qt::LeftButton, {}, screen.grid()->cellRect(0, 12).center());
    testing::spinPending();
    EXPECT_TRUE(calls.changes.empty());
}

TEST(WorkScheduleScreenTest, GroupModeShowsTheEditorWithItsPointButtons) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto* shown = new WorkScheduleScreen(scheduleInputs(clock, calls, true));
        // The screen is placed inside the application's content wrapper, so it is the host that is
        // sized, shown and photographed.
        std::unique_ptr<ApplicationContent> host(wrapApplicationContent(shown));
        WorkScheduleScreen& screen = *shown;
        host->resize(1400, 640);
        host->show();
        testing::spinPending();
        auto* group = screen.findChild<QAbstractButton*>(QStringLiteral("schedule-mode-group"));
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->isEnabled());
        group->click();
        MultiDateScheduleEditor* editor = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            // The editor's object name ends with the scope key, which is "*" in these inputs. It
            // loads its month by itself, so being found is not enough; its state is read only
            // after loading has ended.
            editor = screen.findChild<MultiDateScheduleEditor*>(QStringLiteral("group-schedule-*"));
            return editor != nullptr && !editor->state().loading;
        }));
        testing::spinPending();
        // The month by its name, as the schedule writes months.
        const auto* month = editor->findChild<QLabel*>(QStringLiteral("schedule-multi-month"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text().toStdString(), monthNameAndYear(editor->state().month));
        // Rules out a month written in figures with a dot, such as 03.2026.
        EXPECT_FALSE(month->text().contains(QStringLiteral("."))) << month->text().toStdString();
        // Markers are keyed by employee id and then by day. A missing key makes at() throw, which
        // fails the test.
        EXPECT_EQ(editor->state().markers.at(7).at(3).pointName, "Центральная");
        // A day with a shift names its point in the hover hint.
        const auto* taken = editor->findChild<QWidget*>(QStringLiteral("schedule-multi-taken-7-3"));
        ASSERT_NE(taken, nullptr);
        const auto* hint = taken->findChild<HoverHintWrapper*>();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->message(), QStringLiteral("Центральная"));
        // A name wider than its day reads as the month grid's abbreviation,
        // never cut: «Центральная» as «Цен.», «Парк Горького вход» as «ПГВ».
        const std::vector<std::pair<QString, QString>> takenDays = {
            {QStringLiteral("schedule-multi-taken-7-3"), QStringLiteral("Цен.")},
            {QStringLiteral("schedule-multi-taken-8-10"), QStringLiteral("ПГВ")},
            {QStringLiteral("schedule-multi-taken-8-20"), QStringLiteral("ПГВ")}};
        for (const auto& [key, text] : takenDays) {
            const auto* cell = editor->findChild<QLabel*>(key);
            ASSERT_NE(cell, nullptr) << key.toStdString();
            EXPECT_EQ(cell->text(), text) << key.toStdString();
        }
        auto* point = editor->findChild<QAbstractButton*>(QStringLiteral("schedule-multi-point-1"));
        ASSERT_NE(point, nullptr);
        // Choosing a point is what saves, so its button stays disabled while no day is selected.
        EXPECT_FALSE(point->isEnabled());
        auto* day = editor->findChild<QAbstractButton*>(QStringLiteral("schedule-multi-day-5"));
        ASSERT_NE(day, nullptr);
        EXPECT_TRUE(day->isEnabled());
        day->click();
        testing::spinPending();
        EXPECT_EQ(editor->state().selectedDays.size(), 1u) << editor->state().loading << editor->state().errorText;
        ASSERT_TRUE(testing::spinUntil([&] {
            // The button is looked up again on each turn and the earlier pointer is left alone, so
            // the wait does not depend on the same widget surviving the selection.
            auto* again = editor->findChild<QAbstractButton*>(QStringLiteral("schedule-multi-point-1"));
            return again != nullptr && again->isEnabled();
        }));
        testing::spinPending();
        EXPECT_TRUE(testing::saveScreenshot(*host, dark ? QStringLiteral("schedule_group_editor_dark")
                                                        : QStringLiteral("schedule_group_editor_light")));
    }
    setAppDarkMode(false);
}

// The scope changes while the group editor is shown (another point of the
// user's scope): the editor is made again for the new scope, and a day saved
// in it reaches the shell's change instead of being refused as another
// scope's.
TEST(WorkScheduleScreenTest, TheGroupEditorFollowsAScopeChangeAndItsSavesStillWork) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    ScheduleScreenCalls calls;
    WorkScheduleScreen screen(scheduleInputs(clock, calls, true));
    screen.resize(1400, 640);
    screen.show();
    testing::spinPending();
    auto* group = screen.findChild<QAbstractButton*>(QStringLiteral("schedule-mode-group"));
    ASSERT_NE(group, nullptr);
    group->click();
    // One full save in the editor of the given name: wait until it is visible and loaded, select
    // the day, wait for the point to become enabled, press it. The visibility test keeps an editor
    // of another scope that is no longer shown from being used.
    const auto saveDay = [&](const QString& editorName, int day) {
        MultiDateScheduleEditor* editor = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            editor = screen.findChild<MultiDateScheduleEditor*>(editorName);
            return editor != nullptr && editor->isVisible() && !editor->state().loading;
        }));
        auto* cell = editor->findChild<QAbstractButton*>(QStringLiteral("schedule-multi-day-") + QString::number(day));
        ASSERT_NE(cell, nullptr);
        cell->click();
        QAbstractButton* point = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            point = editor->findChild<QAbstractButton*>(QStringLiteral("schedule-multi-point-1"));
            return point != nullptr && point->isEnabled();
        }));
        point->click();
        testing::spinPending();
    };
    ASSERT_NO_FATAL_FAILURE(saveDay(QStringLiteral("group-schedule-*"), 5));
    ASSERT_EQ(calls.changes.size(), 1u);
    // Only the scope key differs from the first inputs, and both sets write to the same log, so
    // the next save has to bring the count from 1 to 2.
    WorkScheduleScreenInputs narrowed = scheduleInputs(clock, calls, true);
    narrowed.scheduleScopeKey = "центральная";
    screen.setInputs(std::move(narrowed));
    testing::spinPending();
    ASSERT_NO_FATAL_FAILURE(saveDay(QStringLiteral("group-schedule-центральная"), 6));
    ASSERT_EQ(calls.changes.size(), 2u);
    // No employee was picked in either editor; the change goes to Соколова, the first on the list.
    EXPECT_EQ(calls.changes[1], "7|2026-03-06|in|Центральная");
    // The same scope again keeps the editor that is shown.
    MultiDateScheduleEditor* kept =
        screen.findChild<MultiDateScheduleEditor*>(QStringLiteral("group-schedule-центральная"));
    WorkScheduleScreenInputs same = scheduleInputs(clock, calls, true);
    same.scheduleScopeKey = "центральная";
    screen.setInputs(std::move(same));
    testing::spinPending();
    // Compares pointers, since an editor built again would carry the same name and pass a search
    // by name.
    EXPECT_EQ(screen.findChild<MultiDateScheduleEditor*>(QStringLiteral("group-schedule-центральная")), kept);
}

}  // namespace
}  // namespace nurv
