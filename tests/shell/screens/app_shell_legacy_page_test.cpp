// The shell screen on the legacy backend, mounted in the themed application
// content as the application mounts it: after a login against the fake
// server the page shows the title bar and the section frame with the rail
// (tabs on a narrow window) of the sections the user may open; a click on
// an entry opens its section through the shell; the open section's screen
// and the rail's fill memory outlive a rebuild of the page, and fresh
// workspace lists reach a screen that takes them in place.

#include "core/base/errors.h"
#include "navigation/frame/navigation_fill_memory.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/next_frame/global_search_palette.h"
#include "navigation/publication/layout_publication_for_everyone.h"
#include "navigation/workspace/layout_publication.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "session/screens/login_window.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/screens/legacy_workspace_page.h"
#include "shell/state/section_opening.h"
#include "ui/theme/application_content.h"
#include "ui/window/window_drag_area.h"
#include "ui/window/window_title_bar.h"

#include "app_shell_view_fixture.h"
#include "seeded_entity_cache.h"
#include "support/pointer_drags.h"
#include "support/stepped_animation_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Sees home, help, the rentals, the clients and the shop (always open);
// nothing else.
const char* const kManagerPermissions = R"({"__complete":true,"rental":{"access":true},"clients":{"access":true}})";

// The played server hands out this id for a new draft, and the review and publish paths contain
// it, so the routes and the expected requests must share it.
const char* const kDraftId = "5b2f8c1e-3a4d-4e6f-9a1b-2c3d4e5f6a7b";
const char* const kHeadsPath = "/api/nurv-settings/control/heads/common";
const char* const kDraftsPath = "/api/nurv-settings/control/drafts";

