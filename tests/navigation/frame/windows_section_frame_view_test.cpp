#include "navigation/frame/windows_section_frame_view.h"

#include "../../ui/ui_screenshots.h"
#include "navigation/frame/cash_primary_actions_bar.h"
#include "navigation/frame/custom_section_view.h"
#include "navigation/frame/editable_block_group.h"
#include "navigation/frame/section_size_frame.h"
#include "navigation/frame/workspace_layout_scope.h"
#include "navigation/rail/sidebar_section_list.h"
#include "preference_store_fixture.h"
#include "section_navigation_fixture.h"
#include "support/fake_clock.h"
#include "support/pointer_drags.h"
#include "support/stepped_animation_driver.h"
#include "support/text_contrast.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"
#include "ui/window/top_bar_menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

struct FrameFixture {
    WindowsSectionFrame frame;
    std::vector<PanelOverride> saved;
    std::vector<int> sidebarWidths;
    std::vector<AppSection> built;

    FrameFixture() {
        frame.login = LoginRecord{1, "admin", "Админ", "super_admin", std::nullopt, std::nullopt, ""};
        frame.savePanelOverride = [this](const PanelOverride& p) { saved.push_back(p); };
        frame.storeSidebarWidth = [this](int w) { sidebarWidths.push_back(w); };
        frame.navigationSidebar = [](const SectionNavigationInputs& inputs) {
            auto* rail = new QLabel(QStringLiteral("Меню"));
            rail->setObjectName(QStringLiteral("test_sidebar"));
            rail->setFixedWidth(inputs.sidebarWidthPixels);
            return rail;
        };
        frame.compactNavigation = [](const SectionNavigationInputs&) {
            auto* bar = new QLabel(QStringLiteral("Разделы"));
            bar->setObjectName(QStringLiteral("test_compact_bar"));
            return bar;
        };
        auto screens = std::make_shared<std::map<AppSection, SectionScreenBuilder>>();
        (*screens)[AppSection::clients] = [this](const WindowsSectionFrame&) -> QWidget* {
            built.push_back(AppSection::clients);
            auto* screen = new QLabel(QStringLiteral("Клиенты"));
            screen->setObjectName(QStringLiteral("test_clients_screen"));
            return screen;
        };
        frame.screens = screens;
    }

    std::unique_ptr<WindowsSectionFrameView> show(int width, int height = 700) {
        auto view = std::make_unique<WindowsSectionFrameView>(frame);
        view->resize(width, height);
        view->show();
        QApplication::processEvents();
        return view;
    }
};

TEST(WindowsSectionFrameView, BreakpointsAndNavigationByWidth) {
    FrameFixture f;
    const struct {
        int width;
        NurvLayoutBreakpoint breakpoint;
        bool compactBar;
    } cases[] = {{979, NurvLayoutBreakpoint::compact, true},
                 {980, NurvLayoutBreakpoint::standard, false},
                 {1439, NurvLayoutBreakpoint::standard, false},
                 {1440, NurvLayoutBreakpoint::wide, false}};
    for (const auto& c : cases) {
        auto view = f.show(c.width);
        EXPECT_EQ(view->breakpoint(), c.breakpoint) << c.width;
        EXPECT_EQ(view->findChild<QWidget*>("test_compact_bar") != nullptr, c.compactBar) << c.width;
        EXPECT_EQ(view->findChild<QWidget*>("test_sidebar") != nullptr, !c.compactBar) << c.width;
    }
}

TEST(WindowsSectionFrameView, SidebarWidthIsClamped) {
    FrameFixture f;
    auto narrow = f.show(1000);
    EXPECT_EQ(narrow->findChild<QWidget*>("test_sidebar")->width(), 220);
    auto broad = f.show(1600);
    EXPECT_EQ(broad->findChild<QWidget*>("test_sidebar")->width(), 248);
}

TEST(WindowsSectionFrameView, NextBackendShowsTheContentAlone) {
    FrameFixture f;
    f.frame.nextBackend = true;
    auto view = f.show(1200);
    EXPECT_EQ(view->findChild<QWidget*>("test_sidebar"), nullptr);
    EXPECT_NE(view->findChild<QWidget*>("windows_section_frame_home"), nullptr);
}

