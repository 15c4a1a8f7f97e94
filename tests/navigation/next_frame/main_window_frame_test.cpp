/*
 * Tests the shell's main window frame: the sidebar of groups, the top bar, the screen tabs and the
 * screen itself. A fixture holds one model whose callbacks append to a list of calls; a test
 * changes the model, hands it to the frame with setModel and compares widgets, geometry or that
 * list. Many tests are about what a new model may rebuild: kept parts must stay the same widgets,
 * stay visible and call the newest callbacks. A fake clock times the status notice. Selection
 * follows the model, so a click alone does not move it.
 */
#include "navigation/next_frame/main_window_frame.h"

#include "../../ui/ui_screenshots.h"
#include "navigation/next_frame/navigation_groups.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/next_frame/shell_status_notice.h"
#include "navigation/next_frame/sync_buttons.h"
#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"
#include "ui/status/status_chips.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace nurv {
namespace {

using Keys = std::vector<std::string>;

// The model's callbacks capture this fixture by address. It must therefore outlive the frames made
// from it and must not be copied or moved; tests declare it before their frames, which are then
// destroyed first.
struct MainWindowFrameFrameFixture {
    testing::FakeClock clock;
    // Each callback adds one entry made of its name and argument, so a single comparison checks
    // what was called, with what and in which order.
    std::vector<std::string> calls;
    MainWindowTopBar model;

    MainWindowFrameFrameFixture() {
        // The predicate admits every section, which gives the full default list. Tests address its
        // groups by index: 0 is rental, 1 cash, 2 clients, 3 workshop and 7 admin.
        model.groups = defaultNavigationGroups([](const std::string&) { return true; }, {}, {});
        model.selectedGroupId = "grp_workshop";
        model.pointCaption = "Прокат у реки";
        model.userCaption = "Иван Петров";
        model.connection = Nurv3ShellConnection::online;
        // Two changes waiting and none rejected: this state shows no attention chip.
        model.queueCounters = SendQueueCounters{2, 0};
        model.selectGroup = [this](const NavGroupEntry& g) { calls.push_back("select:" + g.groupId); };
        model.toggleTheme = [this] { calls.push_back("theme"); };
        model.signOut = [this](bool force) { calls.push_back(force ? "signout:forced" : "signout"); };
        model.protectedShellTask = [this] { calls.push_back("password"); };
        model.runManualSync = [this] { calls.push_back("sync"); };
        model.moveGroup = [this](const std::string& id, int step) {
            calls.push_back("move:" + id + std::to_string(step));
        };
        model.setGroupHidden = [this](const std::string& id, bool h) { calls.push_back((h ? "hide:" : "show:") + id); };
        model.neverHiddenGroupIds = nonHideableNavigationGroups();
        // The screen's pointer stays null here; shown() fills it in for each frame.
        model.content = {nullptr, model.groups[3], "services",
                         [this](const std::string& key) { calls.push_back("screen:" + key); }};
        model.pointMenuEntries = {{"all", "Все точки", false}, {"1", "Прокат у реки", true}, {"2", "Парк", false}};
        model.choosePoint = [this](const std::string& v) { calls.push_back("point:" + v); };
        ShellShiftState shift;
        shift.open = true;
        // One colleague with a start time and one without, so both forms are present in the menu's
        // data.
        shift.team = {{"Иван Петров", "09:05", true, false}, {"Ян", std::nullopt, false, true}};
        shift.toggle = [this] { calls.push_back("toggle"); };
        shift.actions = {{"add", "Добавить коллегу", [this] { calls.push_back("add"); }},
                         {"leave", "Уйти со смены", {}}};
        model.shift = shift;
    }
    // Returns a widget without a parent. The frame it is given to takes it over and deletes it
    // once another screen replaces it, so each frame needs a box of its own.
    static QWidget* contentBox() {
        auto* box = new QLabel(QStringLiteral("Содержимое раздела"));
        box->setObjectName(QStringLiteral("section-content"));
        box->setAlignment(Qt::AlignCenter);
        testing::fillWithPageBackground(*box);
        box->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().text.name()));
        return box;
    }
    std::unique_ptr<MainWindowFrame> shown(int width, int height = 760) {
        // A new box for each call: a widget can have one parent only, and reusing the box would
        // pull it out of an earlier frame. Without a group the content stays null. Afterwards the
        // model points at the newest frame's box.
        if (model.content.group) model.content.content = contentBox();
        auto frame = std::make_unique<MainWindowFrame>(model, clock);
        frame->resize(width, height);
        frame->show();
        // Lets the first layout and show events happen, so sizes and visibility can be read right
        // after the call.
        QApplication::processEvents();
        return frame;
    }
};

// Finds a descendant by object name and type and returns null when there is none. Several tests
// rely on that null to show that a part was not built.
template <typename T = QWidget>
T* mainWindowFrameChild(QWidget& root, const char* name) {
    return root.findChild<T*>(QString::fromUtf8(name));
}