// Builds the shell on the legacy backend inside the themed content and offers the steps the tests
// share. Several helpers use fatal assertions, which return from the helper alone: a caller that
// must not go on after a failure wraps the call in ASSERT_NO_FATAL_FAILURE.
class LegacyShellPageTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // The base fixture has already mounted a view of its own. It is dropped here because this
        // fixture mounts the whole shell instead.
        view.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        sources.workingFolder = "/nonexistent-nurv-config";
        // This setting selects the legacy backend, and start() asserts that it took effect. The
        // tests rely on that, since the next backend shows another frame.
        sources.environment["KARISTO_BACKEND"] = "legacy";
        in.runtime.services.config = BackendConfig(sources);
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        // The virtual call is made from SetUp, when the object is fully constructed, so a derived
        // fixture's version runs and can add its own screens.
        registerScreens(in.sectionScreens);
        shell = new AppShell(std::move(in));
        // The session keeps a plain pointer to this store, so the store has to live as long as the
        // shell. It is declared before the themed content, which is therefore destroyed first.
        preferences = std::make_unique<UiPreferenceStore>(*database);
        shell->runtime().session.preferences = preferences.get();
        themed.reset(wrapApplicationContent(shell));
        themed->resize(1500, 860);
    }
    void TearDown() override {
        // The content goes before the base fixture is torn down, because the shell inside it still
        // points at the clock and uses the services that fixture provides.
        themed.reset();
        AppShellViewTest::TearDown();
    }
    virtual void registerScreens(SectionScreenRegistry& screens) { registerRentalSectionScreens(screens); }

    // Shows the shell and waits for its start.
    void start() {
        themed->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(themed.get()));
        // Being initialized is not enough: the shell may still be busy with its start, and a
        // sign-in typed then would meet an unfinished state.
        ASSERT_TRUE(runUntil([this] { return shell->initialized() && !shell->state().busy; }));
        ASSERT_EQ(shell->state().backend, BackendKind::legacy);
    }
    // Signs in on the legacy server with this role.
    void signIn(const std::string& role, const std::string& permissions = kManagerPermissions) {
        // The answer is registered before anything is typed, since Return sends the request at
        // once. The permissions travel as a string holding JSON, not as an object, and may be
        // empty, as for the administrator roles in these tests.
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, Json{{"user",
                                                   {{"id", 5},
                                                    {"username", "vera"},
                                                    {"fullname", "Вера Смирнова"},
                                                    {"role", role},
                                                    {"employee_id", nullptr},
                                                    {"permissions", permissions}}}}));
        LoginWindow* login = shell->loginWindow();
        auto* name = login->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = login->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(password, nullptr);
        QTest::keyClicks(name, QStringLiteral("vera"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // The sign-in counts as done when the page is on screen and the shell is idle again. On a
        // failure the status line is printed, as it holds the reason the user would see.
        ASSERT_TRUE(runUntil([this] { return shown() != nullptr && !shell->state().busy; }))
            << shell->state().statusMessage();
    }
    LegacyWorkspacePage* legacy() const { return shell->legacyWorkspacePage(); }
    // The page on screen, or none.
    QWidget* shown() const {
        // Before a sign-in or after a sign-out there may be no page, or a hidden one. Both count
        // as none, so find() cannot return a widget the user does not see a page for.
        QWidget* page = legacy() != nullptr ? legacy()->page() : nullptr;
        return page != nullptr && page->isVisible() ? page : nullptr;
    }
    template <typename W = QWidget>
    W* find(const QString& name) const {
        // The page may be replaced at any state change, so it is looked up anew on each call. A
        // widget pointer kept across such a change may point at a deleted one.
        QWidget* page = shown();
        if (page == nullptr) return nullptr;
        // findChild searches descendants and leaves out the widget it is called on, so the page's
        // own name is compared first.
        if (page->objectName() == name) return qobject_cast<W*>(page);
        return page->findChild<W*>(name);
    }
    RentalsScreen* rentals() const { return find<RentalsScreen>(QStringLiteral("rentals_list_screen")); }
    // Clicks the rail entry of the section and waits for the frame to show it.
    void openFromRail(const char* key, const QString& screenName) {
        // The entry's object name is a fixed prefix and the section key. When no entry is found,
        // the names of the navigation widgets that do exist are collected for the failure message.
        QWidget* entry = find(QStringLiteral("navigation_label_") + QString::fromLatin1(key));
        QStringList names;
        if (entry == nullptr && shown() != nullptr)
            for (QWidget* w : shown()->findChildren<QWidget*>())
                if (w->objectName().startsWith(QStringLiteral("navigation_"))) names << w->objectName();
        ASSERT_NE(entry, nullptr) << key << " " << names.join(QLatin1Char(',')).toStdString();
        QTest::mouseClick(entry, Qt::LeftButton);
        // The click starts an opening that may finish on a later turn, so the helper returns once
        // the named screen is on the page.
        ASSERT_TRUE(runUntil([&] { return find(screenName) != nullptr; })) << key;
    }
    // Writes a started rental straight into the entity cache, as if a synchronization had brought
    // it. The rows go in within one transaction, so a reader does not meet a rental without its
    // item.
    void seedRental(const std::string& id, const std::string& bike) {
        EntityCacheStore& cache = shell->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The catalog, staff, client and operations rows are written with the first rental
            // only. A test may add a second rental later without writing them again.
            if (!seeded) {
                seedCatalogAndStaffRows(cache, db);
                seedClientsAndOperationsRows(cache, db);
                seeded = true;
            }
            cache.upsertEntityCacheRow(db, std::nullopt, id, "rentals",
                                       Json{{"id", id},
                                            {"client_id", "cl-ivanov"},
                                            {"point_id", "pt-center"},
                                            {"start_time", "2025-12-31T21:30:00Z"},
                                            {"planned_end_time", "2026-01-01T03:00:00Z"},
                                            {"total_amount", 300},
                                            {"status", "Started"}},
                                       1, "upsert");
            // The bike hangs on a separate item row tied to the rental by rental_id. Its id is
            // derived from the rental's, so "rent-1" gets "ri-rent-1".
            cache.upsertEntityCacheRow(db, std::nullopt, "ri-" + id, "rental_items",
                                       Json{{"id", "ri-" + id}, {"rental_id", id}, {"bike_id", bike}}, 1, "upsert");
        });
    }
    void shots(const QString& name) {
        // Each picture is taken in both themes, and the light one is restored afterwards, so the
        // rest of the test runs in the theme it began with.
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            // The theme switch restyles the page in place; what it lays
            // out anew shows on the turns after.
            for (int turn = 0; turn < 3; ++turn) spinPending();
            // The rail and tabs move from the fills of the other theme.
            animations.advanceMs(300);
            ASSERT_NE(shown(), nullptr);
            themed->repaint();
            EXPECT_TRUE(saveScreenshot(*themed, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }

    // Signs in as the super-administrator and opens the layout editor from
    // the settings section by a click.
    void openEditorAsSuperAdmin() {
        start();
        signIn("super_admin", "");
        // Settings sit in the administration pages, not on the rail.
        static_cast<void>(openSection(&shell->state(), AppSection::settings));
        QPushButton* open = nullptr;
        // The lookup is repeated inside the condition because the button appears only after the
        // page is rebuilt. The last value found is the one clicked.
        ASSERT_TRUE(runUntil([&] { return (open = find<QPushButton>(QStringLiteral("open_windows_layout_editor"))); }));
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("windows_layout_editor_bar")) != nullptr; }));
        ASSERT_TRUE(shell->state().workspace.layoutEditing);
    }
    void clickEditor(const char* key) {
        auto* button = find<QPushButton>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        // Qt does not deliver a click to a disabled button. Checking first makes that a clear
        // failure here instead of a time-out in a later wait.
        ASSERT_TRUE(button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Answers the modal dialogs as they come: the reason is kept, the
    // question confirmed.
    void answerDialogs() {
        // A modal dialog runs its own event loop and holds up the code that opened it, so the test
        // cannot answer it from its next line. A timer still fires inside that loop. It belongs to
        // the themed content and ends with it.
        auto* timer = new QTimer(themed.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            // One button is pressed per tick, then the handler returns, because the click may
            // close the dialog it has just searched. The keys are recorded in the order the
            // dialogs came, which the publishing test compares.
            for (const char* key : {"continue_layout_reason", "confirm_layout_action"}) {
                if (auto* button = modal->findChild<QPushButton*>(QString::fromLatin1(key))) {
                    dialogs.push_back(key);
                    button->click();
                    return;
                }
            }
        });
        // The timer keeps running after an answer, so one call covers the dialogs of several
        // publications in a test.
        timer->start();
    }
    // The device and the server login the settings control sends with.
    void seedDeviceCredentials() {
        // The login typed into the window does not give the settings control its tokens and device
        // here, so they are written into the store directly.
        AuthSessionStore& store = shell->runtime().services.deviceRegistrar.get().store();
        AuthTokenSet tokens;
        tokens.accessToken = "token-1";
        tokens.refreshToken = "refresh-1";
        SessionUser user;
        // This is the id that signIn() answers with, as text. The device names the same owner.
        user.id = "5";
        user.login = "vera";
        user.role = "super_admin";
        testing::runTask(store.saveAuthSession("", tokens, user));
        DeviceSession device;
        device.deviceId = "device-1";
        device.deviceKey = "device-key-1";
        device.pointId = "pt-center";
        device.ownerUserId = "5";
        store.writeDeviceSession(device);
    }
    // Plays the four answers of a publication in which the server has no published head and no
    // drafts yet. Calling it again sets the same routes with another revision, which is how a test
    // changes the outcome of the last step.
    void playControl(std::int64_t revision) {
        server.route("GET", kHeadsPath,
                     FakeResponse::json(200, Json::object({{"profile", "common"},
                                                           {"head", nullptr},
                                                           {"current_profile", nullptr},
                                                           {"drafts", Json::array()}})));
        server.route("POST", kDraftsPath,
                     FakeResponse::json(200, Json::object({{"profile", "common"},
                                                           {"draft_id", kDraftId},
                                                           {"request_sha256", std::string(64, 'a')}})));
        server.route("POST", std::string(kDraftsPath) + "/" + kDraftId + "/review",
                     FakeResponse::json(200, Json::object({{"draft_id", kDraftId}})));
        server.route("POST", std::string(kDraftsPath) + "/" + kDraftId + "/publish",
                     FakeResponse::json(200, Json::object({{"profile", "common"},
                                                           {"revision", revision},
                                                           {"delivery_sha256", std::string(64, 'b')}})));
    }
    std::vector<std::string> controlPaths() const {
        // Requests made before the mark are skipped, and so are those outside the settings
        // control, such as ordinary loading. rfind with position 0 finds the text only at the
        // start of the path.
        std::vector<std::string> paths;
        for (std::size_t i = requestsBefore; i < server.requests().size(); ++i)
            if (const auto& request = server.requests()[i]; request.path.rfind("/api/nurv-settings/control/", 0) == 0)
                paths.push_back(request.method + " " + request.path);
        return paths;
    }

    // The fixture does not delete the shell itself. It was handed to the themed content, so the
    // pointer must not be used once that is reset.
    AppShell* shell = nullptr;
    std::vector<std::string> dialogs;
    // The number of requests the server had seen before the step under test. It is set just before
    // the click that starts that step.
    std::size_t requestsBefore = 0;
    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<ApplicationContent> themed;
    bool seeded = false;
    // Animations move only when a test advances them, so a fill can be checked both before its
    // first step and after its last.
    SteppedAnimationDriver animations;
};