TEST(WindowsSectionFrameView, RegistryScreensAndPlaceholders) {
    FrameFixture f;
    f.frame.selectedSection = AppSection::clients;
    auto clients = f.show(1200);
    EXPECT_NE(clients->findChild<QWidget*>("test_clients_screen"), nullptr);
    EXPECT_NE(clients->findChild<QWidget*>("windows_section_frame_clients"), nullptr);
    f.frame.selectedSection = AppSection::superAdminCenter;
    auto centre = f.show(1200);
    EXPECT_NE(centre->findChild<QWidget*>("section_placeholder_super_admin_center"), nullptr);
    EXPECT_NE(centre->findChild<QWidget*>("windows_section_frame_super_admin_center"), nullptr);
    f.frame.selectedSection = AppSection::partners;
    auto partners = f.show(1200);
    auto* box = partners->findChild<QWidget*>("partners_workspace");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maximumSize(), QSize(0, 0));
}

TEST(WindowsSectionFrameView, ShownCustomSectionReplacesTheSwitchUnlessHidden) {
    FrameFixture f;
    UiLayoutProfileParts parts = f.frame.layout.parts();
    parts.customSections = {{"custom_rules", "Правила", "Инфо", {{"intro", NurvCustomBlockType::text, "", "Т"}}}};
    f.frame.layout = UiLayoutProfile(parts);
    f.frame.selectedSection = AppSection::clients;
    f.frame.selectedCustomSection = "custom_rules";
    auto shown = f.show(1200);
    EXPECT_EQ(shown->sectionId(), "custom_rules");
    EXPECT_NE(shown->findChild<QWidget*>("custom_layout_view_custom_rules"), nullptr);
    EXPECT_EQ(shown->findChild<QWidget*>("test_clients_screen"), nullptr);
    parts.hiddenSections = {"custom_rules"};
    f.frame.layout = UiLayoutProfile(parts);
    auto hidden = f.show(1200);
    EXPECT_EQ(hidden->sectionId(), "clients");
    EXPECT_NE(hidden->findChild<QWidget*>("test_clients_screen"), nullptr);
}

TEST(WindowsSectionFrameView, ClosedEditorShowsNoHandles) {
    FrameFixture f;
    auto view = f.show(1200);
    EXPECT_EQ(view->findChild<QWidget*>("windows_sidebar_resize_handle"), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>("resize_windows_section_width"), nullptr);
    LayoutPanelScope* scope = findLayoutPanelScope(view->findChild<QWidget*>("section_placeholder_home"));
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->isEditing());
}

using testing::dragWidget;

TEST(WindowsSectionFrameView, EditorDragsOfferContentSizeAtLeast3000) {
    FrameFixture f;
    f.frame.layoutEditorOpen = true;
    f.frame.selectedSection = AppSection::clients;
    auto view = f.show(1440);
    auto* width = dynamic_cast<ResizeStrip*>(view->findChild<QWidget*>("resize_windows_section_width"));
    auto* height = dynamic_cast<ResizeStrip*>(view->findChild<QWidget*>("resize_windows_section_height"));
    ASSERT_TRUE(width != nullptr && height != nullptr);
    // Words and drawn arrows, no font signs.
    EXPECT_EQ(width->caption(), QStringLiteral("ШИРИНА"));
    EXPECT_EQ(height->caption(), QStringLiteral("ВЫСОТА"));
    EXPECT_TRUE(width->drawsCaptionArrows() && height->drawsCaptionArrows());
    dragWidget(width, QPoint(-5000, 0));
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0], (PanelOverride{"content", "clients", NurvLayoutBreakpoint::wide, 0, true, 3000, 10000}));
    // The corner moves both; a small step rounds to basis points of the frame.
    const QSize area = view->contentFrame()->size();
    dragWidget(view->findChild<QWidget*>("resize_windows_section_corner"),
               QPoint(-area.width() / 10, -area.height() / 5));
    ASSERT_EQ(f.saved.size(), 2u);
    EXPECT_EQ(f.saved[1].widthBasisPoints, std::lround((area.width() - area.width() / 10) * 10000.0 / area.width()));
    EXPECT_EQ(f.saved[1].heightBasisPoints, std::lround((area.height() - area.height() / 5) * 10000.0 / area.height()));
    QTest::mouseClick(view->findChild<QToolButton*>("reset_windows_section_size"), Qt::LeftButton);
    EXPECT_EQ(f.saved.back().widthBasisPoints, 10000);
    EXPECT_EQ(f.saved.back().heightBasisPoints, 10000);
}

