// «График работы» on the shell screen: a super-administrator plans a shift
// in an empty cell (one closed work-schedule cash_shifts row with its
// Pending event), takes it out again (the row deleted at revision 2), plans
// three days of one employee in the group editor, and a sync pushes them;
// the next morning another employee's shift opening at that point names the
// scheduled employee.

#include "cash/shifts/intents/scheduled_colleagues.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "staff/screens/schedule_multi_date_editor.h"
#include "staff/screens/schedule_screen.h"
#include "staff/screens/schedule_section.h"

#include "staff_window_fixture.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace nurv::testing {
namespace {

// Ids of the seeded entities. The application gives its records separate integer ids, so the tests
// find people and points by name and use these only where an entity's own id is needed.
constexpr const char* kScheduleCentre = "7c2e0000-0000-4000-8000-0000000000c1";
constexpr const char* kScheduleBoss = "7c2e0000-0000-4000-8000-0000000000c3";
constexpr const char* kScheduleVera = "7c2e0000-0000-4000-8000-0000000000c4";

// Drives the schedule through the real shell. The helpers that contain ASSERT macros return void,
// and a failure in one leaves only that helper, so the test calls them inside
// ASSERT_NO_FATAL_FAILURE.
class ScheduleWindowTest : public StaffWindowTest {
protected:
    void SetUp() override {
        // AppShellViewTest is named outright, so a SetUp in StaffWindowTest would not run; the
        // shell is built by the next line with the schedule section registered.
        AppShellViewTest::SetUp();
        buildBossShell(registerScheduleSectionScreen, kScheduleBoss, kScheduleCentre, "5");
    }
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // Takes the payload by value and adds the id to it, so the id stands both in the row
            // and in its payload. All rows are written in one transaction.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kScheduleCentre, {{"name", "Центральная"}});
            put("employees", kScheduleBoss, {{"name", "Егоров Павел"}, {"point_id", kScheduleCentre}});
            put("employees", kScheduleVera,
                {{"name", "Соколова Вера"}, {"point_id", kScheduleCentre}, {"salary_per_shift", 2500}});
        });
    }
    void signIn() {
        signInBoss([this] { seed(); });
        // A fatal failure inside signInBoss returns only from that helper, so it has to be checked
        // before going on.
        if (::testing::Test::HasFatalFailure()) return;
        // Waits until the background refresh has reported, either as done or as to be retried. The
        // test later waits for exact status messages, and a late notice from the refresh could
        // replace one of them.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Reads the database through its file and not through the view, so the checks see what was
    // really stored. Each result row becomes one string.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Null until the workspace frame exists and a schedule screen in it is visible. Callers ask
    // again each time instead of keeping the pointer.
    WorkScheduleScreen* screen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        for (WorkScheduleScreen* found :
             frame->findChildren<WorkScheduleScreen*>(QStringLiteral("work-schedule-screen")))
            if (found->isVisible()) return found;
        return nullptr;
    }
    // The place of the employee in the grid's inputs is also the row in the grid; -1 if the name
    // is not there. The screen and its grid must already exist.
    int rowOf(const char* name) const {
        const std::vector<EmployeeRecord>& employees = screen()->grid()->inputs().employees;
        for (std::size_t i = 0; i < employees.size(); ++i)
            if (employees[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // The integer id that the view gave to the employee, which the group editor uses in its button
    // names; 0 if the name is unknown.
    std::int64_t idOf(const char* name) const {
        for (const EmployeeRecord& employee : view->state().employees)
            if (employee.name == name) return employee.id;
        return 0;
    }
    // Clicks the grid's cell of the employee and day once the grid may edit.
    void clickCell(const char* name, int day) {
        ASSERT_TRUE(runUntil([&] {
            WorkScheduleScreen* s = screen();
            return s != nullptr && s->grid() != nullptr && s->grid()->inputs().editable && !view->state().busy;
        }));
        // Fetched only after the wait, so the row and the cell's rectangle come from the grid that
        // is on show at the time of the click.
        ScheduleMonthGrid* grid = screen()->grid();
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(row, day).center());
    }
    void choosePointInDialog(const QString& pointName) {
        QAbstractButton* option = nullptr;
        ASSERT_TRUE(runUntil([&] {
            QWidget* dialog = shown<QWidget>(QStringLiteral("schedule-point-dialog"));
            if (dialog == nullptr) return false;
            // The button's name ends in a point id that this test does not know, so the prefix
            // picks out the point buttons and the text picks the right one.
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->objectName().startsWith(QStringLiteral("schedule-point-")) && button->text() == pointName)
                    option = button;
            return option != nullptr;
        }));
        option->click();
    }
};