TEST_F(LegacyShellPageTest, TheSignedInPageShowsTheTitleBarAndTheFrameOfTheSectionsTheUserMayOpen) {
    start();
    // The rental is stored before the sign-in, so the lists loaded with the sign-in already
    // contain it.
    seedRental("rent-1", "bike-city");
    signIn("manager");
    EXPECT_EQ(shell->workspaceFrame(), nullptr) << "no next-backend frame";
    EXPECT_FALSE(shell->loginWindow()->isVisible());
    ASSERT_NE(find<WindowTitleBar>(QStringLiteral("window-title-bar")), nullptr);
    EXPECT_NE(find<WindowDragArea>(QStringLiteral("app-window-brand-drag-area")), nullptr);
    EXPECT_NE(find(QStringLiteral("app-window-controls")), nullptr);
    // The page's name holds the user id, 5, and the number of the login, so another sign-in gives
    // a page with another name.
    EXPECT_NE(find(QStringLiteral("workbench:5:") + QString::number(shell->state().loginGeneration())), nullptr);
    EXPECT_NE(find(QStringLiteral("windows_section_frame_home")), nullptr);
    EXPECT_NE(find(QStringLiteral("home_work_desk")), nullptr);
    shots(QStringLiteral("legacy_workspace_home"));

    // The rail on a wide window, the tabs on a narrow one: the same sections.
    const struct {
        // The width decides the form of the navigation: 1500 pixels bring the rail and 900 the
        // tabs. The prefix tells the two apart in the object names.
        int width;
        const char* prefix;
    } layouts[] = {{1500, "navigation_label_"}, {900, "section_tab_"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.width);
        themed->resize(layout.width, 760);
        ASSERT_TRUE(runUntil([&] { return find(QString::fromLatin1(layout.prefix) + "rental") != nullptr; }));
        for (const char* open : {"rental", "clients", "shop"})
            EXPECT_NE(find(QString::fromLatin1(layout.prefix) + open), nullptr) << open;
        // The manager's permissions name rentals and clients alone. A section that is not allowed
        // must have no entry at all, not a disabled one.
        for (const char* closed : {"cash", "payroll", "users", "settings", "super_admin_center", "partners"})
            EXPECT_EQ(find(QString::fromLatin1(layout.prefix) + closed), nullptr) << closed;
    }
    shots(QStringLiteral("legacy_workspace_tabs"));
}

TEST_F(LegacyShellPageTest, ARailClickOpensTheSectionThroughTheShell) {
    start();
    seedRental("rent-1", "bike-city");
    signIn("manager");
    openFromRail("rental", QStringLiteral("rentals_list_screen"));
    EXPECT_EQ(shell->state().selectedSection, AppSection::rental);
    EXPECT_NE(find(QStringLiteral("windows_section_frame_rental")), nullptr);
    // A non-empty group list shows that the screen got the seeded rental and was not just mounted.
    EXPECT_FALSE(rentals()->shownGroups().empty());
    shots(QStringLiteral("legacy_workspace_rentals"));

    // A section without its screen yet shows its placeholder; the title
    // bar's point filter and the rail stay.
    openFromRail("clients", QStringLiteral("section_placeholder_clients"));
    EXPECT_EQ(shell->state().selectedSection, AppSection::clients);
    // The placeholder takes the place of the rentals screen, which is no longer found on the page.
    EXPECT_EQ(rentals(), nullptr);

    // A screen whose leave guard fails keeps its section; the failure
    // reaches the status line.
    openFromRail("rental", QStringLiteral("rentals_list_screen"));
    // The variable counts the guard's runs, and its address is the key under which the guard is
    // added and removed.
    int guard = 0;
    shell->state().leaveGuards.add(&guard, [&guard]() -> QCoro::Task<bool> {
        ++guard;
        // The throw stands before a co_return that is never reached but is needed: without it the
        // lambda would not be a coroutine, and the exception would leave the call itself instead
        // of the awaited task.
        throw StateError("Сначала сохраните прокат");
        co_return true;
    });
    QTest::mouseClick(find(QStringLiteral("navigation_label_clients")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return shell->state().statusMessage() == "Сначала сохраните прокат"; }))
        << shell->state().statusMessage();
    // One click asks the guard once. The failure keeps the rentals selected and their screen on
    // the page.
    EXPECT_EQ(guard, 1);
    EXPECT_EQ(shell->state().selectedSection, AppSection::rental);
    EXPECT_NE(rentals(), nullptr);
    auto* status = shell->findChild<QLabel*>(QStringLiteral("appShellStatus"));
    EXPECT_TRUE(status->isVisible()) << "shown under the page";
    EXPECT_EQ(status->text(), QStringLiteral("Сначала сохраните прокат"));
    // The guard has to go before the tab is clicked, or it would refuse that opening too. It also
    // refers to a local variable, so it must not stay behind after the test.
    shell->state().leaveGuards.remove(&guard);

    // On a narrow window the tabs open the section the same way.
    themed->resize(900, 760);
    QWidget* tab = nullptr;
    ASSERT_TRUE(runUntil([&] { return (tab = find(QStringLiteral("section_tab_clients"))) != nullptr; }));
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("section_placeholder_clients")) != nullptr; }));
    EXPECT_EQ(shell->state().selectedSection, AppSection::clients);
}

TEST_F(LegacyShellPageTest, TheScreenAndTheFillMemoryOutliveARebuildOfThePage) {
    start();
    seedRental("rent-1", "bike-city");
    signIn("manager");
    // The copy of the shared pointer keeps this memory alive, so after a rebuild it can be
    // compared with the one the page then uses.
    const std::shared_ptr<NavigationFillMemory> fills = legacy()->navigationFills();
    ASSERT_NE(fills, nullptr);
    EXPECT_TRUE(fills->fill(QStringLiteral("navigation_label_rental")).has_value()) << "the rail keeps its fills";
    // The tabs have not been shown yet, so the memory holds no fill for them. The same key is
    // filled at the end, after the window has become narrow.
    EXPECT_FALSE(fills->fill(QStringLiteral("section_tab_rental")).has_value());
    // The rebuilt rail's entry starts from the fill its predecessor showed
    // (not selected) and moves to the selected one.
    openFromRail("rental", QStringLiteral("rentals_list_screen"));
    // Looks the entry up on each call, since a rebuild replaces it. A missing entry gives an
    // invalid colour, whose alpha is 255, so the check for 0 fails when the entry is not there.
    const auto railFill = [this] {
        QWidget* row = find(QStringLiteral("navigation_label_rental"));
        QWidget* face = row != nullptr ? row->findChild<QWidget*>(QStringLiteral("navigation_face")) : nullptr;
        return face != nullptr ? face->property("fill").value<QColor>() : QColor();
    };
    // No animation time has passed since the click, so the new entry still shows its start, alpha
    // 0. After 300 ms it has reached the selected fill, alpha 255.
    EXPECT_EQ(railFill().alpha(), 0);
    animations.advanceMs(300);
    EXPECT_EQ(railFill().alpha(), 255);
    // Both pointers are kept for comparison: the page has to be another widget after the change,
    // while the screen has to be the very same one.
    RentalsScreen* screen = rentals();
    QWidget* page = shown();

    // The count of unsent changes is shown in the title bar: a new page,
    // the same screen.
    shell->state().applyChange([this] { shell->state().pendingOperationsCount = 3; });
    // A null page in between is not accepted as the new one, so the wait ends with a page that is
    // on screen.
    ASSERT_TRUE(runUntil([&] { return shown() != nullptr && shown() != page; }));
    EXPECT_EQ(rentals(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(legacy()->navigationFills(), fills);
    // The rebuilt frame's tabs write into the same memory.
    themed->resize(900, 760);
    ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("section_tab_rental")) != nullptr; }));
    EXPECT_TRUE(fills->fill(QStringLiteral("section_tab_rental")).has_value());
    EXPECT_EQ(rentals(), screen) << "the narrow layout shows the same screen";
}