TEST(WindowsSectionFrameView, SidebarHandleOffersBasisPointsOfTheWindow) {
    FrameFixture f;
    f.frame.layoutEditorOpen = true;
    auto view = f.show(1200);
    auto* handle = view->findChild<QWidget*>("windows_sidebar_resize_handle");
    ASSERT_NE(handle, nullptr);
    dragWidget(handle, QPoint(24, 0));
    EXPECT_EQ(f.sidebarWidths, (std::vector<int>{2200}));
}

TEST(WindowsSectionFrameView, ContentSizeComesFromTheBreakpointsOverride) {
    FrameFixture f;
    UiLayoutProfileParts parts = f.frame.layout.parts();
    parts.panelOverrides = {{"content", "home", NurvLayoutBreakpoint::wide, 0, true, 5000, 6000}};
    f.frame.layout = UiLayoutProfile(parts);
    auto wide = f.show(1500);
    EXPECT_EQ(wide->contentFrame()->panelSize(), (PanelSize{5000, 6000}));
    EXPECT_EQ(wide->contentFrame()->content()->width(), std::lround(wide->contentFrame()->width() / 2.0));
    auto standard = f.show(1200);
    EXPECT_EQ(standard->contentFrame()->panelSize(), (PanelSize{10000, 10000}));
}

TEST(CashPrimaryActionsBar, MenuEntriesAndBusyFlag) {
    CashPrimaryActions actions;
    actions.canCreateCash = true;
    actions.superAdminLogin = true;
    int opened = 0;
    int closed = 0;
    actions.openShift = [&] { ++opened; };
    actions.closeShift = [&] { ++closed; };
    actions.encash = [] {};
    actions.salaryPayout = [] {};
    actions.adjustDrawer = [] {};
    actions.addExpense = [] {};
    std::vector<CashMenuEntry> entries = cashMenuEntries(actions);
    ASSERT_EQ(entries.size(), 4u);  // no advance: its operation is not bound
    EXPECT_EQ(entries[0].label, "Открыть смену");
    EXPECT_EQ(entries[2].key, "salary");
    EXPECT_FALSE(entries[2].enabled);  // salary without the payroll right
    EXPECT_EQ(entries[3].key, "adjust");
    actions.superAdminLogin = false;
    actions.shiftOpen = true;
    EXPECT_EQ(cashMenuEntries(actions).size(), 3u);
    EXPECT_EQ(cashMenuEntries(actions)[0].label, "Закрыть смену");
    actions.closeShift = nullptr;  // an open shift without its close flow offers no shift entry
    EXPECT_EQ(cashMenuEntries(actions)[0].key, "encash");
    actions.closeShift = [&] { ++closed; };

    CashPrimaryActionsBar idle(actions, false);
    EXPECT_TRUE(idle.findChild<QPushButton*>("cash_add_expense")->isEnabled());
    EXPECT_EQ(idle.findChild<QPushButton*>("cash_add_income"), nullptr);  // no handler: not offered
    ASSERT_EQ(idle.findChild<MoreMenuButton*>("cash_more_actions"), idle.moreButton());
    EXPECT_TRUE(idle.moreButton()->isEnabled());
    idle.choose("shift");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 0);

    CashPrimaryActionsBar busy(actions, true);
    EXPECT_FALSE(busy.findChild<QPushButton*>("cash_add_expense")->isEnabled());
    EXPECT_FALSE(busy.moreButton()->isEnabled());

    CashPrimaryActionsBar unbound(CashPrimaryActions{}, false);
    EXPECT_EQ(unbound.moreButton(), nullptr);  // nothing to choose: no "Ещё"
    EXPECT_EQ(unbound.findChild<QPushButton*>(), nullptr);
}