TEST_F(ScheduleWindowTest, ASingleShiftThenThreeDaysThenTheNextMorningsOpening) {
    // Has to come before the first change: the wait for cash_shifts|Applied below relies on the
    // server accepting what is pushed.
    applyEveryPush();
    ASSERT_NO_FATAL_FAILURE(signIn());
    QWidget* group = nullptr;
    // The assignment inside the condition keeps the widget that ended the wait, ready for the
    // click. The group has to be opened before the schedule's own tab is looked for.
    ASSERT_TRUE(runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_team"))) != nullptr; }));
    click(group);
    QWidget* tab = nullptr;
    ASSERT_TRUE(runUntil([&] { return (tab = shown<QWidget>(QStringLiteral("nurv3-screen-schedule"))) != nullptr; }));
    click(tab);
    ASSERT_TRUE(runUntil([&] { return screen() != nullptr && screen()->grid() != nullptr; }));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("section_placeholder_schedule")), nullptr);
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("schedule-month-title"))->text(),
              QStringLiteral("Январь 2026"));

    // An empty cell and a point: one closed planned shift and its event.
    ASSERT_NO_FATAL_FAILURE(clickCell("Соколова Вера", 12));
    ASSERT_NO_FATAL_FAILURE(choosePointInDialog(QStringLiteral("Центральная")));
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "Смена добавлена в график и зарплату"; }))
        << view->state().statusMessage();
    // The whole result is compared, so there is exactly one shift row. It is stored as closed from
    // the start, with an opening time on the planned day, and at revision 1.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.schedule_source') || '|' || "
                   "json_extract(payload_json,'$.status') || '|' || json_extract(payload_json,'$.date') || '|' || "
                   "json_extract(payload_json,'$.opened_at') || '|' || revision FROM next_entity_cache WHERE "
                   "entity_type='cash_shifts'"),
              std::vector<std::string>{"work_schedule|closed|2026-01-12|2026-01-12T06:00:00.000Z|1"});
    // Its event goes out at once, with no sync asked for.
    ASSERT_TRUE(runUntil([&] {
        return rows("SELECT entity_type || '|' || status FROM next_outbox_events") ==
               std::vector<std::string>{"cash_shifts|Applied"};
    })) << ::testing::PrintToString(rows("SELECT entity_type || '|' || status FROM next_outbox_events"));
    // The next click on this cell must find the shift in it. If it came before the grid was
    // refreshed, it would open the point dialog again instead of taking the shift out.
    ASSERT_TRUE(runUntil([&] {
        return screen() != nullptr && screen()->grid() != nullptr &&
               screen()->grid()->shiftAt(rowOf("Соколова Вера"), 12);
    }));
    saveShots(QStringLiteral("schedule_section"));
    setAppDarkMode(false);
    for (int turn = 0; turn < 3; ++turn) spinPending();

    // The same cell again: the shift comes out as a tombstone.
    ASSERT_NO_FATAL_FAILURE(clickCell("Соколова Вера", 12));
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "Плановая смена снята из графика"; }))
        << view->state().statusMessage();
    // The row stays in the table, marked as a delete with the revision raised from 1 to 2. Later
    // queries have to ask for upserts to leave it out.
    EXPECT_EQ(rows("SELECT operation || '|' || revision FROM next_entity_cache WHERE entity_type='cash_shifts'"),
              std::vector<std::string>{"delete|2"});

    // «Групповое»: three days of Вера, then the point.
    QAbstractButton* groupMode = nullptr;
    ASSERT_TRUE(runUntil([&] {
        groupMode = screen() == nullptr ? nullptr
                                        : screen()->findChild<QAbstractButton*>(QStringLiteral("schedule-mode-group"));
        return groupMode != nullptr && groupMode->isEnabled() && !view->state().busy;
    }));
    click(groupMode);
    MultiDateScheduleEditor* editor = nullptr;
    ASSERT_TRUE(runUntil([&] {
        editor = screen() == nullptr
                     ? nullptr
                     : screen()->findChild<MultiDateScheduleEditor*>(QStringLiteral("group-schedule-*"));
        return editor != nullptr && !editor->state().loading;
    }));
    const std::int64_t vera = idOf("Соколова Вера");
    // Looks the button up by key for each press and waits until it is enabled, because a selection
    // may change what the editor offers.
    const auto press = [&](const QString& key) {
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(runUntil([&] {
            button = editor->findChild<QAbstractButton*>(key);
            return button != nullptr && button->isEnabled();
        })) << key.toStdString();
        button->click();
        spinPending();
    };
    // This key holds the employee's id and the day, so one press selects Вера together with the
    // 2nd. The next two keys name only a day and add to the same employee's selection.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("schedule-multi-%1-2").arg(vera)));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("schedule-multi-day-3")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("schedule-multi-day-4")));
    EXPECT_EQ(editor->state().selectedDays, (std::set<int>{2, 3, 4}));
    QAbstractButton* point = nullptr;
    for (QAbstractButton* button : editor->findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(QStringLiteral("schedule-multi-point-")) &&
            button->text() == QStringLiteral("Центральная"))
            point = button;
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(runUntil([&] { return point->isEnabled(); }));
    point->click();
    // Both conditions are needed: saving is also false before the save has begun, and the result
    // text shows that it has ended.
    ASSERT_TRUE(runUntil([&] { return !editor->state().saving && !editor->state().resultText.empty(); }));
    EXPECT_EQ(editor->state().resultText,
              "Сохранено дат: 3. Выбранные даты обработаны. В офлайне изменения ожидают синхронизации.");
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.date') FROM next_entity_cache WHERE entity_type='cash_shifts' "
                   "AND operation='upsert' ORDER BY 1"),
              (std::vector<std::string>{"2026-01-02", "2026-01-03", "2026-01-04"}));

    // The three planned shifts went out at once, as the 12th's shift and its
    // removal did, each once.
    const auto pushedShifts = [this] {
        std::multiset<std::string> pushed;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path != "/api/sync/push") continue;
            const Json body = request.json();
            for (const Json& event : body["events"])
                if (event["entity_type"] == "cash_shifts")
                    pushed.insert(event["operation"].get<std::string>() + "|" +
                                  event["payload"].value("date", std::string()));
        }
        return pushed;
    };
    const std::multiset<std::string> expected{"upsert|2026-01-12", "delete|2026-01-12", "upsert|2026-01-02",
                                              "upsert|2026-01-03", "upsert|2026-01-04"};
    // Five events in all: one in and one out for the 12th, and one for each of the three days.
    EXPECT_TRUE(runUntil([&] { return pushedShifts() == expected; })) << ::testing::PrintToString(pushedShifts());
    // Lets the last sync finish before the clock is moved under the running shell.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));

    // The next morning Егоров opens the shift at the point: the notice names
    // Вера, who the schedule puts there today.
    clock.setNow(*Instant::parseIso8601("2026-01-02T05:30:00Z"));
    const RentalPoint centre{0, "Центральная", std::string(kScheduleCentre)};
    EmployeeRecord opener;
    // The opener is named by the seeded entity id in local_ref. He is not the one on the schedule,
    // so Вера is the colleague to be reported.
    opener.name = "Егоров Павел";
    opener.local_ref = std::string(kScheduleBoss);
    const std::vector<std::string> names =
        lookupScheduledColleagues(view->runtime().services.entityCache.get(), clock, centre, opener, nullptr);
    EXPECT_EQ(names, std::vector<std::string>{"Соколова Вера"});
    // The dialog is built directly from the names just found and is never shown; its children can
    // be searched all the same.
    std::unique_ptr<QDialog> dialog =
        buildOpeningReconciliationDialog({"Егоров Павел", Money(), "Центральная", names, true});
    const auto* warning = dialog->findChild<QLabel*>(QStringLiteral("shift-opener-schedule-warning-text"));
    ASSERT_NE(warning, nullptr);
    // Only the beginning of the text is fixed here, up to the name and the full stop.
    EXPECT_TRUE(warning->text().startsWith(QStringLiteral("По графику сегодня на этой точке: Соколова Вера.")));
}

}  // namespace
}  // namespace nurv::testing