// Both screens take the fresh workspace in place: the same widget shows
// what changed (the desk its unsent operations, the list one more rental).
TEST_F(LegacyShellPageTest, FreshWorkspaceListsReachTheShownScreen) {
    start();
    // One rental is in the list at the start, so adding the second must take the list from one
    // group to two.
    seedRental("rent-1", "bike-city");
    signIn("manager");
    AppShellState& state = shell->state();
    const auto deskSaysPending = [this] {
        QWidget* desk = find(QStringLiteral("home_work_desk"));
        // During a rebuild the desk may be missing for a moment. That counts as not shown yet, and
        // the wait goes on.
        if (desk == nullptr) return false;
        for (const QLabel* label : desk->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Ожидают отправки: 3")) return true;
        return false;
    };
    // Holds the row count taken before the change. The lambda below captures it by reference, so
    // it sees the value set in each round of the loop.
    std::size_t rows = 0;
    const auto listGrew = [&] { return rentals() != nullptr && rentals()->shownGroups().size() == rows + 1; };
    const struct {
        const char* key;
        const char* screenName;
        std::function<void()> change;
        std::function<bool()> shown;
    } cases[] = {
        {"home", "home_work_desk", [&state] { state.pendingOperationsCount = 3; }, deskSaysPending},
        {"rental", "rentals_list_screen", [this] { seedRental("rent-2", "bike-seat"); }, listGrew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString name = QString::fromLatin1(c.screenName);
        // The desk is already open after the sign-in, so only the other screen is opened by a
        // click.
        if (std::string(c.key) != "home") openFromRail(c.key, name);
        // A QPointer turns null when its widget is deleted. Had the screen been replaced, the last
        // comparison would set the new widget against null and fail.
        const QPointer<QWidget> before = find(name);
        ASSERT_FALSE(before.isNull());
        rows = rentals() != nullptr ? rentals()->shownGroups().size() : 0;
        // The expected result must be absent before the change. Otherwise the wait below would
        // pass at once and prove nothing.
        ASSERT_FALSE(c.shown());
        // The change and the new generation number belong to one applyChange, so the page hears of
        // them together. The number tells the screens that the lists are fresh.
        state.applyChange([&] {
            c.change();
            ++state.workspaceListsGeneration;
        });
        ASSERT_TRUE(runUntil(c.shown));
        EXPECT_EQ(find(name), before.data());
    }
}

RepairRecord onlineRepair(std::int64_t id, const char* createdAt, const char* client) {
    RepairRecord repair;
    repair.id = id;
    repair.client_name = client;
    repair.bike_name = "Stels";
    // The first line marks the repair as a request from the site. The alert shows the text after
    // it, "восьмёрка", as the details.
    repair.description = "site_repair: R-1\nвосьмёрка";
    repair.status = "pending";
    repair.created_at = createdAt;
    return repair;
}

BookingRecord onlineBooking(std::int64_t id, const char* createdAt, const char* client,
                            const char* item = "Шоссейник") {
    BookingRecord booking;
    booking.id = id;
    booking.client_name = client;
    booking.inventory_name = item;
    // As with the repairs, the prefix marks a booking made on the site. The alerts are expected
    // for records made this way.
    booking.comment = "site_booking: на выходные";
    booking.created_at = createdAt;
    return booking;
}

// Works with the cards that announce requests from the site. The requests are placed in the
// shell's state directly, so a test decides their ids, dates and order without a server answer.
class LegacyOnlineAlertsTest : public LegacyShellPageTest {
protected:
    // Signs in and puts the requests into the shell's loaded lists.
    void signInWith(std::vector<RepairRecord> repairs, std::vector<BookingRecord> bookings) {
        // The lists are filled after the sign-in has finished, because the loading that belongs to
        // it could otherwise replace them.
        start();
        signIn("admin", "");
        AppShellState& state = shell->state();
        state.applyChange([&] {
            state.repairs = std::move(repairs);
            state.bookings = std::move(bookings);
            ++state.workspaceListsGeneration;
        });
    }
    QString text(QWidget* alert, const char* name) const {
        // A missing card and a missing label both give an empty text. The checks can therefore run
        // inside a wait while the card is being rebuilt, and an empty "more" line also matches a
        // card without that label.
        auto* label = alert != nullptr ? alert->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label != nullptr ? label->text() : QString();
    }
    // The card's cross.
    void close(QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        auto* found = alert->findChild<QAbstractButton*>(QStringLiteral("site_popup_close"));
        ASSERT_NE(found, nullptr);
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // The whole card is the button that opens the request.
    void open(QWidget* alert) {
        ASSERT_NE(alert, nullptr);
        // The click goes to the middle of the card, away from the cross that would dismiss it.
        QTest::mouseClick(alert, Qt::LeftButton, Qt::NoModifier, alert->rect().center());
    }
    QWidget* repairAlert() const { return find(QStringLiteral("site_repair_popup")); }
    QWidget* bookingAlert() const { return find(QStringLiteral("site_booking_popup")); }
};

TEST_F(LegacyOnlineAlertsTest, DismissingARepairRequestShowsTheNextNewestOne) {
    // The requests are given out of order, so the card must choose by creation time: 13 first,
    // then 12, then 11. Neither the order of the list nor the first entry decides.
    signInWith({onlineRepair(11, "2026-01-01T09:00:00Z", "Первый"), onlineRepair(13, "2026-01-03T09:00:00Z", "Третий"),
                onlineRepair(12, "2026-01-02T09:00:00Z", "Второй")},
               {});
    ASSERT_TRUE(runUntil([&] { return repairAlert() != nullptr; }));
    EXPECT_EQ(bookingAlert(), nullptr);
    EXPECT_EQ(text(repairAlert(), "site_popup_heading"), QStringLiteral("Заявка с сайта"));
    EXPECT_EQ(text(repairAlert(), "site_popup_title"), QStringLiteral("Ремонт #13"));
    EXPECT_EQ(text(repairAlert(), "site_popup_client"), QStringLiteral("Третий"));
    EXPECT_EQ(text(repairAlert(), "site_popup_details"), QStringLiteral("восьмёрка"));
    // The line counts the requests behind the shown one: three in all leave 2, then 1, and for the
    // last one the line is empty.
    EXPECT_EQ(text(repairAlert(), "site_popup_more"), QStringLiteral("Еще заявок на ремонт: 2"));
    const struct {
        const char* client;
        const char* more;
    } next[] = {{"Второй", "Еще заявок на ремонт: 1"}, {"Первый", ""}};
    for (const auto& n : next) {
        close(repairAlert());
        // The card of the next request may be a new widget, so it is looked up again on each try
        // instead of being kept.
        ASSERT_TRUE(runUntil([&] { return text(repairAlert(), "site_popup_client") == QString::fromUtf8(n.client); }))
            << n.client;
        EXPECT_EQ(text(repairAlert(), "site_popup_more"), QString::fromUtf8(n.more));
    }
    close(repairAlert());
    ASSERT_TRUE(runUntil([&] { return repairAlert() == nullptr; }));
    // Every dismissed id is remembered in the state, not just the latest one. That set is what
    // keeps the requests hidden when the lists are loaded again.
    EXPECT_EQ(shell->state().dismissedOnlineRepairRequests, (std::set<std::int64_t>{11, 12, 13}));
    // Dismissed ones stay hidden when the lists come again.
    AppShellState& state = shell->state();
    state.applyChange([&state] { ++state.workspaceListsGeneration; });
    // An absence cannot be waited for, so the pending events are run first. A card that was going
    // to return would be there by now.
    spinPending();
    EXPECT_EQ(repairAlert(), nullptr);
}

TEST_F(LegacyOnlineAlertsTest, OpeningAnAlertSelectsTheLoadedCopyAndSaysWhichOneOpened) {
    // The repair has a negative id. The texts show it without the sign, as #21, while the selected
    // record keeps -21.
    signInWith({onlineRepair(-21, "2026-01-03T09:00:00Z", "Пётр")},
               {onlineBooking(31, "2026-01-02T10:00:00Z", "Анна"), onlineBooking(32, "2026-01-03T10:00:00Z", "", "")});
    AppShellState& state = shell->state();
    ASSERT_TRUE(runUntil([&] { return repairAlert() != nullptr && bookingAlert() != nullptr; }));
    // The loaded copy changed after the alert was built: the open takes it.
    state.repairs.edit().front().bike_name = "Forward";
    // The count is compared after the opening to make sure that the status is set once. A second
    // message following the first would hide which request was opened.
    const std::int64_t before = state.statusChangeCount();
    open(repairAlert());
    ASSERT_TRUE(runUntil([&] { return state.statusMessage() == "Открыта заявка на ремонт #21"; }))
        << state.statusMessage();
    EXPECT_EQ(state.selectedSection, AppSection::repair);
    ASSERT_TRUE(state.selectedRepair.has_value());
    EXPECT_EQ(state.selectedRepair->id, -21);
    EXPECT_EQ(state.selectedRepair->bike_name, "Forward");
    EXPECT_EQ(state.statusChangeCount(), before + 1);

    // The newest booking, 32, names neither its client nor its item.
    ASSERT_TRUE(runUntil([&] { return bookingAlert() != nullptr; }));
    EXPECT_EQ(text(bookingAlert(), "site_popup_more"), QStringLiteral("Еще броней с сайта: 1"));
    EXPECT_EQ(text(bookingAlert(), "site_popup_title"), QStringLiteral("Бронь #32"));
    EXPECT_EQ(text(bookingAlert(), "site_popup_client"), QStringLiteral("Клиент не указан"));
    // This booking has no item name, so the status falls back to its number. Anna's booking below
    // has one, and the status names the item instead.
    open(bookingAlert());
    ASSERT_TRUE(runUntil([&] { return state.statusMessage() == "Открыта онлайн-бронь #32"; })) << state.statusMessage();
    EXPECT_EQ(state.selectedSection, AppSection::bookings);
    ASSERT_TRUE(state.selectedBooking.has_value());
    EXPECT_EQ(state.selectedBooking->id, 32);
    // Opening a request does not dismiss it: the card of booking 32 is still there and must be
    // closed before the older one appears.
    close(bookingAlert());
    ASSERT_TRUE(runUntil([&] { return text(bookingAlert(), "site_popup_client") == QStringLiteral("Анна"); }));
    EXPECT_EQ(text(bookingAlert(), "site_popup_more"), QString());
    open(bookingAlert());
    ASSERT_TRUE(runUntil([&] { return state.statusMessage() == "Открыта онлайн-бронь: Шоссейник"; }))
        << state.statusMessage();
    EXPECT_EQ(state.selectedBooking->id, 31);
}

TEST_F(LegacyOnlineAlertsTest, BothAlertsStandInOneColumnInTheCorner) {
    signInWith({onlineRepair(11, "2026-01-01T09:00:00Z", "Пётр"), onlineRepair(12, "2025-12-30T09:00:00Z", "Олег")},
               {onlineBooking(31, "2026-01-02T10:00:00Z", "Анна")});
    ASSERT_TRUE(runUntil([&] { return repairAlert() != nullptr && bookingAlert() != nullptr; }));
    QWidget* page = shown();
    // Both rectangles are brought into the page's coordinates, since the cards may have different
    // parents and their own positions could not be compared.
    const QRect repair(repairAlert()->mapTo(page, QPoint(0, 0)), repairAlert()->size());
    const QRect booking(bookingAlert()->mapTo(page, QPoint(0, 0)), bookingAlert()->size());
    // QRect::bottom() is the last row inside the rectangle, top plus height less one. A card with
    // top 0 and height 50 has bottom 49, and the next one at 60 gives 60 - 49 - 1 = 10 free
    // pixels. The right and lower margins are counted the same way.
    EXPECT_EQ(booking.top() - repair.bottom() - 1, 10);
    EXPECT_EQ(page->width() - booking.right() - 1, 18);
    EXPECT_EQ(page->height() - booking.bottom() - 1, 18);
    EXPECT_EQ(repair.right(), booking.right());
    shots(QStringLiteral("legacy_online_request_alerts"));
}

TEST_F(LegacyShellPageTest, APartnerSeesTheCabinetAndSignsOutFromIt) {
    start();
    signIn("partner", "");
    EXPECT_NE(find(QStringLiteral("partner_cabinet_page")), nullptr);
    // A partner gets the cabinet in place of the whole workspace, so neither the title bar nor the
    // rail may be on the page.
    EXPECT_EQ(find(QStringLiteral("window-title-bar")), nullptr);
    EXPECT_EQ(find(QStringLiteral("navigation_label_rental")), nullptr);
    auto* out = find<QPushButton>(QStringLiteral("partner_cabinet_sign_out"));
    ASSERT_NE(out, nullptr);
    QTest::mouseClick(out, Qt::LeftButton);
    // The login record is cleared first, and the windows follow on later turns. The second wait
    // needs both: the login window visible and the page gone.
    ASSERT_TRUE(runUntil([this] { return !shell->state().loginRecord().has_value(); }));
    ASSERT_TRUE(runUntil([this] { return shell->loginWindow()->isVisible() && shown() == nullptr; }));
}

TEST_F(LegacyShellPageTest, ASuperAdministratorReordersTheMenuInTheEditorAndSavesItForThemself) {
    ASSERT_NO_FATAL_FAILURE(openEditorAsSuperAdmin());
    // A copy, because the active layout changes while the editor is open. The state must hold the
    // same layout as the one to return to.
    const UiLayoutProfile atEntry = shell->state().workspace.activeLayout;
    ASSERT_EQ(shell->state().workspace.layoutAtEditorEntry, atEntry);
    EXPECT_NE(find(QStringLiteral("save_windows_layout_global")), nullptr);

    // The rail's editing list: the second entry dragged above the first.
    QWidget* list = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (list = find(QStringLiteral("editable_windows_sidebar_sections"))) != nullptr; }));
    std::vector<QWidget*> cards;
    // The search also returns nested widgets, so names are filtered by prefix. Names that go on
    // with "t" or "s" are left out, which means a section whose id begins with one of these
    // letters is not used for the drag either.
    for (QWidget* card : list->findChildren<QWidget*>()) {
        if (card->objectName().startsWith(QStringLiteral("editable_sidebar_section_")) &&
            !card->objectName().startsWith(QStringLiteral("editable_sidebar_section_t")) &&
            !card->objectName().startsWith(QStringLiteral("editable_sidebar_section_s")))
            cards.push_back(card);
    }
    // findChildren follows the widget tree, not the screen. Sorting by height in the list makes
    // the first two cards the ones the user sees on top.
    std::sort(cards.begin(), cards.end(),
              [list](QWidget* a, QWidget* b) { return a->mapTo(list, QPoint()).y() < b->mapTo(list, QPoint()).y(); });
    ASSERT_GE(cards.size(), 2U);
    const QString first = cards[0]->objectName().mid(int(qstrlen("editable_sidebar_section_")));
    const QString second = cards[1]->objectName().mid(int(qstrlen("editable_sidebar_section_")));
    auto* grip = list->findChild<QWidget*>(QStringLiteral("drag_sidebar_section_") + second);
    ASSERT_NE(grip, nullptr);
    // The drop point lies 2 pixels below the upper edge of the first card, in its middle, so the
    // dragged card lands above it. It is converted into the grip's coordinates, and the drag is
    // given as the distance from the grip's centre.
    const QPoint target = grip->mapFromGlobal(cards[0]->mapToGlobal(QPoint(cards[0]->width() / 2, 2)));
    dragWidget(grip, target - grip->rect().center());
    // An id that is missing from the order gives the position past the end, so the dragged section
    // has to be present to come before the other.
    const auto position = [this](const QString& id) {
        const std::vector<std::string>& order = shell->state().workspace.activeLayout.sectionOrder();
        return std::find(order.begin(), order.end(), id.toStdString()) - order.begin();
    };
    ASSERT_TRUE(runUntil([&] { return position(second) < position(first); })) << second.toStdString();
    ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("windows_layout_editor_bar")) != nullptr; }));
    shots(QStringLiteral("legacy_workspace_layout_editor"));

    // Saved for me: the personal layout is the edited one, read back from
    // the store; the editor closes and its entry is back.
    const UiLayoutProfile edited = shell->state().workspace.activeLayout;
    clickEditor("save_windows_layout_personal");
    ASSERT_TRUE(runUntil([this] { return !shell->state().workspace.layoutEditing; }));
    // The check reads the preference store itself. Looking at the state alone would not show that
    // the layout was written.
    EXPECT_EQ(preferences->readUserViewPreference(kPersonalLayoutKey), uiLayoutProfileText(edited));
    EXPECT_EQ(shell->state().workspace.personalLayout, edited);
    EXPECT_EQ(shell->state().statusMessage(), kLayoutSavedForMeNotice);
    ASSERT_TRUE(runUntil([this] {
        return find(QStringLiteral("windows_layout_editor_bar")) == nullptr &&
               find(QStringLiteral("open_windows_layout_editor")) != nullptr;
    }));
}

