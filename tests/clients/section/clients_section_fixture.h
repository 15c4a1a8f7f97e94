/*
 * Mounts the shell with the rental and clients sections, signs a user in through the real login
 * window and gives window tests the means to drive the list, the card and the dialogs. SetUp()
 * puts its own shell in place of the base fixture's; signIn() then sets the routes, starts the
 * shell, seeds the cache, types the credentials and returns with the clients list filled. The
 * rights flags are read during signIn(), so a test sets them before that call. Screens and card
 * bodies are replaced by rebuilds and redraws, so the helpers look widgets up afresh on each call.
 * TearDown() closes the dialogs and waits for background jobs before the shell goes.
 */
#pragma once
// The clients section on the shell screen against the fake server: the
// shell over the rental and clients sections, the sign-in of a user of the
// given role with the clients' rights, the seeded point, staff and two
// clients, and the helpers the section's window tests share.

#include "clients/flow/passport_capture.h"
#include "clients/screens/section/client_section_screen.h"
#include "clients/screens/section/clients_list_screen.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/async/background_worker_pool.h"
#include "core/database/ui_preference_store.h"
#include "core/photos/photo_store.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/section_opening.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

constexpr const char* kClientsPoint = "8c1d0000-0000-4000-8000-000000000001";
constexpr const char* kClientsEmployee = "8c1d0000-0000-4000-8000-000000000002";
constexpr const char* kMechanicEmployee = "8c1d0000-0000-4000-8000-000000000003";
constexpr const char* kKnownClient = "8c1d0000-0000-4000-8000-000000000004";
// Seeded with a blacklist mark and its reason, unlike kKnownClient, so the list holds one client
// of each kind.
constexpr const char* kListedClient = "8c1d0000-0000-4000-8000-000000000005";