// "Ещё" is the kit's menu button: the chip face 120 px wide with three dots,
// the select menu at least 240 wide under it; a choice runs its entry, a
// disabled entry cannot be chosen, and a busy button opens nothing.
TEST(CashPrimaryActionsBar, TheMoreButtonOpensTheSelectMenu) {
    testing::SteppedAnimationDriver driver;
    CashPrimaryActions actions;
    actions.canCreateCash = true;
    int encashed = 0;
    actions.openShift = [] {};
    actions.encash = [&] { ++encashed; };
    actions.salaryPayout = [] {};
    QWidget window;
    window.resize(900, 400);
    auto* bar = new CashPrimaryActionsBar(actions, false, &window);
    bar->move(10, 10);
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    MoreMenuButton* more = bar->moreButton();
    EXPECT_EQ(more->face()->width(), 120);
    EXPECT_EQ(more->face()->label(), QStringLiteral("Ещё"));
    EXPECT_EQ(more->property("toolbarItemKind").toString(), QStringLiteral("button"));
    QTest::mouseClick(more->face(), Qt::LeftButton, {}, QPoint(10, 10));
    driver.advanceMs(240);
    SelectMenuPanel* panel = window.findChild<SelectMenuPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->placement().width, 240);
    auto* salary = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-2"));
    ASSERT_NE(salary, nullptr);
    EXPECT_EQ(salary->text(), QStringLiteral("Зарплата"));
    EXPECT_FALSE(salary->isEnabled());  // no payroll right
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    EXPECT_EQ(encashed, 1);
    EXPECT_FALSE(more->menuOpen());
    driver.advanceMs(240);

    auto* busy = new CashPrimaryActionsBar(actions, true, &window);
    busy->move(10, 80);
    busy->show();
    busy->moreButton()->toggleMenu();
    EXPECT_FALSE(busy->moreButton()->menuOpen());
    EXPECT_FALSE(selectMenuIsOpen());
}

TEST(WindowsSectionFrameView, PayrollNoticeKeys) {
    FrameFixture f;
    f.frame.selectedSection = AppSection::payroll;
    int retries = 0;
    f.frame.reloadLocalWorkspaceData = [&] { ++retries; };
    auto loading = f.show(1200);
    ASSERT_NE(loading->findChild<QWidget*>("payroll-data-loading"), nullptr);
    QTest::mouseClick(loading->findChild<QPushButton*>("payroll-notice-retry"), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    f.frame.payroll.errorText = "Сервер недоступен";
    auto failed = f.show(1200);
    EXPECT_NE(failed->findChild<QWidget*>("payroll-data-error"), nullptr);
    f.frame.payroll = {false, true, true, std::string("Сбой"), false};
    auto refreshing = f.show(1200);
    EXPECT_NE(refreshing->findChild<QWidget*>("payroll-data-refreshing"), nullptr);
    EXPECT_NE(refreshing->findChild<QWidget*>("payroll-data-banner"), nullptr);
    EXPECT_NE(refreshing->findChild<QWidget*>("section_placeholder_payroll"), nullptr);
    f.frame.payroll = {true, false, false, std::nullopt, false};
    auto next = f.show(1200);
    EXPECT_EQ(next->findChild<QWidget*>("payroll-data-loading"), nullptr);
}

// A clients screen as the frame shows it: a heading and two cards of the
// section's block group, so the screenshots show a frame around content.
QWidget* sampleClientsScreen() {
    const AppColors& c = currentAppColors();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sample_clients_page"));
    page->setStyleSheet(QStringLiteral("QWidget#sample_clients_page { background: %1; }").arg(c.pageBackground.name()));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 18, 20, 18);
    auto* title = new QLabel(QStringLiteral("Клиенты"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 800;").arg(c.text.name()));
    column->addWidget(title);
    const auto card = [&](const QString& heading, const QString& lines) {
        auto* frame = new QLabel(QStringLiteral("<b>") + heading + QStringLiteral("</b><br>") + lines);
        frame->setWordWrap(true);
        frame->setMinimumHeight(150);
        frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        frame->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                                            " padding: 14px;")
                                 .arg(c.surface.name(), c.text.name(), c.border.name()));
        return frame;
    };
    std::vector<EditableBlock> blocks{
        {"list", "Список клиентов",
         card(QStringLiteral("Список клиентов"),
              QStringLiteral("Иванов Пётр · +7 900 111-22-33<br>Смирнова Анна · +7 900 444-55-66")),
         6500},
        {"card", "Карточка", card(QStringLiteral("Карточка"), QStringLiteral("Скидка 10 % · 4 проката")), 3500}};
    column->addWidget(new EditableBlockGroup("clients_workspace", std::move(blocks), 12, 12));
    column->addStretch(1);
    return page;
}