// The settings section mounted too, as the application mounts it.
class LegacySettingsPageTest : public LegacyShellPageTest {
protected:
    void registerScreens(SectionScreenRegistry& screens) override {
        // The base version is called first, so the rentals screen stays registered beside the
        // settings.
        LegacyShellPageTest::registerScreens(screens);
        registerSettingsSectionScreens(screens);
    }
    // Opens «Быстрые действия» of the settings section by a click.
    void openQuickActionsSettings() {
        static_cast<void>(openSection(&shell->state(), AppSection::settings));
        QPushButton* entry = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // Assigned inside the condition on purpose: the wait ends with the button found, and
            // the pointer is used right after it.
            return (entry = find<QPushButton>(QStringLiteral("settings_section_quickActions")));
        })) << shell->state().statusMessage();
        QTest::mouseClick(entry, Qt::LeftButton);
        ASSERT_TRUE(
            runUntil([this] { return find(QStringLiteral("settings_section_content_quickActions")) != nullptr; }));
    }
};

TEST_F(LegacySettingsPageTest, ASuperAdministratorPicksASectionAndArrangesItsButtonsInTheEditor) {
    start();
    signIn("super_admin", "");
    ASSERT_NO_FATAL_FAILURE(openQuickActionsSettings());
    EXPECT_EQ(find(QStringLiteral("section_buttons_by_super_admin")), nullptr);
    auto* manage = find<QPushButton>(QStringLiteral("settings_manage_section_buttons"));
    ASSERT_NE(manage, nullptr);
    ASSERT_TRUE(manage->isEnabled());

    // The picker is modal: the rentals section is chosen in it.
    QStringList offered;
    bool picked = false;
    // The timer must be running before the button is clicked, because the click does not return
    // until the picker is closed.
    auto* answer = new QTimer(themed.get());
    answer->setInterval(0);
    // The pointer to the timer is copied, while the results are captured by reference. These
    // locals outlive the picker, as the timer is stopped on the first tick that finds it.
    QObject::connect(answer, &QTimer::timeout, answer, [&, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != QStringLiteral("toolbar_section_picker")) return;
        // Stopped before the choice is made, so later ticks cannot click again.
        answer->stop();
        // The offered sections are kept for the failure message: if the rentals are missing, it
        // shows what the picker had instead.
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->objectName().startsWith(QStringLiteral("toolbar_section_"))) offered << button->objectName();
        const QString key = QString::fromStdString(appSectionKey(AppSection::rental));
        if (auto* rentals = modal->findChild<QPushButton*>(QStringLiteral("toolbar_section_") + key)) {
            picked = true;
            QTest::mouseClick(rentals, Qt::LeftButton);
        }
    });
    answer->start();
    QTest::mouseClick(manage, Qt::LeftButton);
    // Can be checked without a wait, since the picker has been answered by the time the click
    // returns.
    ASSERT_TRUE(picked) << offered.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(runUntil([this] {
        return shell->state().workspace.layoutEditing && find(QStringLiteral("windows_layout_editor_bar")) != nullptr;
    }));
    // The choice does two things: it opens the editor and moves the workspace from the settings to
    // the chosen section, whose buttons are then arranged there.
    EXPECT_EQ(shell->state().workspace.currentSection, AppSection::rental);
    EXPECT_TRUE(shell->state().workspace.layoutAtEditorEntry.has_value());
}