TEST(MainWindowFrame, TitleTabsAndNavigation) {
    MainWindowFrameFrameFixture f;
    auto frame = f.shown(1600);
    EXPECT_EQ(mainWindowFrameChild<QLabel>(*frame, "nurv3-title")->text(), QStringLiteral("Мастерская"));
    ASSERT_NE(mainWindowFrameChild(*frame, "section-content"), nullptr);
    auto* services = mainWindowFrameChild<QPushButton>(*frame, "nurv3-screen-services");
    auto* repair = mainWindowFrameChild<QPushButton>(*frame, "nurv3-screen-repair");
    ASSERT_TRUE(services && repair);
    EXPECT_TRUE(services->isChecked());
    QTest::mouseClick(services, Qt::LeftButton);  // the current tab does nothing
    QTest::mouseClick(repair, Qt::LeftButton);
    QTest::mouseClick(mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_cash"), Qt::LeftButton);
    // The click on the cash group was reported, but the model still selects the workshop, so the
    // marking stays there.
    EXPECT_TRUE(mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_workshop")->isChecked());
    EXPECT_FALSE(mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_cash")->isChecked());
    QTest::mouseClick(mainWindowFrameChild<QToolButton>(*frame, "nurv3-theme-toggle"), Qt::LeftButton);
    // The click on the current tab left no entry: only the other tab, the group and the theme
    // button did.
    EXPECT_EQ(f.calls, (Keys{"screen:repair", "select:grp_cash", "theme"}));
    EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-brand-subtitle"), nullptr);  // not the demo edition
    // The tooltip names the theme a click would switch to, so it offers the dark one while the
    // light one is on.
    EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-theme-toggle")->toolTip(), QStringLiteral("Тёмная тема"));

    // One screen: no tab bar.
    f.model.selectedGroupId = "grp_cash";
    // The old screen belongs to the frame and goes away with this change, hence a new box for the
    // new group.
    f.model.content = {MainWindowFrameFrameFixture::contentBox(), f.model.groups[1], "cash", {}};
    f.model.demoEdition = true;
    frame->setModel(f.model);
    QApplication::processEvents();
    EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-screen-tabs"), nullptr);
    EXPECT_NE(mainWindowFrameChild(*frame, "section-content"), nullptr);
    EXPECT_NE(mainWindowFrameChild(*frame, "nurv3-brand-subtitle"), nullptr);
}

TEST(MainWindowFrame, NoEntriesLeaveAnEmptyArea) {
    MainWindowFrameFrameFixture f;
    f.model.groups.clear();
    f.model.selectedGroupId.reset();
    // No group and no screen: shown() adds a box only when there is a group, so this content
    // really is empty.
    f.model.content = {nullptr, std::nullopt, "home", {}};
    auto frame = f.shown(1200);
    EXPECT_EQ(mainWindowFrameChild<QLabel>(*frame, "nurv3-title")->text(), QString::fromUtf8(kNoEntryTitle));
    EXPECT_EQ(mainWindowFrameChild(*frame, "section-content"), nullptr);
    EXPECT_TRUE(frame->findChildren<QPushButton*>(QRegularExpression("^nurv3-nav-")).isEmpty());
}

TEST(MainWindowFrame, TopBarFollowsTheWidth) {
    struct Case {
        double bar, region, title;
        int search;
        bool wide, veryWide, fullChip;
    };
    // The search field widens from 260 to 360 at a bar width of 1400, and the widest form starts
    // at 1500. With a title of 200, the 1400 bar shows the full connection chip in a region of 636
    // and drops it at 635.
    const Case cases[] = {
        {1399, 900, 200, 260, false, false, true}, {1400, 900, 200, 360, true, false, true},
        {1500, 900, 200, 360, true, true, true},   {1400, 636, 200, 360, true, false, true},
        {1400, 635, 200, 360, true, false, false}, {900, 300, 200, 260, false, false, false},
    };
    for (const Case& c : cases) {
        const TopBarLayout layout = topBarLayoutFor(c.bar, c.region, c.title);
        EXPECT_EQ(layout.searchWidth, c.search) << c.bar;
        EXPECT_EQ(layout.wide, c.wide) << c.bar;
        EXPECT_EQ(layout.veryWide, c.veryWide) << c.bar;
        EXPECT_EQ(layout.fullConnectionChip, c.fullChip) << c.bar << " " << c.region;
    }
    // The point's name needs 60 beyond the title: 200 + 60 = 260 is just enough and 259 is not.
    EXPECT_TRUE(titleRowShowsPoint(260, 200));
    EXPECT_FALSE(titleRowShowsPoint(259, 200));

    MainWindowFrameFrameFixture f;
    // The top bar starts to the right of the sidebar, so the sidebar's width is added to get a bar
    // of 1500.
    auto wide = f.shown(kShellSidebarWidth + 1500);
    EXPECT_EQ(wide->searchField()->width(), 360);
    EXPECT_FALSE(mainWindowFrameChild<ShellAccountMenu>(*wide, "nurv3-account")->compact());
    EXPECT_NE(mainWindowFrameChild(*wide, "nurv3-shift-state-text"), nullptr);
    EXPECT_GT(mainWindowFrameChild(*wide, "nurv3-connection")->width(), 32);
    EXPECT_TRUE(mainWindowFrameChild(*wide, "nurv3-point-name-box")->isVisible());

    // A bar of 650 is far below the limits tested above, so each part must show its short form.
    auto narrow = f.shown(kShellSidebarWidth + 650);
    EXPECT_EQ(narrow->searchField()->width(), 260);
    EXPECT_TRUE(mainWindowFrameChild<ShellAccountMenu>(*narrow, "nurv3-account")->compact());
    EXPECT_EQ(mainWindowFrameChild(*narrow, "nurv3-connection")->width(), 32);  // the dot alone
    EXPECT_FALSE(mainWindowFrameChild(*narrow, "nurv3-point-name-box")->isVisible());
}

TEST(MainWindowFrame, AttentionChipOnlyWithDeadLetters) {
    MainWindowFrameFrameFixture f;
    auto clean = f.shown(1200);
    // The first frame has two waiting changes, so their number alone does not bring up the chip.
    EXPECT_EQ(mainWindowFrameChild(*clean, "nurv3-attention"), nullptr);
    f.model.queueCounters = SendQueueCounters{0, 1};
    auto narrow = f.shown(1200);
    EXPECT_EQ(mainWindowFrameChild<QLabel>(*narrow, "nurv3-attention-text")->text(), QStringLiteral("1"));
    // From a bar of 1400 on there is room for the words; the narrower frame above shows the bare
    // number.
    auto wide = f.shown(kShellSidebarWidth + 1400);
    EXPECT_EQ(mainWindowFrameChild<QLabel>(*wide, "nurv3-attention-text")->text(),
              QStringLiteral("Требует внимания: 1"));
}

// The chip that says a new sign-in is needed leads to it; other states of
// the chip do nothing when clicked.
TEST(MainWindowFrame, TheSignInRequiredChipLeadsToTheSignIn) {
    // The sign-in state records a plain signout, not signout:forced: the chip asks for the
    // ordinary sign-out. The other two states must record nothing.
    for (const auto& [connection, expected] : std::vector<std::pair<Nurv3ShellConnection, std::vector<std::string>>>{
             {Nurv3ShellConnection::signInRequired, {"signout"}},
             {Nurv3ShellConnection::offline, {}},
             {Nurv3ShellConnection::online, {}}}) {
        MainWindowFrameFrameFixture f;
        f.model.connection = connection;
        auto frame = f.shown(1200);
        QWidget* chip = mainWindowFrameChild(*frame, "nurv3-connection");
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->rect().center());
        EXPECT_EQ(f.calls, expected) << static_cast<int>(connection);
    }
}

// Online over a stopped queue, or one whose first event holds the rest,
// the chip leads to the operations journal, which names that event.
TEST(MainWindowFrame, AStoppedOrHeldQueueChipLeadsToTheJournal) {
    // The last two cases are the counterexamples: online with changes merely waiting, and offline
    // with a rejected change, where the missing connection counts first and the chip leads
    // nowhere.
    struct Case {
        Nurv3ShellConnection connection;
        SendQueueCounters counters;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         std::vector<Case>{{Nurv3ShellConnection::online, SendQueueCounters{0, 1}, {"journal"}},
                           {Nurv3ShellConnection::online, SendQueueCounters{2, 0, 0, 0, true}, {"journal"}},
                           {Nurv3ShellConnection::online, SendQueueCounters{2, 0}, {}},
                           {Nurv3ShellConnection::offline, SendQueueCounters{0, 1}, {}}}) {
        MainWindowFrameFrameFixture f;
        f.model.connection = c.connection;
        f.model.queueCounters = c.counters;
        // The fixture's model has no journal callback, so the test adds one. It refers to this
        // round's fixture, which lives as long as the frame below.
        f.model.openJournal = [&f] { f.calls.push_back("journal"); };
        auto frame = f.shown(1400);
        QWidget* chip = mainWindowFrameChild(*frame, "nurv3-connection");
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->rect().center());
        EXPECT_EQ(f.calls, c.expected) << c.counters.unsentChanges << " " << c.counters.rejectedChanges;
    }
}

TEST(MainWindowFrame, EditRows) {
    MainWindowFrameFrameFixture f;
    f.model.navigationEditMode = true;
    // The group is copied before it is erased from the list. The other way round, index 2 would
    // already mean the next group.
    f.model.hiddenGroups = {f.model.groups[2]};
    f.model.groups.erase(f.model.groups.begin() + 2);
    auto frame = f.shown(1400);
    QWidget* first = mainWindowFrameChild(*frame, "nurv3-nav-edit-grp_rental");
    QWidget* admin = mainWindowFrameChild(*frame, "nurv3-nav-edit-grp_admin");
    ASSERT_TRUE(first && admin);
    // The first row cannot move up, and the last one, admin, cannot move down.
    EXPECT_FALSE(first->findChild<QToolButton*>("up")->isEnabled());
    EXPECT_TRUE(first->findChild<QToolButton*>("down")->isEnabled());
    EXPECT_FALSE(admin->findChild<QToolButton*>("down")->isEnabled());
    auto* adminHide = admin->findChild<QToolButton*>("hide");
    // Admin is among the ids that may not be hidden. Its button stays in the row but is disabled,
    // and the tooltip gives the reason.
    EXPECT_FALSE(adminHide->isEnabled());
    EXPECT_EQ(adminHide->toolTip(), QStringLiteral("Этот раздел нельзя скрыть"));
    EXPECT_EQ(first->findChild<QToolButton*>("hide")->toolTip(), QStringLiteral("Скрыть из меню"));
    ASSERT_NE(mainWindowFrameChild(*frame, "nurv3-nav-hidden-caption"), nullptr);
    QWidget* hidden = mainWindowFrameChild(*frame, "nurv3-nav-hidden-grp_clients");
    ASSERT_NE(hidden, nullptr);
    QTest::mouseClick(first->findChild<QToolButton*>("down"), Qt::LeftButton);
    QTest::mouseClick(first->findChild<QToolButton*>("hide"), Qt::LeftButton);
    QTest::mouseClick(admin->findChild<QToolButton*>("up"), Qt::LeftButton);
    QTest::mouseClick(hidden->findChild<QToolButton*>("restore"), Qt::LeftButton);
    QTest::mouseClick(hidden->findChild<QPushButton*>("title"), Qt::LeftButton);  // not clickable
    QTest::mouseClick(admin->findChild<QPushButton*>("title"), Qt::LeftButton);
    // A move is written as the id followed by the step: 1 is down and -1 is up. The hidden row's
    // title left no entry, while the admin title still selects its group in edit mode.
    EXPECT_EQ(f.calls, (Keys{"move:grp_rental1", "hide:grp_rental", "move:grp_admin-1", "show:grp_clients",
                             "select:grp_admin"}));
}

TEST(MainWindowFrame, SyncButtonFollowsTheRun) {
    MainWindowFrameFrameFixture f;
    auto frame = f.shown(1400);
    auto* sync = mainWindowFrameChild<ShellSyncButton>(*frame, "nurv3-sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->toolTip(), QStringLiteral("Синхронизировать (F5)"));
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(f.calls, (Keys{"sync"}));
    f.model.syncRunning = true;
    frame->setModel(f.model);
    // A sync state builds the top bar again, so the earlier pointer may be stale and the button is
    // looked up anew.
    sync = mainWindowFrameChild<ShellSyncButton>(*frame, "nurv3-sync");
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->toolTip(), QStringLiteral("Синхронизация…"));
    EXPECT_TRUE(sync->rotation().turning());
    // Stopping has to reset the angle too; otherwise the icon would come to rest tilted.
    sync->setState(false, [] {});
    EXPECT_FALSE(sync->rotation().turning());
    EXPECT_EQ(sync->rotation().angle(), 0.0);
    // Neither a sync callback nor a running sync: no button.
    f.model.syncRunning = false;
    // Both inputs have to be cleared: while a sync is running the button is there to show it.
    f.model.runManualSync = {};
    frame->setModel(f.model);
    EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-sync"), nullptr);
}

// The account button's face is as wide as what it shows after every change
// that rebuilds it on a shown frame: the sign-in's shift, a shift that
// opens, another user, the width switching the shift's text off and on.
TEST(MainWindowFrame, TheAccountButtonIsAsWideAsItsFaceAfterEveryChange) {
    MainWindowFrameFrameFixture f;
    // Keeps the fixture's shift for later, since the frame first starts without one, as before a
    // sign-in.
    const std::optional<ShellShiftState> shift = f.model.shift;
    f.model.shift.reset();
    f.model.userCaption = "Гость";
    auto frame = f.shown(kShellSidebarWidth + 1500);
    auto* account = mainWindowFrameChild<ShellAccountMenu>(*frame, "nurv3-account");
    ASSERT_NE(account, nullptr);
    // Checks that nothing in the button is cut off. An ASSERT inside this lambda leaves only the
    // lambda, so the test carries on with its next change.
    const auto expectWhole = [&](const char* after) {
        QApplication::processEvents();
        ASSERT_NE(account->layout(), nullptr) << after;
        // The layout's minimum is the room its contents need. A button that kept its old width
        // after being refilled would fall below it.
        EXPECT_GE(account->width(), account->layout()->minimumSize().width()) << after;
        // Each direct child must be shown and lie fully inside the button; the message gives its
        // position and width for a failing one.
        for (QWidget* child : account->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(child->isVisible()) << after << ": " << child->metaObject()->className();
            EXPECT_TRUE(account->rect().contains(child->geometry()))
                << after << ": " << child->metaObject()->className() << " at " << child->geometry().x() << "+"
                << child->geometry().width() << " in " << account->width();
        }
    };
    expectWhole("the first paint");
    // Three inputs change at once, as on a sign-in: the shift appears, still closed, together with
    // the user's name.
    f.model.shift = shift;
    f.model.shift->open = false;
    f.model.userCaption = "Иван Петров";
    frame->setModel(f.model);
    expectWhole("the sign-in");
    EXPECT_NE(mainWindowFrameChild(*frame, "nurv3-shift-state-text"), nullptr);
    f.model.shift->open = true;
    frame->setModel(f.model);
    expectWhole("the shift opened");
    // No new model here: the resize alone has to switch the button to its short form and, further
    // down, back again.
    frame->resize(kShellSidebarWidth + 900, 760);
    expectWhole("the narrow width");
    EXPECT_TRUE(account->compact());
    frame->resize(kShellSidebarWidth + 1500, 760);
    expectWhole("the wide width again");
    EXPECT_FALSE(account->compact());
}

// The account menu stays open while the frame rebuilds around it (a notice,
// a sync state, the queue's counters), and its choice acts on the frame's
// newest inputs.
TEST(MainWindowFrame, TheOpenAccountMenuLivesThroughARebuild) {
    MainWindowFrameFrameFixture f;
    auto frame = f.shown(1400);
    auto* account = mainWindowFrameChild<ShellAccountMenu>(*frame, "nurv3-account");
    ASSERT_NE(account, nullptr);
    account->openMenu();
    QApplication::processEvents();
    // The pointer turns null if the popup is deleted, so a rebuild that destroys the menu is told
    // apart from one that hides it.
    const QPointer<QWidget> popup = account->popup();
    ASSERT_FALSE(popup.isNull());
    ASSERT_TRUE(popup->isVisible());
    // Three rebuilds, each with a new notice and new counters. The running flag goes off, on, off,
    // so the sync button changes its state both ways around the open menu.
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        f.model.statusMessage = "Синхронизация " + std::to_string(rebuild);
        ++f.model.statusChangeCount;
        f.model.queueCounters = SendQueueCounters{rebuild, 0};
        f.model.syncRunning = rebuild % 2 == 1;
        frame->setModel(f.model);
        QApplication::processEvents();
    }
    // The top bar was rebuilt, yet the account button is the same widget: the open menu hangs on
    // it.
    EXPECT_EQ(mainWindowFrameChild<ShellAccountMenu>(*frame, "nurv3-account"), account);
    ASSERT_FALSE(popup.isNull()) << "the open menu was closed by a rebuild";
    EXPECT_TRUE(popup->isVisible());
    // Its rows still take the click: the sign-out acts.
    QAbstractButton* signOut = nullptr;
    // Rows are recognised by the value they carry rather than by their text or position.
    for (QAbstractButton* row : popup->findChildren<QAbstractButton*>())
        if (row->property("menuValue").toString() == QLatin1String("logout")) signOut = row;
    ASSERT_NE(signOut, nullptr);
    // A widget with this attribute gets no clicks from a real mouse, which the click sent straight
    // to it below would not reveal.
    EXPECT_FALSE(signOut->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(signOut, Qt::LeftButton);
    QApplication::processEvents();
    // One entry only: the rebuilds did not leave several handlers attached to the row.
    EXPECT_EQ(f.calls, (Keys{"signout"}));
}

TEST(MainWindowFrame, StatusNoticeShowsANewCounterFor4Seconds) {
    MainWindowFrameFrameFixture f;
    f.model.statusMessage = "Запуск";
    // The count matters, not the text: the notice appears when the number differs from the one the
    // frame already had.
    f.model.statusChangeCount = 3;
    auto frame = f.shown(1400);
    TopBarStatusMessage* notice = frame->statusNotice();
    EXPECT_FALSE(notice->showing());  // the first value is what was there before
    f.model.statusMessage = "Смена открыта";
    f.model.statusChangeCount = 4;
    frame->setModel(f.model);
    EXPECT_TRUE(notice->showing());
    EXPECT_EQ(notice->text(), QStringLiteral("Смена открыта"));
    EXPECT_LE(notice->width(), kStatusNoticeMaxWidth);
    frame->setModel(f.model);  // the same counter again
    // The rebuild moved the notice into the new frame and it is still seen.
    EXPECT_TRUE(notice->isVisible());
    // The four seconds run from the change to 4. Passing the same model again did not start them
    // anew, or the notice would still be showing after 3999 + 1 ms.
    f.clock.advance(std::chrono::milliseconds(3999));
    EXPECT_TRUE(notice->showing());
    EXPECT_TRUE(notice->isVisible());
    f.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(notice->showing());
    f.model.statusChangeCount = 5;  // the same text again with a new counter
    frame->setModel(f.model);
    EXPECT_TRUE(notice->showing());
}

TEST(MainWindowFrame, TheStatusNoticeLeavesTheScreenTabsUncovered) {
    struct Case {
        std::size_t group;
        const char* groupId;
        const char* section;
        int width;
    };
    // One group in a narrow frame and another in a wide one, so the notice is tested against
    // different sets of tabs and amounts of room.
    for (const Case& c : {Case{0, "grp_rental", "rental", 900}, Case{7, "grp_admin", "points", 1400}}) {
        SCOPED_TRACE(c.groupId);
        MainWindowFrameFrameFixture f;
        // Guards the index: should the default order change, the test fails here and not with a
        // puzzling tab name.
        ASSERT_EQ(f.model.groups[c.group].groupId, c.groupId);
        f.model.selectedGroupId = c.groupId;
        f.model.content = {nullptr, f.model.groups[c.group], c.section, {}};
        f.model.statusMessage = "Полный экран на этом компьютере пока недоступен";
        f.model.statusChangeCount = 1;
        // The frame is built with count 1, which it takes as already seen; the step to 2 below
        // brings up the notice.
        auto frame = f.shown(c.width);
        f.model.statusChangeCount = 2;
        frame->setModel(f.model);
        QApplication::processEvents();
        TopBarStatusMessage* notice = frame->statusNotice();
        ASSERT_TRUE(notice->showing());
        // Notice and tabs have different parents, so both boxes are mapped to the frame's
        // coordinates before they are compared.
        const QRect noticeBox(notice->mapTo(frame.get(), QPoint(0, 0)), notice->size());
        for (const std::string& key : f.model.groups[c.group].sectionKeys) {
            auto* tab = frame->findChild<QPushButton*>(QString::fromStdString("nurv3-screen-" + key));
            ASSERT_NE(tab, nullptr) << key;
            const QRect tabBox(tab->mapTo(frame.get(), QPoint(0, 0)), tab->size());
            EXPECT_FALSE(tabBox.intersects(noticeBox)) << key;
        }
    }
}

// A rebuild (a status notice, a sync state) lays the new frame out before
// it returns: an input event already on its way, delivered on the next
// turn, reaches the widget drawn under it, whether or not the keyboard was
// in the kept screen.
TEST(MainWindowFrame, ARebuildLeavesTheKeptScreenWhereItIsDrawn) {
    // Both rounds are needed because moving a widget that holds the focus can behave differently
    // from moving one that does not.
    for (const bool focusInside : {true, false}) {
        SCOPED_TRACE(focusInside ? "the keyboard in the kept screen" : "the keyboard elsewhere");
        MainWindowFrameFrameFixture f;
        auto* screen = new QWidget;
        auto* field = new QLineEdit(screen);
        field->setObjectName(QStringLiteral("kept-field"));
        field->setGeometry(40, 30, 260, 40);
        f.model.content.content = screen;
        // Built directly and not through shown(), which would put its own box in place of this
        // screen.
        auto frame = std::make_unique<MainWindowFrame>(f.model, f.clock);
        frame->resize(1280, 720);
        frame->show();
        QApplication::processEvents();
        // A separate window that takes the keyboard in the second round; it has to live until the
        // checks are done.
        QLineEdit other;
        if (focusInside) {
            frame->activateWindow();
            field->setFocus();
        } else {
            other.show();
            other.setFocus();
        }
        QApplication::processEvents();
        // Makes sure the focus is where the round says it is; otherwise both rounds would test the
        // same situation.
        ASSERT_EQ(QApplication::focusWidget() == field, focusInside);
        const QPoint fieldCentre = field->mapTo(frame.get(), field->rect().center());
        // The point must lie beyond the sidebar, or the lookup below could hit something other
        // than the screen.
        ASSERT_GE(fieldCentre.x(), kShellSidebarWidth);

        f.model.statusMessage = "Суперадмин подключён — управление активно";
        f.model.statusChangeCount = 1;
        frame->setModel(f.model);
        // No event loop turn between setModel and this check: the layout has to be finished when
        // the call returns, because a click already queued would be delivered next.
        EXPECT_EQ(frame->childAt(fieldCentre), field);
        EXPECT_EQ(field->mapTo(frame.get(), field->rect().center()), fieldCentre);
        QApplication::processEvents();
        // Checked again after the events have run, so a late layout pass cannot move the field
        // either.
        EXPECT_EQ(frame->childAt(fieldCentre), field);
    }
}

// The parts of a shown frame and the paint and hide events they get.
struct FrameParts : QObject {
    // Create it once the frame has settled: the filters see events from this moment on, and first
    // paints would otherwise count as redraws.
    explicit FrameParts(MainWindowFrame& frame) {
        for (const char* name : {"nurv3-sidebar", "nurv3-top-bar", "nurv3-screen-tabs", "section-content"}) {
            auto* part = frame.findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_NE(part, nullptr) << name;
            parts.emplace_back(name, part);
            if (part != nullptr) part->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Hide)
            touched.insert(watched->objectName().toStdString());
        // Events are only noted, never held back, so the watched parts go on painting as usual.
        return false;
    }
    // The names of the parts built anew since.
    std::set<std::string> rebuilt(MainWindowFrame& frame) const {
        std::set<std::string> names;
        // A part counts as rebuilt when its widget was deleted, when the name now leads to another
        // widget, or when the name is no longer found. A tab bar that disappears is therefore
        // listed too.
        for (const auto& [name, part] : parts)
            if (part.isNull() || frame.findChild<QWidget*>(QString::fromLatin1(name)) != part.data())
                names.insert(name);
        return names;
    }
    // Guarded pointers, so a deleted part reads as null instead of dangling.
    std::vector<std::pair<const char*, QPointer<QWidget>>> parts;
    std::set<std::string> touched;  // painted or hidden
};

// A notice redraws the notice alone: the sidebar, the top bar, the tabs
// and the screen stay as they are drawn, neither painted again nor hidden.
TEST(MainWindowFrame, ANoticeRedrawsTheNoticeAlone) {
    MainWindowFrameFrameFixture f;
    auto frame = f.shown(1280);
    // The first paints done, the parts are watched.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    const FrameParts parts(*frame);
    f.model.statusMessage = "Изменения сохранены локально";
    f.model.statusChangeCount = 1;
    frame->setModel(f.model);
    // Several turns, so that repaints queued by the new model reach the filters before the result
    // is read.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    // Checked apart from the painting: a part replaced by an identical one is reported here even
    // if the old widget was never repainted.
    EXPECT_EQ(parts.rebuilt(*frame), std::set<std::string>{});
    // The screen lies under the notice; the bars and the tabs lie beside it.
    std::set<std::string> touched = parts.touched;
    touched.erase("section-content");
    EXPECT_EQ(touched, std::set<std::string>{});
    EXPECT_TRUE(f.model.content.content->isVisible());
    EXPECT_TRUE(frame->statusNotice()->isVisible());
    EXPECT_EQ(frame->statusNotice()->text(), QStringLiteral("Изменения сохранены локально"));
}

// What a change builds again: only the parts that draw it.
TEST(MainWindowFrame, AChangeBuildsAgainOnlyThePartsThatDrawIt) {
    // One change to the model and the names of the parts it may replace. The comparison is exact,
    // so a part rebuilt needlessly fails as much as one left stale.
    struct Case {
        const char* change;
        std::function<void(MainWindowTopBar&)> apply;
        std::set<std::string> rebuilt;
    };
    const std::set<std::string> topBar{"nurv3-top-bar"};
    const std::vector<Case> cases{
        {"a sync state", [](MainWindowTopBar& m) { m.syncRunning = true; }, topBar},
        {"the queue's counters",
         [](MainWindowTopBar& m) {
             m.queueCounters = SendQueueCounters{5, 1};
         },
         topBar},
        {"the point", [](MainWindowTopBar& m) { m.pointCaption = "Парк"; }, topBar},
        {"the quick actions", [](MainWindowTopBar& m) { m.quickActionsShown = "2 on"; }, topBar},
        {"the connection", [](MainWindowTopBar& m) { m.connection = Nurv3ShellConnection::offline; }, topBar},
        {"the navigation's edit rows", [](MainWindowTopBar& m) { m.navigationEditMode = true; }, {"nurv3-sidebar"}},
        {"another screen of the group",
         [](MainWindowTopBar& m) { m.content.sectionKey = m.content.group->sectionKeys[0]; },
         {"nurv3-screen-tabs"}},
        // The cash group has one screen: its screen shows without tabs.
        {"a section of another group",
         [](MainWindowTopBar& m) {
             m.selectedGroupId = "grp_cash";
             m.content.group = m.groups[1];
             m.content.sectionKey = "cash";
         },
         {"nurv3-screen-tabs"}},
        {"the theme",
         [](MainWindowTopBar&) { setAppDarkMode(true); },
         {"nurv3-screen-tabs", "nurv3-sidebar", "nurv3-top-bar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MainWindowFrameFrameFixture f;
        f.model.quickActionsShown = "0 on";
        // Returns a new button on each call, since a rebuilt top bar needs another one.
        f.model.quickActionsMenu = [] { return new QToolButton; };
        auto frame = f.shown(1280);
        const FrameParts parts(*frame);
        c.apply(f.model);
        frame->setModel(f.model);
        QApplication::processEvents();
        EXPECT_EQ(parts.rebuilt(*frame), c.rebuilt);
        // None of the cases replaces the screen widget, so it must still be visible after each.
        EXPECT_TRUE(f.model.content.content->isVisible());
        // Undone after each case, so the dark theme does not reach the next frame or the next
        // test.
        setAppDarkMode(false);
    }
}

// A section change replaces the screen alone: the sidebar, the top bar and
// what sits in it are the same widgets, the title and the selected group
// change in place and the account button stays whole.
// Counts the style changes (a sheet set, parsed and polished) each watched
// widget receives.
class StyleChangeCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Counted per object name, so a button styled twice for one change shows up as 2.
        if (event->type() == QEvent::StyleChange) ++counts[watched->objectName().toStdString()];
        return false;
    }
    std::map<std::string, int> counts;
};

// A section change sets a sheet again only on the group buttons whose choice
// changed (Qt parses and polishes a shown button's sheet again even when it
// is the same), and the sidebar then looks as one built for the new choice.
TEST(MainWindowFrame, ASectionChangeStylesOnlyTheGroupButtonsWhoseChoiceChanged) {
    // For another screen of the same group the choice does not change and no button may be styled.
    // For another group exactly two are: the one left and the one entered.
    struct Case {
        const char* change;
        std::string groupId;
        std::size_t group;
        std::string sectionKey;
        std::set<std::string> restyled;
    };
    const std::vector<Case> cases{
        {"another screen of the group", "grp_workshop", 3, "repair", {}},
        {"a section of another group", "grp_cash", 1, "cash", {"nurv3-nav-grp_workshop", "nurv3-nav-grp_cash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MainWindowFrameFrameFixture f;
        auto frame = f.shown(kShellSidebarWidth + 1500);
        ASSERT_EQ(f.model.groups[c.group].groupId, c.groupId);
        StyleChangeCounter counter;
        // Attached after the frame is shown, so the styling done at the first display is not
        // counted.
        for (const NavGroupEntry& group : f.model.groups)
            mainWindowFrameChild(*frame, ("nurv3-nav-" + group.groupId).c_str())->installEventFilter(&counter);
        f.model.selectedGroupId = c.groupId;
        // A new box, because the frame deletes the old screen; the callback for opening a section
        // is carried over.
        f.model.content = {MainWindowFrameFrameFixture::contentBox(), f.model.groups[c.group], c.sectionKey,
                           f.model.content.openSection};
        frame->setModel(f.model);
        QApplication::processEvents();
        std::set<std::string> restyled;
        for (const auto& [name, count] : counter.counts) {
            // Once per button: setting the sheet first to a neutral and then to a final value
            // would already be too much work.
            EXPECT_EQ(count, 1) << name;
            restyled.insert(name);
        }
        EXPECT_EQ(restyled, c.restyled);
        // A frame built from scratch with the same model serves as the reference. It gets its own
        // box, so the first frame keeps its screen.
        auto fresh = f.shown(kShellSidebarWidth + 1500);
        for (const NavGroupEntry& group : f.model.groups) {
            const std::string name = "nurv3-nav-" + group.groupId;
            EXPECT_EQ(mainWindowFrameChild(*frame, name.c_str())->styleSheet(),
                      mainWindowFrameChild(*fresh, name.c_str())->styleSheet())
                << name;
        }
        // Equal sheets do not prove an equal look, for instance in the checked state or an icon,
        // so the drawn sidebars are compared pixel by pixel.
        EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-sidebar")->grab().toImage(),
                  mainWindowFrameChild(*fresh, "nurv3-sidebar")->grab().toImage());
    }
}

TEST(MainWindowFrame, ASectionChangeKeepsTheFrameAndShowsItsTitle) {
    struct Case {
        const char* change;
        std::string groupId;
        std::size_t group;
        std::string sectionKey;
        QString title;
        bool tabs;
    };
    const std::vector<Case> cases{
        {"another screen of the group", "grp_workshop", 3, "repair", QStringLiteral("Мастерская"), true},
        {"a section of another group", "grp_cash", 1, "cash", QStringLiteral("Касса"), false},
        {"a section of another group with tabs", "grp_rental", 0, "rental", QStringLiteral("Прокат"), true},
    };
    // The parts that must survive a section change. The tab bar is left out on purpose: it depends
    // on the group and may be replaced or dropped.
    const std::vector<const char*> kept{"nurv3-sidebar",      "nurv3-nav-list",  "nurv3-nav-grp_workshop",
                                        "nurv3-nav-grp_cash", "nurv3-top-bar",   "nurv3-title",
                                        "nurv3-search",       "nurv3-sync",      "nurv3-account",
                                        "nurv3-content",      "nurv3-point-name"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MainWindowFrameFrameFixture f;
        auto frame = f.shown(kShellSidebarWidth + 1500);
        ASSERT_EQ(f.model.groups[c.group].groupId, c.groupId);
        // Guarded pointers again: if a part were deleted, its entry would turn null and no longer
        // match the new widget found by that name.
        std::vector<std::pair<const char*, QPointer<QWidget>>> before;
        for (const char* name : kept) {
            before.emplace_back(name, mainWindowFrameChild(*frame, name));
            ASSERT_FALSE(before.back().second.isNull()) << name;
        }
        const QPointer<QWidget> oldScreen = f.model.content.content;
        f.model.selectedGroupId = c.groupId;
        f.model.content = {MainWindowFrameFrameFixture::contentBox(), f.model.groups[c.group], c.sectionKey,
                           f.model.content.openSection};
        frame->setModel(f.model);
        QApplication::processEvents();

        for (const auto& [name, widget] : before)
            EXPECT_EQ(mainWindowFrameChild(*frame, name), widget.data()) << name << " was built anew";
        // The frame owns the screen it was given and has deleted it by now; a test must not use
        // the old pointer after a change.
        EXPECT_TRUE(oldScreen.isNull());
        EXPECT_TRUE(f.model.content.content->isVisible());
        EXPECT_EQ(mainWindowFrameChild<QLabel>(*frame, "nurv3-title")->text(), c.title);
        // Cash has a single screen and so no tab bar; the other two groups have one, with the
        // current screen's tab checked.
        EXPECT_EQ(mainWindowFrameChild(*frame, "nurv3-screen-tabs") != nullptr, c.tabs);
        if (c.tabs) {
            auto* tab = mainWindowFrameChild<QPushButton>(*frame, ("nurv3-screen-" + c.sectionKey).c_str());
            ASSERT_NE(tab, nullptr);
            EXPECT_TRUE(tab->isChecked());
        }
        for (const NavGroupEntry& group : f.model.groups) {
            auto* button = mainWindowFrameChild<QPushButton>(*frame, ("nurv3-nav-" + group.groupId).c_str());
            ASSERT_NE(button, nullptr) << group.groupId;
            // Appearance and accessibility have to agree: a kept button that changed its checked
            // state but not its description would mislead a screen reader.
            const bool selected = group.groupId == c.groupId;
            EXPECT_EQ(button->isChecked(), selected) << group.groupId;
            EXPECT_EQ(button->accessibleDescription() == QStringLiteral("selected"), selected) << group.groupId;
        }
        // The kept buttons stay marked for the new selection when clicked.
        auto* selected = mainWindowFrameChild<QPushButton>(*frame, ("nurv3-nav-" + c.groupId).c_str());
        auto* other = mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_clients");
        ASSERT_TRUE(selected && other);
        // Qt toggles a checkable button on a click by itself. The model does not change here, so
        // the frame has to put both buttons back to the model's selection.
        QTest::mouseClick(selected, Qt::LeftButton);
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_TRUE(selected->isChecked());
        EXPECT_FALSE(other->isChecked());
        auto* account = mainWindowFrameChild<ShellAccountMenu>(*frame, "nurv3-account");
        ASSERT_NE(account->layout(), nullptr);
        // The account button is kept through the change and must still have the room its contents
        // need.
        EXPECT_GE(account->width(), account->layout()->minimumSize().width());
        for (QWidget* child : account->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(child->isVisible() && account->rect().contains(child->geometry()))
                << child->metaObject()->className();
    }
}

// A part kept through new models calls the newest model's callbacks.
TEST(MainWindowFrame, AKeptPartCallsTheNewestCallbacks) {
    MainWindowFrameFrameFixture f;
    auto frame = f.shown(1280);
    const QPointer<QPushButton> group = mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_rental");
    const QPointer<QPushButton> tab = mainWindowFrameChild<QPushButton>(*frame, "nurv3-screen-workshop");
    ASSERT_FALSE(group.isNull());
    ASSERT_FALSE(tab.isNull());
    // Both callbacks are replaced, while the visible change is only a notice, so the sidebar and
    // the tabs have no reason to be rebuilt.
    f.model.selectGroup = [&f](const NavGroupEntry& g) { f.calls.push_back("newest select:" + g.groupId); };
    f.model.content.openSection = [&f](const std::string& key) { f.calls.push_back("newest screen:" + key); };
    f.model.statusMessage = "Изменения сохранены локально";
    f.model.statusChangeCount = 1;
    frame->setModel(f.model);
    // Confirms that the button is the old one; a rebuilt button would call the new callback anyway
    // and prove nothing.
    ASSERT_EQ(mainWindowFrameChild<QPushButton>(*frame, "nurv3-nav-grp_rental"), group.data());
    QTest::mouseClick(group, Qt::LeftButton);
    QTest::mouseClick(tab, Qt::LeftButton);
    // Only the newest entries appear: the callbacks the parts were built with are not called in
    // addition.
    EXPECT_EQ(f.calls, (Keys{"newest select:grp_rental", "newest screen:workshop"}));
}

TEST(MainWindowFrame, Screenshots) {
    // Animations advance only when told to, so the pictures do not depend on how fast the machine
    // is.
    testing::SteppedAnimationDriver animations;
    for (const bool dark : {false, true}) {
        // The theme is chosen before the first frame of the round, so each frame is drawn in it
        // from the start.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        MainWindowFrameFrameFixture f;
        f.model.queueCounters = SendQueueCounters{3, 2};
        f.model.demoEdition = true;
        f.model.statusMessage = "Запуск";
        auto wide = f.shown(kShellSidebarWidth + 1500, 720);
        f.model.statusMessage = "Аккаунт открыт, синхронизация данных продолжается в фоне";
        // The count rises from its starting value, which makes the long notice part of the wide
        // picture.
        f.model.statusChangeCount = 1;
        // The wide frame gets a second box through setModel, replacing the one shown() gave it.
        f.model.content.content = MainWindowFrameFrameFixture::contentBox();
        wide->setModel(f.model);
        animations.advanceMs(200);  // the notice's fade
        EXPECT_TRUE(testing::saveScreenshot(*wide, QStringLiteral("next_frame_wide") + suffix));
        auto narrow = f.shown(1100, 640);
        EXPECT_TRUE(testing::saveScreenshot(*narrow, QStringLiteral("next_frame_narrow") + suffix));
        f.model.navigationEditMode = true;
        // Copied before it is erased, as index 5 would mean another group afterwards. The editing
        // picture then shows both the visible rows and the hidden one.
        f.model.hiddenGroups = {f.model.groups[5]};
        f.model.groups.erase(f.model.groups.begin() + 5);
        auto editing = f.shown(1300, 720);
        EXPECT_TRUE(testing::saveScreenshot(*editing, QStringLiteral("next_frame_editing") + suffix));
    }
    // Back to the light theme for the tests that follow in the same process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
