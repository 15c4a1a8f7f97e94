// «Сотрудники» and «Пользователи» on the shell screen against the fake
// server: a super-administrator adds an employee at two points (one entity
// row with its pending event), then an account linked to that employee with
// the work-shift rights (the POST carries the 29 rows, the employee and its
// points, and the answer lands in the cache); the account dialog fits the
// screen's height with its save button reachable.

#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "staff/screens/staff_list_view.h"
#include "staff/screens/staff_section_screen.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "staff_window_fixture.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace nurv::testing {
namespace {

// The ids tie the test together: the seeded cache rows carry them, the chips' object names end
// with them, and the account request has to list them.
constexpr const char* kCentrePoint = "7c2e0000-0000-4000-8000-000000000001";
constexpr const char* kParkPoint = "7c2e0000-0000-4000-8000-000000000002";
constexpr const char* kBossEmployee = "7c2e0000-0000-4000-8000-000000000003";

// Sends each character as the text of a key event with an unknown key code, so Cyrillic letters
// need no key mapping. The field takes it as typing by a user, which setText() would not imitate.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs the two staff sections inside the shell with a fake server behind it. The helpers poll
// through runUntil, because clicks start work that finishes in later turns of the event loop, and
// they look widgets up by object name.
class StaffSectionsWindowTest : public StaffWindowTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        buildBossShell(registerStaffSectionScreens, kBossEmployee, kCentrePoint, "4");
        // Answers as the server would: it echoes the account fields from the request and gives the
        // account a fixed id, the same one the DELETE route names later in the test.
        server.route("POST", "/api/users", [](const RecordedRequest& request) {
            const Json body = Json::parse(request.body);
            Json rows = Json::array();
            int n = 0;
            // Each row is copied because it gets an id and a user id added. The numbering perm-1,
            // perm-2 and so on keeps the rows distinct, so 29 sent rows can become 29 cached ones.
            for (Json row : body.value("permissions", Json::array())) {
                row["id"] = "perm-" + std::to_string(++n);
                row["user_id"] = "7c2e0000-0000-4000-8000-0000000000a1";
                rows.push_back(row);
            }
            return FakeResponse::json(201, Json{{"user",
                                                 {{"id", "7c2e0000-0000-4000-8000-0000000000a1"},
                                                  {"login", body["login"]},
                                                  {"full_name", body["full_name"]},
                                                  {"role", body["role"]},
                                                  {"employee_id", body["employee_id"]}}},
                                                {"permissions", rows},
                                                {"user_accessible_points", Json::array()}});
        });
    }
    // Fills the local cache in one transaction with two points and one employee, so the employee
    // list starts at "всего 1" and the editor has two points to offer.
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The id is written into the payload too, so that the row's key and its content
                // agree.
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kCentrePoint, {{"name", "Центр"}});
            put("rental_points", kParkPoint, {{"name", "Парк Горького"}});
            put("employees", kBossEmployee,
                {{"name", "Егоров Павел"}, {"point_id", kCentrePoint}, {"phone", "+7 916 000-11-22"}});
        });
    }
    void signIn() {
        signInBoss([this] { seed(); });
        // A fatal assertion inside signInBoss returns from that function alone, so the failure has
        // to be checked here before waiting on a shell that may not be signed in.
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            // Either notice ends the wait: the background refresh has finished or has put itself
            // off for a retry. Going on earlier would let its message land over the ones the tests
            // wait for.
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    // A null root gives a null result, so a lookup can be chained to listScreen() while the screen
    // does not exist yet. The match may be a hidden widget, unlike what listScreen() returns.
    template <typename T>
    static T* in(QWidget* root, const QString& name) {
        return root == nullptr ? nullptr : root->findChild<T*>(name);
    }
    static void click(QWidget* widget) {
        // The assertion leaves this helper and not the caller, so a missing widget is recorded as
        // a fatal failure without a crash, and the test goes on unless the call is wrapped.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Queries the database file by its path and returns text lines, which is why counts are
    // compared with strings such as "29".
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    StaffListView* listScreen(const QString& prefix) const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        // More than one list screen with the same name can be found under the frame, so the
        // visible one is taken. Null means not ready yet, which suits polling.
        for (StaffListView* screen : frame->findChildren<StaffListView*>(prefix + QStringLiteral("_list_screen")))
            if (screen->isVisible()) return screen;
        return nullptr;
    }
    // Opens the group first and then the tab inside it, waiting for each to appear. The key serves
    // twice: "users" makes both the tab name nurv3-screen-users and the list name
    // users_list_screen.
    void openTeamTab(const QString& key) {
        QWidget* group = nullptr;
        ASSERT_TRUE(
            runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_team"))) != nullptr; }));
        // The wait stores the widget it found in the captured pointer, so the click goes to the
        // instance that ended the polling.
        click(group);
        QWidget* tab = nullptr;
        ASSERT_TRUE(runUntil([&] { return (tab = shown<QWidget>(QStringLiteral("nurv3-screen-") + key)) != nullptr; }))
            << key.toStdString();
        click(tab);
        ASSERT_TRUE(runUntil([&] { return listScreen(key) != nullptr; })) << key.toStdString();
    }
    // Opens the select field's menu and picks the entry with that text.
    void choose(QWidget* field, const QString& text) {
        click(field);
        QAbstractButton* item = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // The entries are numbered from 0, and the first 40 are searched again on each poll
            // until one matches. A partial text is enough: "Соколова" finds an entry whose label
            // says more than the surname.
            for (int i = 0; i < 40 && item == nullptr; ++i) {
                auto* row = shown<QAbstractButton>(QStringLiteral("select-menu-item-%1").arg(i));
                if (row != nullptr && row->text().contains(text)) item = row;
            }
            return item != nullptr;
        })) << text.toStdString();
        click(item);
    }
    // Clicks the row of the list with that title.
    void clickRow(const QString& prefix, const QString& title) {
        StaffListView* screen = listScreen(prefix);
        ASSERT_NE(screen, nullptr);
        const std::vector<DataListRow>& shownRows = screen->list()->listModel()->rows();
        for (int i = 0; i < static_cast<int>(shownRows.size()); ++i) {
            if (shownRows[static_cast<std::size_t>(i)].title != title) continue;
            // A row is painted by the list and is no widget of its own, so the click goes to the
            // viewport at the centre of the row's rectangle. The position in rows() is used as the
            // model's row number.
            const QModelIndex index = screen->list()->model()->index(i, 0);
            QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                              screen->list()->visualRect(index).center());
            return;
        }
        // Reached when no title matched; with equal titles the first row would have been clicked.
        FAIL() << "no row " << title.toStdString();
    }
    void pressWhenEnabled(const QString& prefix, const QString& name) {
        QWidget* button = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // The screen and the button are looked up on each poll, since a new selection or the
            // end of a busy phase can change both. The shell must be idle as well as the button
            // enabled.
            StaffListView* screen = listScreen(prefix);
            button = screen == nullptr ? nullptr : in<QWidget>(screen, name);
            return button != nullptr && button->isEnabled() && !view->state().busy;
        })) << name.toStdString();
        click(button);
    }
    void windowShots(const QString& name) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            // Several turns are spun because handling one batch of events can queue another, such
            // as a layout after a style change.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        // The colour set belongs to the whole application, so light is restored for the steps that
        // follow.
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    void dialogShots(QWidget* window, const QString& name) {
        // The switch restyles the open dialog in place.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            spinPending();
            // repaint() draws at once, so the picture shows the new colours and not the previous
            // frame.
            window->repaint();
            EXPECT_TRUE(saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        spinPending();
    }
};