TEST_F(LegacySettingsPageTest, AnAdministratorIsToldTheSuperAdministratorArrangesSectionButtons) {
    start();
    signIn("admin", "");
    ASSERT_NO_FATAL_FAILURE(openQuickActionsSettings());
    // An administrator gets the explanation and no button, the reverse of what the
    // super-administrator sees on the same page.
    EXPECT_NE(find(QStringLiteral("section_buttons_by_super_admin")), nullptr);
    EXPECT_EQ(find(QStringLiteral("settings_manage_section_buttons")), nullptr);
}

TEST_F(LegacyShellPageTest, TheEditorClosesWithoutAQuestionWhenNothingChanged) {
    ASSERT_NO_FATAL_FAILURE(openEditorAsSuperAdmin());
    const UiLayoutProfile before = shell->state().workspace.activeLayout;
    clickEditor("cancel_windows_layout_edit");
    ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("open_windows_layout_editor")) != nullptr; }));
    EXPECT_FALSE(shell->state().workspace.layoutEditing);
    EXPECT_EQ(shell->state().workspace.activeLayout, before);
    // The remembered layout is cleared when the editor closes. A value left here would be taken
    // for an edit still in progress.
    EXPECT_FALSE(shell->state().workspace.layoutAtEditorEntry.has_value());
    EXPECT_EQ(find(QStringLiteral("windows_layout_editor_bar")), nullptr);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LegacyShellPageTest, PublishingForEveryoneWalksTheSettingsControl) {
    // The server names no published head, so the first publication is expected to be revision 1,
    // and that answer closes the editor. An answer of 2 does not fit: the draft is kept and the
    // editor stays open for another try.
    const struct {
        std::int64_t answeredRevision;
        const char* status;
        bool editing;  // the editor stays open after the attempt
    } cases[] = {
        {1, "Подписанная общая компоновка опубликована. Другие пользователи получат версию 1 автоматически.", false},
        {2, kLayoutDraftKeptNotice, true},
    };
    ASSERT_NO_FATAL_FAILURE(openEditorAsSuperAdmin());
    // The credentials are stored after the sign-in and before the first publication, whose
    // requests are sent with them.
    seedDeviceCredentials();
    answerDialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answeredRevision);
        playControl(c.answeredRevision);
        // The first case closes the editor, so the second has to open it again. The click is
        // followed by a wait for the button that publishes.
        if (!shell->state().workspace.layoutEditing) {
            QTest::mouseClick(find(QStringLiteral("open_windows_layout_editor")), Qt::LeftButton);
            ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("save_windows_layout_global")) != nullptr; }));
        }
        // The dialogs and the request mark start anew in each case, so the comparisons below cover
        // one publication.
        dialogs.clear();
        requestsBefore = server.requests().size();
        clickEditor("save_windows_layout_global");
        ASSERT_TRUE(runUntil([&] { return shell->state().statusMessage() == c.status; }))
            << shell->state().statusMessage() << "\n"
            << server.requestLog();
        // Both questions must come, the reason before the confirmation, and each of them once.
        EXPECT_EQ(dialogs, (std::vector<std::string>{"continue_layout_reason", "confirm_layout_action"}));
        const std::string review = std::string("POST ") + kDraftsPath + "/" + kDraftId + "/review";
        const std::string publish = std::string("POST ") + kDraftsPath + "/" + kDraftId + "/publish";
        // The whole list is compared, so a step that is repeated, left out or out of order fails.
        // The control is read first, then the draft is created, reviewed and published.
        EXPECT_EQ(controlPaths(), (std::vector<std::string>{std::string("GET ") + kHeadsPath,
                                                            std::string("POST ") + kDraftsPath, review, publish}));
        for (std::size_t i = requestsBefore; i < server.requests().size(); ++i) {
            const auto& request = server.requests()[i];
            // The review and publish paths are longer than this one, so the check covers the
            // request that creates the draft. It must carry the stored device and the reason the
            // dialog suggested.
            if (request.path != kDraftsPath) continue;
            EXPECT_EQ(request.header("X-Device-Id"), "device-1");
            EXPECT_EQ(request.json()["reason"], kLayoutPublicationReasonPrefill);
        }
        EXPECT_EQ(shell->state().workspace.layoutEditing, c.editing);
        if (!c.editing) {
            // The revision the server answered is kept as the common one, which ties the state to
            // the layout that was published.
            EXPECT_EQ(shell->state().workspace.commonRevision, std::optional<std::int64_t>(1));
            ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("open_windows_layout_editor")) != nullptr; }));
        }
        // Nothing stays busy: the bar's buttons work again.
        if (c.editing) {
            ASSERT_TRUE(runUntil([this] {
                auto* button = find<QPushButton>(QStringLiteral("save_windows_layout_global"));
                return button != nullptr && button->isEnabled();
            }));
        }
    }
}