class WindowsSectionFrameScreens : public testing::PreferenceStoreTest {};

TEST_F(WindowsSectionFrameScreens, Screenshots) {
    testing::FakeClock clock;
    store->bindPreferenceUser("1");
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        FrameFixture f;
        f.frame.visibleSections = testing::allSections();
        f.frame.canOpenAdministration = true;
        f.frame.superAdminRoleWord = true;
        f.frame.navigationSidebar = sidebarSectionListBuilder({store.get(), &clock, nullptr});
        f.frame.compactNavigation = sectionTabsBarBuilder();
        auto screens = std::make_shared<std::map<AppSection, SectionScreenBuilder>>();
        (*screens)[AppSection::clients] = [](const WindowsSectionFrame&) { return sampleClientsScreen(); };
        f.frame.screens = screens;
        f.frame.selectedSection = AppSection::clients;
        for (const auto& [name, width] : {std::pair{"compact", 900}, {"standard", 1200}, {"wide", 1500}}) {
            auto view = f.show(width, 520);
            EXPECT_TRUE(testing::saveScreenshot(*view, QStringLiteral("section_frame_") + name + suffix));
        }
        f.frame.layoutEditorOpen = true;
        auto editing = f.show(1200, 560);
        EXPECT_TRUE(testing::saveScreenshot(*editing, QStringLiteral("section_frame_editor_handles") + suffix));
        f.frame.layoutEditorOpen = false;
        f.frame.selectedSection = AppSection::cash;
        f.frame.cash.canCreateCash = true;
        f.frame.cash.addExpense = [] {};
        auto cash = f.show(1200, 520);
        EXPECT_TRUE(testing::saveScreenshot(*cash, QStringLiteral("section_frame_cash_actions") + suffix));
        auto* bar = cash->findChild<CashPrimaryActionsBar*>();
        ASSERT_NE(bar, nullptr);
        // The bar on the page it lies on (a grab of the bar alone has no
        // background of its own).
        const QImage actions = cash->grab(QRect(bar->mapTo(cash.get(), QPoint(0, 0)), bar->size())).toImage();
        EXPECT_TRUE(actions.save(testing::screenshotPath(QStringLiteral("cash_actions_bar") + suffix)));
        for (const auto& finding : testing::lowContrastTexts(*bar, actions)) ADD_FAILURE() << finding;
        f.frame.selectedSection = AppSection::payroll;
        f.frame.payroll.errorText = "Сервер недоступен";
        auto payroll = f.show(1200, 520);
        EXPECT_TRUE(testing::saveScreenshot(*payroll, QStringLiteral("section_frame_payroll_notice") + suffix));
        UiLayoutProfileParts parts = f.frame.layout.parts();
        parts.customSections = {{"custom_memo",
                                 "Памятка кассира",
                                 "Памятки",
                                 {{"steps", NurvCustomBlockType::instruction, "Открытие смены",
                                   "1. Пересчитать наличные.\n2. Проверить терминал."}}}};
        f.frame.layout = UiLayoutProfile(parts);
        f.frame.selectedCustomSection = "custom_memo";
        auto custom = f.show(1200, 520);
        EXPECT_NE(custom->findChild<CustomSectionView*>("custom_layout_view_custom_memo"), nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*custom, QStringLiteral("section_frame_custom_section") + suffix));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
