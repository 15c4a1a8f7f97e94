/*
 * Builds the whole window content from a WorkspacePageInputs and checks the resulting widget tree
 * by object name. Each test changes the inputs of a PageFixture, calls show() and then looks up
 * widgets, clicks buttons or compares positions. Clicks and keys come back through callbacks that
 * raise the fixture's counters or append to its action list. A built page is not expected to
 * follow later input changes, so tests call show() again after changing an input.
 */
#include "navigation/frame/workspace_page_view.h"

#include "../../ui/ui_screenshots.h"
#include "section_navigation_fixture.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The callbacks capture this, so a fixture must stay where it was built: a copy would still count
// into the first object. Tests declare it before the pages, which are therefore destroyed first.
// Its defaults describe a super_admin with access to every section but partners; tests override
// just what they need.
struct PageFixture {
    WorkspacePageInputs inputs;
    int signOuts = 0;
    int editorOpened = 0;
    int keys = 0;
    std::vector<std::string> actions;

    PageFixture() {
        inputs.login = LoginRecord{7, "root", "Root", "super_admin", std::nullopt, std::nullopt, ""};
        inputs.userIdText = "u-1";
        inputs.loginGeneration = 3;
        inputs.userCanAccessSection = [](AppSection s) { return s != AppSection::partners; };
        inputs.frame.visibleSections = testing::allSections();
        inputs.signOut = [this] { ++signOuts; };
        inputs.enterLayoutEditingMode = [this] { ++editorOpened; };
        inputs.handleShellShortcutKey = [this](QKeyEvent*) {
            ++keys;
            return true;
        };
        // No reset action is set, which the editor bar test relies on to find that button
        // disabled.
        inputs.editorActions.saveForMe = [this] { actions.push_back("me"); };
        inputs.editorActions.saveForEveryone = [this] { actions.push_back("all"); };
        inputs.editorActions.cancel = [this] { actions.push_back("cancel"); };
        inputs.builders.windowTitleBar = [] {
            auto* bar = new QLabel(QStringLiteral("NURV"));
            bar->setObjectName(QStringLiteral("test_title_bar"));
            return bar;
        };
    }

    // Returns a new page owned by the caller. Events are processed after show() so that pending
    // layout work is done before a test reads positions or sends clicks.
    std::unique_ptr<QWidget> show(QSize size = QSize(1200, 700)) {
        std::unique_ptr<QWidget> page(buildWindowContent(inputs));
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return page;
    }
};

TEST(WorkspacePageView, PartnerCabinet) {
    PageFixture f;
    f.inputs.login->role = " partner ";
    std::string givenKey;
    // The builder returns a widget without an object name. Finding one named partner:u-1:3 below
    // therefore shows that the page code applies the key as the name, besides handing it to the
    // builder.
    f.inputs.builders.partnerWorkspace = [&](const std::string& key) {
        givenKey = key;
        return new QWidget;
    };
    auto page = f.show();
    EXPECT_EQ(givenKey, "partner:u-1:3");
    EXPECT_NE(page->findChild<QWidget*>("partner:u-1:3"), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>("test_title_bar"), nullptr);
    QTest::mouseClick(page->findChild<QPushButton*>("partner_cabinet_sign_out"), Qt::LeftButton);
    EXPECT_EQ(f.signOuts, 1);
}

TEST(WorkspacePageView, LoginPageWithoutALoginRecord) {
    PageFixture f;
    f.inputs.login.reset();
    f.inputs.builders.loginPanel = [] {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("test_login_panel"));
        return panel;
    };
    auto page = f.show();
    EXPECT_NE(page->findChild<QWidget*>("test_login_panel"), nullptr);
    // keyClick sends a press and a release, so a count of 1 means that the shortcut handler runs
    // for one of the two. It also shows that shortcuts reach the handler while nobody is logged
    // in.
    QTest::keyClick(page.get(), Qt::Key_F5);
    EXPECT_EQ(f.keys, 1);
}

TEST(WorkspacePageView, EditorEntryOnlyOnSettings) {
    PageFixture f;
    f.inputs.shellSection = AppSection::settings;
    auto settings = f.show();
    auto* entry = settings->findChild<QPushButton*>("open_windows_layout_editor");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    // The click just reports the wish to edit: layoutEditorOpen in the inputs stays false, and the
    // owner of the inputs has to set it and build again.
    EXPECT_EQ(f.editorOpened, 1);
    EXPECT_NE(settings->findChild<QWidget*>("workbench:u-1:3"), nullptr);
    EXPECT_NE(settings->findChild<QWidget*>("test_title_bar"), nullptr);
    f.inputs.shellSection = AppSection::cash;
    auto cash = f.show();
    EXPECT_EQ(cash->findChild<QWidget*>("open_windows_layout_editor"), nullptr);
    // A section the user may not open falls back to home.
    f.inputs.shellSection = AppSection::partners;
    // The fixture's access check refuses partners, so the frame found is the one for home.
    auto partners = f.show();
    EXPECT_NE(partners->findChild<QWidget*>("windows_section_frame_home"), nullptr);
}