TEST_F(LegacyShellPageTest, ACustomSectionOfTheLayoutOpensFromTheRail) {
    start();
    signIn("manager");
    AppShellState& state = shell->state();
    // A profile is not changed in place: its parts are copied, extended and made into a new
    // profile. The section goes into the order as well as into the list of custom sections.
    UiLayoutProfileParts parts = state.workspace.activeLayout.parts();
    parts.customSections.push_back(
        CustomSection{"custom_memo",
                      "Памятка",
                      "Мои разделы",
                      {{"content", NurvCustomBlockType::instruction, "", "Проверить тормоза"}}});
    parts.sectionOrder.push_back("custom_memo");
    state.applyChange([&state, &parts] { state.workspace.activeLayout = UiLayoutProfile(parts); });
    // Checked before the rail is searched, so a profile that refused the section is reported here
    // with its text and not as a missing entry.
    ASSERT_TRUE(state.workspace.activeLayout.isCustomSection("custom_memo"))
        << uiLayoutProfileText(state.workspace.activeLayout);
    ASSERT_TRUE(runUntil([this] { return find(QStringLiteral("navigation_label_custom_memo")) != nullptr; }));
    openFromRail("custom_memo", QStringLiteral("custom_layout_view_custom_memo"));
    EXPECT_EQ(state.workspace.openCustomSection, std::optional<std::string>("custom_memo"));

    // A regular section closes it again.
    openFromRail("rental", QStringLiteral("rentals_list_screen"));
    // The custom section is held beside the selected one, so opening a regular section has to
    // clear it as well.
    EXPECT_FALSE(state.workspace.openCustomSection.has_value());
    EXPECT_EQ(find(QStringLiteral("custom_layout_view_custom_memo")), nullptr);

    // A section order outside the editor is not taken.
    const UiLayoutProfile before = state.workspace.activeLayout;
    legacy()->layoutEditing().reorderWorkspaceSections({"custom_memo", "rental"});
    EXPECT_EQ(state.workspace.activeLayout, before);
}