// Sync steps that finish at once without doing any work, so that the sign-in sequence runs through
// without a real exchange of data.
class ClientsSyncSteps final : public SignInSyncSteps {
public:
    // Set when the sequence reaches syncCatalogSearchLearning(); signIn() waits for it to know
    // that the sequence got that far.
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    // Answers that no snapshot is due, which leaves the full sync out of the sign-in.
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class ClientsSectionWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // Each test's lists load the face previews afresh.
        forgetClientFacePreviews();
        // The shell goes before its host: a host that has it as a Qt child would delete it too,
        // and the smart pointer would then delete it a second time.
        view.reset();
        host.reset();
        AppShellViewInputs in;
        // The shell starts on another section, so the clients section is first built when signIn()
        // opens it, after the seeding.
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens);
        registerClientSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        // Debug lines are kept in log, where tests can look for an error that the screens do not
        // show.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session gets plain pointers to members of this fixture and does not own them, so
        // they have to stay alive while the session uses them.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
    }
    void TearDown() override {
        // Rejecting one dialog can bring up another or uncover the one that opened it, so the
        // round is repeated, with pending events handled in between.
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            spinPending();
        }
        // The photo jobs a card started end before the shell and its photo
        // store go: their coroutines would resume into the store otherwise.
        int calm = 0;
        // Asks for five idle looks in a row, since a finished job's coroutine may start the next
        // job. Any job in flight sets the count back: idle, idle, busy, idle counts 1, 2, 0, 1.
        spinUntil([&calm] {
            calm = BackgroundWorkerPool::shared().inFlightCount() == 0 ? calm + 1 : 0;
            return calm >= 5;
        });
        // The preference store and the theme notifier belong to this class, so the session lets go
        // of them before the base takes the shell down.
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    void routeSignIn(const std::string& role) {
        SessionUser olga;
        olga.id = "31";
        olga.login = "olga";
        olga.role = role;
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kClientsEmployee;
        // Derived from the same text as employeeText, so the two forms of the employee's id cannot
        // disagree.
        olga.employeeNumber = employeeNumberOfText(kClientsEmployee);
        // Each optional piece brings its own comma, so the text stays valid JSON for every
        // combination of the two flags. With both off, the clients' rights end in "edit":true
        // followed directly by the two closing braces.
        olga.permissions = std::string(R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)") +
                           (repairRights ? R"("repair":{"access":true,"create":true,"edit":true},)" : "") +
                           R"("clients":{"access":true,"create":true,"edit":true)" +
                           (clientDeleteRight ? R"(,"delete":true)" : "") + "}}";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // The device is registered for the seeded point, so the signed-in point and the cached
        // rows belong together.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-3"},
                                                  {"api_key", "device-key-3"},
                                                  {"point_id", kClientsPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        // The refresh gives a second pair of tokens that differs from the login's, so a recorded
        // request shows which of the two it was sent with.
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        // Confirms every pushed event by its id: events "a" and "b" are answered with "applied"
        // holding "a" and "b".
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // All rows go in through one transaction, so no reader sees a client without the point or
        // the staff.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload is taken by value and given the row's id here, so the id in the payload
            // and the key of the row are the same.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kClientsPoint, {{"name", "Центр"}});
            put("employees", kClientsEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kClientsPoint}});
            put("employees", kMechanicEmployee, {{"name", "Иванов Пётр"}, {"point_id", kClientsPoint}});
            // A repair is taken in only on an open shift.
            if (repairRights)
                put("cash_shifts", "8c1d0000-0000-4000-8000-000000000006",
                    {{"point_id", kClientsPoint},
                     {"employee_id", kClientsEmployee},
                     {"status", "open"},
                     {"date", "2026-01-01"},
                     {"opened_at", "2025-12-31T21:05:00Z"}});
            // The same id as the user that routeSignIn() describes, which ties the signed-in user
            // to the seeded employee.
            put("users", "31", {{"username", "olga"}, {"employee_id", kClientsEmployee}});
            put("clients", kKnownClient,
                {{"last_name", "Кузнецов"},
                 {"first_name", "Алексей"},
                 {"phone", "+79991234567"},
                 {"document_number", "Серия и номер: 4510 123456 выдан ОВД"},
                 {"created_at", "2025-12-01T10:00:00Z"}});
            put("clients", kListedClient,
                {{"last_name", "Петров"},
                 {"first_name", "Игорь"},
                 {"phone", "+79035550101"},
                 {"is_blacklisted", true},
                 {"blacklist_reason", "Не вернул велосипед вовремя"},
                 {"blacklist_updated_at", "2026-01-01T09:30:00Z"}});
        });
    }
    // Its ASSERT checks leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well. The routes are set before the shell starts, so that its first requests already
    // find an answer.
    void signIn(const std::string& role) {
        routeSignIn(role);
        showAndStart();
        view->activateWindow();
        // Typed keys need a window with the focus, so the test goes on only once the shell is
        // active.
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // Seeding waits until the start is over and comes before the login, so the sections find
        // the rows when they first load.
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The background refresh may end in either notice, and both are accepted. Waiting for its
        // end keeps it from changing the lists while a test is at work.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
        static_cast<void>(openSection(&view->state(), AppSection::clients));
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && !screen()->rows().empty(); }))
            << view->state().statusMessage();
    }

    // The list shows the shell's photo rows again and its rows' face
    // previews have loaded.
    void settleRowAvatars() {
        ASSERT_NE(screen(), nullptr);
        screen()->refresh();
        // The returned rows are dropped; every row is asked for, scrolled into view or not, before
        // the wait for the previews begins.
        for (int i = 0; i < static_cast<int>(screen()->rows().size()); ++i)
            static_cast<void>(screen()->table()->listModel()->rowAt(i));
        ASSERT_TRUE(runUntil([] { return !clientFacePreviewsLoading(); }));
    }

    // The shown screen (a rebuilt frame leaves the old one for deletion).
    ClientsListScreen* screen() const {
        // There is no frame before the sign-in, and then there is no screen either.
        if (view->workspaceFrame() == nullptr) return nullptr;
        const QList<ClientsListScreen*> screens =
            view->workspaceFrame()->findChildren<ClientsListScreen*>(QStringLiteral("clients_list_screen"));
        for (ClientsListScreen* screen : screens)
            if (screen->isVisible()) return screen;
        // With none visible yet, the last one is taken: children are listed in the order they were
        // added, so it is the newest.
        return screens.isEmpty() ? nullptr : screens.last();
    }
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            // The window itself may be the one looked for, since findChild() searches only below
            // it.
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    // Null while no card is shown, which lets tests wait for the card to open.
    static QDialog* card() { return shown<QDialog>(QStringLiteral("client-card-dialog")); }
    // In the card's newest body (a redraw leaves the old one for deletion).
    template <typename T>
    static T* inCard(const QString& name) {
        QDialog* dialog = card();
        if (dialog == nullptr) return nullptr;
        const QList<QWidget*> bodies = dialog->findChildren<QWidget*>(QStringLiteral("actionDialogBody"));
        // The last body is the newest one. A pointer got from here is good only until the next
        // redraw, so tests ask again afterwards.
        return bodies.isEmpty() ? nullptr : bodies.last()->findChild<T*>(name);
    }
    QPushButton* toolbar(const QString& name) const { return screen()->findChild<QPushButton*>(name); }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        // A disabled widget would ignore the click without a word, and the test would fail much
        // later; this check names the widget at once.
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Key by key, Cyrillic included (keyClicks takes ASCII only).
    static void keys(QWidget* widget, const QString& text) {
        // The key code is left unknown and the character travels as the event's text, which is
        // what a line edit inserts.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Replaces what the field holds: everything is selected and deleted first, so typing "12" over
    // "34" leaves "12". Real key events make the field report an edit by the user, which setText()
    // would not do.
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
    }
    // Reads the database file by its path rather than through the shell's objects, so it shows
    // what was really stored.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    void shots(QWidget* window, const QString& name) {
        // The switch restyles the open window in place.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            // A few turns of the event loop let the restyling and the layout that follows it
            // settle before the picture is taken.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            window->repaint();
            EXPECT_TRUE(saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        // Leaves the light set behind for the steps and tests that follow.
        setAppDarkMode(false);
        spinPending();
    }
    // The table's rows as "name|subtitle|phone".
    std::vector<std::string> tableRows() {
        std::vector<std::string> lines;
        DataListModel* model = screen()->table()->listModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            const DataListRow* row = model->rowAt(i);
            // A row without a subtitle keeps both separators, as in "name||phone", so the phone is
            // always the third part.
            lines.push_back(row->cells[0].content.text.toStdString() + "|" +
                            row->cells[0].content.subtitle.value_or(QString()).toStdString() + "|" +
                            row->cells[1].content.text.toStdString());
        }
        return lines;
    }
    // Types like type() does, then handles pending events, so that what the typing has queued runs
    // before the caller looks at the table.
    void search(const QString& text) {
        auto* field = screen()->findChild<QLineEdit*>(QStringLiteral("clients-search"));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
        spinPending();
    }
    // Starts a new client from the list and answers the source with «Яндекс».
    void newClientWithSource(bool screenshot) {
        click(toolbar(QStringLiteral("clients-new")));
        QDialog* chooser = nullptr;
        ASSERT_TRUE(runUntil([&] {
            chooser = shown<QDialog>(QStringLiteral("referral-source-chooser"));
            return chooser != nullptr;
        }));
        auto* next = chooser->findChild<QPushButton*>(QStringLiteral("referral-source-continue"));
        // No source is chosen yet, so it must not be possible to go on.
        EXPECT_FALSE(next->isEnabled());
        QPushButton* yandex = nullptr;
        // The chips are told apart by their text alone. If none matches, the pointer stays null
        // and click() reports it.
        for (QPushButton* chip : chooser->findChildren<QPushButton*>())
            if (chip->text() == QStringLiteral("Яндекс")) yandex = chip;
        click(yandex);
        if (screenshot) shots(chooser, QStringLiteral("clients_referral_chooser"));
        click(next);
        ASSERT_TRUE(runUntil([] { return card() != nullptr; })) << view->state().statusMessage();
    }

    // The repair section's rights besides the clients'.
    bool repairRights = false;
    // The right to delete client cards.
    bool clientDeleteRight = false;
    ClientsSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace
}  // namespace nurv::testing