// The editor opened while the dark set is on, as a person who works dark
// opens it.
TEST_F(StaffSectionsWindowTest, TheEmployeeEditorOpenedInTheDarkSetIsDrawnDark) {
    // The helpers' fatal assertions end just the helper; this wrapper is what stops the test when
    // one of them fails.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("employees")));
    // Dark is switched on before the form exists, so this covers building in dark, while
    // dialogShots() covers restyling a dialog already open.
    setAppDarkMode(true);
    QWidget* add = nullptr;
    ASSERT_TRUE(runUntil([&] {
        add = in<QWidget>(listScreen(QStringLiteral("employees")), QStringLiteral("employees_new"));
        return add != nullptr && add->isEnabled();
    }));
    click(add);
    QWidget* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QWidget>(QStringLiteral("employee-editor-form"))) != nullptr; }));
    spinPending();
    form->window()->repaint();
    EXPECT_TRUE(saveScreenshot(*form->window(), QStringLiteral("employee_editor_opened_dark")));
    form->window()->close();
    // The form has to be gone before light comes back, so that no open dialog is restyled or left
    // behind for the next test.
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("employee-editor-form")) == nullptr; }));
    setAppDarkMode(false);
}

TEST_F(StaffSectionsWindowTest, ASuperAdministratorAddsAnEmployeeThenItsAccount) {
    // Set up before anything is saved, because the new employee's event goes out without a sync
    // being asked for.
    applyEveryPush();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("employees")));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("section_placeholder_employees")), nullptr);
    // The single row is the seeded employee, so reaching this count shows that the cache has been
    // read into the list.
    ASSERT_TRUE(runUntil([&] {
        return in<QLabel>(listScreen(QStringLiteral("employees")), QStringLiteral("employees_count"))->text() ==
               QStringLiteral("всего 1");
    }));
    windowShots(QStringLiteral("employees_list"));

    QWidget* add = in<QWidget>(listScreen(QStringLiteral("employees")), QStringLiteral("employees_new"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled() && add->isVisible());
    click(add);
    QWidget* form = nullptr;
    ASSERT_TRUE(runUntil([&] { return (form = shown<QWidget>(QStringLiteral("employee-editor-form"))) != nullptr; }))
        << view->state().statusMessage();
    // The employee and account editors share one form name, so the window title is what tells them
    // apart.
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("Новый сотрудник"));
    typeInto(in<QLineEdit>(form, QStringLiteral("employee-name")), QStringLiteral("Соколова Вера"));
    typeInto(in<QLineEdit>(form, QStringLiteral("employee-phone")), QStringLiteral("+7 903 555-44-33"));
    // The current point is ticked already; the park is added.
    QCheckBox* park = nullptr;
    ASSERT_TRUE(runUntil([&] {
        park = shown<QCheckBox>(QStringLiteral("employee-point-chip-") + QString::fromLatin1(kParkPoint));
        return park != nullptr;
    }));
    click(park);
    // Both chips are looked up afresh and must be ticked together: adding the second point may not
    // replace the current one.
    ASSERT_TRUE(runUntil([&] {
        QCheckBox* chip = shown<QCheckBox>(QStringLiteral("employee-point-chip-") + QString::fromLatin1(kParkPoint));
        QCheckBox* centre =
            shown<QCheckBox>(QStringLiteral("employee-point-chip-") + QString::fromLatin1(kCentrePoint));
        return chip != nullptr && chip->isChecked() && centre != nullptr && centre->isChecked();
    }));
    form = shown<QWidget>(QStringLiteral("employee-editor-form"));
    // The name typed before the chip was clicked must still be there, which shows that a change of
    // points keeps the unsaved fields.
    EXPECT_EQ(in<QLineEdit>(form, QStringLiteral("employee-name"))->text(), QStringLiteral("Соколова Вера"));
    dialogShots(form->window(), QStringLiteral("employee_editor"));
    form = shown<QWidget>(QStringLiteral("employee-editor-form"));
    click(in<QPushButton>(form, QStringLiteral("employee-save")));
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() == "Сотрудник создан локально и поставлен в очередь";
    })) << view->state().statusMessage();
    // The array comes back as compact JSON text, so the comparison covers order too: the point
    // that was ticked first, then the added one.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.point_ids') FROM next_entity_cache WHERE "
                   "entity_type='employees' AND json_extract(payload_json,'$.name')='Соколова Вера'"),
              std::vector<std::string>{std::string("[\"") + kCentrePoint + "\",\"" + kParkPoint + "\"]"});
    // Its event goes out at once, with no sync asked for.
    EXPECT_TRUE(runUntil([&] {
        // Comparing the whole result with one line also proves that saving made a single event and
        // not one for each point.
        return rows("SELECT entity_type || '|' || status FROM next_outbox_events") ==
               std::vector<std::string>{"employees|Applied"};
    })) << ::testing::PrintToString(rows("SELECT entity_type || '|' || status FROM next_outbox_events"));
    // The dialog may or may not have closed after the save; if it is still open, it is dismissed
    // here so that it cannot block the next tab.
    if (QWidget* open = shown<QWidget>(QStringLiteral("employee-editor-form")))
        if (auto* dialog = qobject_cast<QDialog*>(open->window())) dialog->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("employee-editor-form")) == nullptr; }));
    // The next tab is opened once the save has fully ended, since controls can stay disabled while
    // the shell is busy.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("users")));
    EXPECT_EQ(shown<QWidget>(QStringLiteral("section_placeholder_users")), nullptr);
    click(in<QWidget>(listScreen(QStringLiteral("users")), QStringLiteral("users_new")));
    ASSERT_TRUE(runUntil([&] { return (form = shown<QWidget>(QStringLiteral("employee-editor-form"))) != nullptr; }));
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("Новый пользователь"));
    typeInto(in<QLineEdit>(form, QStringLiteral("account-login")), QStringLiteral("vera"));
    typeInto(in<QLineEdit>(form, QStringLiteral("account-password")), QStringLiteral("Смена-2026"));
    typeInto(in<QLineEdit>(form, QStringLiteral("account-fullname")), QStringLiteral("Соколова Вера"));
    // The employee saved a moment ago has to be on offer here already, so this also checks that
    // the account form sees the fresh local row.
    ASSERT_NO_FATAL_FAILURE(choose(in<QWidget>(form, QStringLiteral("account-employee")), QStringLiteral("Соколова")));
    QWidget* preset = nullptr;
    // Choosing the employee may still be at work, so the preset is pressed after the shell is
    // idle.
    ASSERT_TRUE(runUntil([&] {
        preset = shown<QWidget>(QStringLiteral("employee-shift-permission-preset"));
        return preset != nullptr && view->state().busy == false;
    }));
    click(preset);
    // The ticked cash box is the visible sign that the preset has reached the rights grid; saving
    // before that could send the old rights.
    ASSERT_TRUE(runUntil([&] {
        auto* box = shown<QCheckBox>(QStringLiteral("section-right-cash-2"));
        return box != nullptr && box->isChecked();
    }));
    form = shown<QWidget>(QStringLiteral("employee-editor-form"));
    // The login must survive both the choice of an employee and the preset.
    EXPECT_EQ(in<QLineEdit>(form, QStringLiteral("account-login"))->text(), QStringLiteral("vera"));
    dialogShots(form->window(), QStringLiteral("account_editor"));
    // The dialog, grown to its content, stays within the screen's height;
    // the rest scrolls, and the save button is reached by scrolling to it.
    QApplication::processEvents();
    {
        QWidget* frame = form->window();
        // The available geometry leaves out system panels, and the frame geometry below includes
        // the title bar, so the check covers what a person can really see and reach.
        const QRect room = frame->screen()->availableGeometry();
        const QRect placed = frame->frameGeometry();
        EXPECT_GE(placed.top(), room.top());
        EXPECT_LE(placed.bottom(), room.bottom())
            << placed.height() << " px high on a " << room.height() << " px screen";
        // The form is itself the scroll area, so it can be asked directly to bring the button into
        // view.
        auto* area = qobject_cast<QScrollArea*>(form);
        ASSERT_NE(area, nullptr);
        auto* save = in<QPushButton>(form, QStringLiteral("account-save"));
        area->ensureWidgetVisible(save);
        // The button's position is mapped to screen coordinates, because its own geometry is
        // relative to its parent and could not be compared with the room on the screen.
        const QRect button(save->mapToGlobal(QPoint(0, 0)), save->size());
        EXPECT_GE(button.top(), room.top());
        EXPECT_LE(button.bottom(), room.bottom()) << "the save button below the screen's edge";
    }
    form = shown<QWidget>(QStringLiteral("employee-editor-form"));
    click(in<QPushButton>(form, QStringLiteral("account-save")));
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "Пользователь создан в новом API"; }))
        << view->state().statusMessage();
    // The list is kept in a local variable because post points into it and is read after the loop.
    const std::vector<RecordedRequest> requests = server.requests();
    const RecordedRequest* post = nullptr;
    for (const RecordedRequest& request : requests)
        if (request.method == "POST" && request.path == "/api/users") post = &request;
    ASSERT_NE(post, nullptr);
    const Json body = Json::parse(post->body);
    // The request carries the full set of sections, including those without rights, the same 29
    // rows that sectionRightsRows() gives.
    EXPECT_EQ(body["permissions"].size(), 29u);
    // The link goes out as a string id, unlike the numeric ids that local records use.
    EXPECT_TRUE(body["employee_id"].is_string());
    // No points were picked in the account dialog; they come from the linked employee, in the
    // order saved there.
    EXPECT_EQ(body["point_ids"], (Json{kCentrePoint, kParkPoint}));
    // No role was picked by hand either, so this is the role the form arrives at by itself.
    EXPECT_EQ(body["role"], "employee");
    // The account and its rights reach the cache from the server's answer, where the rows got
    // their ids.
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='users'"), std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='user_permissions'"),
              std::vector<std::string>{"29"});
    // Here the dialog must close on its own after a successful save; the test does not dismiss it.
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("employee-editor-form")) == nullptr; }));
    ASSERT_TRUE(runUntil([&] {
        StaffListView* users = listScreen(QStringLiteral("users"));
        return users != nullptr &&
               in<QLabel>(users, QStringLiteral("users_count"))->text() == QStringLiteral("всего 1");
    }));
    windowShots(QStringLiteral("users_list"));

    // The employee linked to the account is not deleted.
    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("employees")));
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("employees"), QStringLiteral("Соколова Вера")));
    // The button is enabled even for a linked employee: the refusal comes after the press, as a
    // status message naming the login, and the row stays.
    ASSERT_NO_FATAL_FAILURE(pressWhenEnabled(QStringLiteral("employees"), QStringLiteral("employees_delete")));
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() ==
               "Сотрудник привязан к аккаунту vera. Сначала перенесите или удалите аккаунт.";
    })) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("users")));

    // The account is deleted from its row: the server's DELETE, the cache's
    // deleted rows, the status line and the floating message.
    server.route(
        "DELETE", "/api/users/7c2e0000-0000-4000-8000-0000000000a1",
        FakeResponse::json(200, Json{{"deleted_employee", nullptr}, {"deleted_future_schedule_ids", Json::array()}}));
    StaffListView* users = listScreen(QStringLiteral("users"));
    ASSERT_NE(users, nullptr);
    // The list holds one account, so its first row is the one to delete.
    const QModelIndex first = users->list()->model()->index(0, 0);
    QTest::mouseClick(users->list()->viewport(), Qt::LeftButton, {}, users->list()->visualRect(first).center());
    QWidget* remove = nullptr;
    // The delete button becomes usable after the row click has been taken as a selection, hence
    // the wait.
    ASSERT_TRUE(runUntil([&] {
        StaffListView* shownList = listScreen(QStringLiteral("users"));
        remove = shownList == nullptr ? nullptr : in<QWidget>(shownList, QStringLiteral("users_delete"));
        return remove != nullptr && remove->isEnabled();
    }));
    click(remove);
    QWidget* confirm = nullptr;
    ASSERT_TRUE(runUntil([&] { return (confirm = shown<QWidget>(QStringLiteral("deletionConfirm"))) != nullptr; }));
    click(confirm);
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "Пользователь удалён"; }))
        << view->state().statusMessage();
    // Deleting keeps the cached row and marks its operation as "delete", so the query still
    // returns one line and not an empty result.
    EXPECT_EQ(rows("SELECT operation FROM next_entity_cache WHERE entity_type='users'"),
              std::vector<std::string>{"delete"});
    // The floating message is polled for separately, as it may appear after the status line has
    // changed.
    EXPECT_TRUE(runUntil([&] {
        QWidget* snack = shown<QWidget>(QStringLiteral("user-deleted-snack"));
        return snack != nullptr;
    }));

    // Now the employee goes: a deleted row and its delete event.
    ASSERT_NO_FATAL_FAILURE(openTeamTab(QStringLiteral("employees")));
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("employees"), QStringLiteral("Соколова Вера")));
    ASSERT_NO_FATAL_FAILURE(pressWhenEnabled(QStringLiteral("employees"), QStringLiteral("employees_delete")));
    // The same press that was refused earlier now leads to the confirmation, because the account
    // holding the link is gone.
    ASSERT_TRUE(runUntil([&] { return (confirm = shown<QWidget>(QStringLiteral("deletionConfirm"))) != nullptr; }));
    click(confirm);
    ASSERT_TRUE(runUntil([&] {
        return view->state().statusMessage() == "Сотрудник удален локально, синхронизация поставлена в очередь";
    })) << view->state().statusMessage();
    // The create went out already: the delete is an event of its own, sent
    // at once after it, and nothing waits.
    const auto pushedEmployeeEvents = [this] {
        std::vector<std::string> pushed;
        // Goes through the recorded pushes in order and flattens their events, since one push can
        // carry several. Events of other entity types are skipped, so they cannot upset the
        // comparison.
        for (const RecordedRequest& request : server.requests()) {
            if (request.path != "/api/sync/push") continue;
            const Json body = request.json();
            for (const Json& event : body["events"])
                if (event.value("entity_type", "") == "employees") pushed.push_back(event.value("operation", ""));
        }
        return pushed;
    };
    // Equality with exactly these two operations rules out a repeated create, a delete sent first
    // and a delete merged into the create. The second condition waits until no event is left
    // pending or being sent.
    EXPECT_TRUE(runUntil([&] {
        return pushedEmployeeEvents() == std::vector<std::string>{"upsert", "delete"} &&
               rows("SELECT COUNT(*) FROM next_outbox_events WHERE status IN ('Pending', 'Sending')") ==
                   std::vector<std::string>{"0"};
    })) << ::testing::PrintToString(pushedEmployeeEvents());
    // As with the account, the employee's row remains in the cache after the push, marked as
    // deleted.
    EXPECT_EQ(rows("SELECT operation FROM next_entity_cache WHERE entity_type='employees' AND "
                   "json_extract(payload_json,'$.name')='Соколова Вера'"),
              std::vector<std::string>{"delete"});
}

}  // namespace
}  // namespace nurv::testing