// The entry lies over the section content alone: the rail starts at the
// workbench's top on settings as on any other section, and the button sits
// right of it.
TEST(WorkspacePageView, TheEditorEntryLeavesTheRailInItsPlace) {
    PageFixture f;
    f.inputs.frame.navigationSidebar = [](const SectionNavigationInputs&) {
        auto* rail = new QLabel(QStringLiteral("Меню"));
        rail->setObjectName(QStringLiteral("test_rail"));
        return rail;
    };
    // Gives the rail's top edge in page coordinates, or -1 when there is no rail. The check for at
    // least 0 on the cash page is needed because two missing rails would otherwise compare as
    // equal.
    const auto railTop = [](const QWidget& page) {
        const QWidget* rail = page.findChild<QWidget*>("test_rail");
        return rail != nullptr ? rail->mapTo(&page, QPoint(0, 0)).y() : -1;
    };
    f.inputs.shellSection = AppSection::cash;
    auto cash = f.show(QSize(1280, 700));
    ASSERT_GE(railTop(*cash), 0);
    f.inputs.shellSection = AppSection::settings;
    auto settings = f.show(QSize(1280, 700));
    EXPECT_EQ(railTop(*settings), railTop(*cash));
    const QWidget* rail = settings->findChild<QWidget*>("test_rail");
    auto* entry = settings->findChild<QPushButton*>("open_windows_layout_editor");
    ASSERT_NE(entry, nullptr);
    // Both x values are mapped into the page, since the button and the rail may have different
    // parents. The point at rail->width() is the first column to the right of the rail, so
    // equality is still no overlap.
    EXPECT_GE(entry->mapTo(settings.get(), QPoint(0, 0)).x(),
              rail->mapTo(settings.get(), QPoint(rail->width(), 0)).x());
    // Still there after the frame lays itself out for another width.
    settings->resize(900, 700);
    QApplication::processEvents();
    EXPECT_NE(settings->findChild<QPushButton*>("open_windows_layout_editor"), nullptr);
}

TEST(WorkspacePageView, EditorBarReplacesTheEntryAndFollowsTheBusyFlag) {
    PageFixture f;
    f.inputs.layoutEditorOpen = true;
    f.inputs.shellSection = AppSection::cash;
    auto page = f.show();
    EXPECT_NE(page->findChild<QWidget*>("windows_layout_editor_bar"), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>("open_windows_layout_editor"), nullptr);
    // The sidebar's resize handle belongs to editing as well, and it is present on cash although
    // the entry button would be offered on settings alone.
    EXPECT_NE(page->findChild<QWidget*>("windows_sidebar_resize_handle"), nullptr);
    QTest::mouseClick(page->findChild<QPushButton*>("save_windows_layout_personal"), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton*>("save_windows_layout_global"), Qt::LeftButton);
    EXPECT_EQ(f.actions, (std::vector<std::string>{"me", "all"}));
    EXPECT_FALSE(page->findChild<QPushButton*>("reset_windows_layout")->isEnabled());  // no action given
    // The busy flag goes in through the inputs, so it takes a second page to see it. Saving and
    // cancelling are both blocked while it is set, although their actions are still given.
    f.inputs.layoutPublishing = true;
    auto busy = f.show();
    EXPECT_FALSE(busy->findChild<QPushButton*>("save_windows_layout_personal")->isEnabled());
    EXPECT_FALSE(busy->findChild<QPushButton*>("cancel_windows_layout_edit")->isEnabled());
    // An administrator who is not a super-administrator never sees the bar.
    f.inputs.login->role = "admin";
    // layoutEditorOpen is still true at this point, so it is the role alone that removes the bar.
    auto admin = f.show();
    EXPECT_EQ(admin->findChild<QWidget*>("windows_layout_editor_bar"), nullptr);
}

TEST(WorkspacePageView, NextBackendAndAlerts) {
    PageFixture f;
    f.inputs.nextBackend = true;
    f.inputs.userIdText.reset();
    // The builder must put the column it is given into its own page. Here addWidget does so and
    // reparents it, which is why the workbench can be found under the returned page.
    f.inputs.builders.nextModePage = [](QWidget* column) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("test_next_page"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(column);
        return page;
    };
    f.inputs.builders.onlineRepairRequestAlert = [] {
        auto* alert = new QLabel(QStringLiteral("Заявка на ремонт"));
        alert->setObjectName(QStringLiteral("test_repair_alert"));
        return alert;
    };
    auto page = f.show();
    EXPECT_NE(page->findChild<QWidget*>("test_next_page"), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>("test_title_bar"), nullptr);
    // With the user id text cleared, the key falls back to the login id: 7 with generation 3 gives
    // workbench:7:3.
    EXPECT_NE(page->findChild<QWidget*>("workbench:7:3"), nullptr);
    auto* alert = page->findChild<QWidget*>("test_repair_alert");
    ASSERT_NE(alert, nullptr);
    // The distance is measured from the box around the alert, not from the alert itself.
    // geometry() is relative to the box's parent, so the sums hold only while that parent starts
    // at the page's corner.
    const QRect box = alert->parentWidget()->geometry();
    // QRect::right() is the last column inside the box, hence the extra 1. On a page 1200 wide the
    // box must end at column 1181: 1200 - 1181 - 1 = 18. The same goes for bottom(), 681 on a
    // height of 700.
    EXPECT_EQ(page->width() - box.right() - 1, 18);
    EXPECT_EQ(page->height() - box.bottom() - 1, 18);
}

TEST(WorkspacePageView, Screenshots) {
    for (const bool dark : {false, true}) {
        // The mode is set before the page is built, and the page is gone before the next pass
        // changes it. The suffix keeps the two pictures from sharing a name.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        PageFixture f;
        f.inputs.layoutEditorOpen = true;
        f.inputs.shellSection = AppSection::clients;
        auto page = f.show(QSize(1300, 640));
        EXPECT_TRUE(testing::saveScreenshot(*page, QStringLiteral("workspace_editing_mode") + suffix));
    }
    // The mode outlives the loop, so it is set back to light for tests that run later in the same
    // process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