TEST_F(LegacyShellPageTest, TheTitleBarSearchOpensThePaletteAndTheSyncSlotIsShown) {
    start();
    signIn("manager");
    auto* trigger = find<SearchPaletteTrigger>(QStringLiteral("header-command-palette"));
    ASSERT_NE(trigger, nullptr);
    // The trigger is checked for being usable and fully visible before the click, so a dimmed
    // field is told apart from a palette that does not open.
    EXPECT_TRUE(trigger->enabledForPalette());
    EXPECT_DOUBLE_EQ(trigger->shownOpacity(), 1.0);
    EXPECT_NE(find(QStringLiteral("header-sync")), nullptr);
    QTest::mouseClick(trigger, Qt::LeftButton);
    QWidget* palette = nullptr;
    // The palette is searched from the top window because find() covers the page alone.
    ASSERT_TRUE(runUntil([&] {
        return (palette = themed->window()->findChild<QWidget*>(QStringLiteral("global-search-palette"))) != nullptr &&
               palette->isVisible();
    }));
    shots(QStringLiteral("legacy_workspace_search"));
}

// Ctrl+K on the legacy backend opens the palette under the title bar's search
// field, as a click on it does.
TEST_F(LegacyShellPageTest, CtrlKOpensThePaletteUnderTheTitleBarsSearchField) {
    start();
    signIn("manager");
    ASSERT_NE(find<SearchPaletteTrigger>(QStringLiteral("header-command-palette")), nullptr);
    // Without the focus no input field can take the key for itself. It is then sent to the shell,
    // as a press with the focus nowhere would be.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QTest::keyClick(shell, Qt::Key_K, Qt::ControlModifier);
    QWidget* palette = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return (palette = themed->window()->findChild<QWidget*>(QStringLiteral("global-search-palette"))) != nullptr &&
               palette->isVisible();
    }));
}

// Ctrl+K and the backquote key each open the palette on the mounted page:
// right after the sign-in, with the keyboard where the sign-in left it, and
// after the page has been rebuilt under a keyboard that was on the page.
TEST_F(LegacyShellPageTest, CtrlKAndTheBackquoteOpenThePaletteOnTheMountedPage) {
    // A closed palette may wait for its deletion: any one on screen.
    const auto paletteShown = [this] {
        for (QWidget* palette : themed->window()->findChildren<QWidget*>(QStringLiteral("global-search-palette")))
            if (palette->isVisible()) return true;
        return false;
    };
    // Describes the widget that has the keyboard, for the failure message alone: whether a
    // shortcut works can depend on where the focus is.
    const auto focusText = [] {
        const QWidget* focused = QApplication::focusWidget();
        return focused == nullptr
                   ? std::string("none")
                   : std::string(focused->metaObject()->className()) + " " + focused->objectName().toStdString();
    };
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_K, Qt::ControlModifier},
                                                              {Qt::Key_QuoteLeft, Qt::NoModifier}};
    start();
    signIn("manager");
    // Numbers the status texts, "Проверка 1" and then "Проверка 2", so that each change differs
    // from the text before it and has something to redraw.
    int rebuilds = 0;
    for (const bool rebuilt : {false, true}) {
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(std::string(key == Qt::Key_K ? "Ctrl+K" : "backquote") + (rebuilt ? ", rebuilt" : ""));
            if (rebuilt) {
                // The keyboard on the page, then a change that rebuilds it.
                QWidget* before = shown();
                ASSERT_NE(before, nullptr);
                // The page about to be replaced holds the focus, so its removal takes the keyboard
                // away from it. The shortcuts must work in that state too.
                before->setFocus(Qt::MouseFocusReason);
                AppShellState& state = shell->state();
                state.applyChange([&] { state.apiStatusText = "Проверка " + std::to_string(++rebuilds); });
                ASSERT_TRUE(runUntil([&] { return shown() != nullptr && shown() != before; }));
            }
            ASSERT_NE(find<SearchPaletteTrigger>(QStringLiteral("header-command-palette")), nullptr);
            // Noted before the key is pressed, since an opened palette may move the focus.
            const std::string focus = focusText();
            // Keys go to the widget with the focus, as they would from a keyboard, and to the top
            // window when there is none.
            QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : themed->window();
            QTest::keyClick(target, key, modifiers);
            ASSERT_TRUE(runUntil(paletteShown)) << "focus: " << focus;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // The palette must be gone before the next key is tried, or the old one would satisfy
            // the next wait.
            ASSERT_TRUE(runUntil([&] { return !paletteShown(); }));
        }
    }
}

// The title bar's tasks and journal buttons open the dialogs the quick actions
// menu opens.
TEST_F(LegacyShellPageTest, TheTitleBarOpensTheTasksAndTheJournalDialogs) {
    start();
    signIn("manager");
    // The dialogs are windows of their own and not children of the page, so they are sought among
    // the top-level widgets. A closed dialog may still exist, hence the check that it is visible.
    const auto shownDialog = [](const QString& name) -> QDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QDialog*>(widget);
        return nullptr;
    };
    for (const auto& [button, dialog] : {std::pair{"title-bar-tasks", "tasks_dialog_window"},
                                         std::pair{"title-bar-journal", "operations_journal_dialog"}}) {
        auto* press = find<QAbstractButton>(QString::fromLatin1(button));
        ASSERT_NE(press, nullptr) << button;
        ASSERT_TRUE(press->isEnabled()) << button;
        // The click returns while the dialog is open, so it can be found and closed from here
        // without a timer.
        QTest::mouseClick(press, Qt::LeftButton);
        QDialog* shown = nullptr;
        ASSERT_TRUE(runUntil([&] { return (shown = shownDialog(QString::fromLatin1(dialog))) != nullptr; })) << dialog;
        shown->reject();
        // The first dialog has to be off the screen before the next button is pressed, so that
        // each button is checked with nothing left open.
        ASSERT_TRUE(runUntil([&] { return shownDialog(QString::fromLatin1(dialog)) == nullptr; })) << dialog;
        // The dialog's waiter hears that it closed on the next turn.
        spinPending();
    }
}

}  // namespace
}  // namespace nurv::testing
