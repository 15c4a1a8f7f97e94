// Each login of the seed signs in and walks the window by clicks only, as a
// person does: every group of the sidebar, every tab of a group and every
// chip of the control centre's strip, then the top-bar search's results of
// a client, a bike and a repair, then each quick action of the lightning
// menu (its form closed as a person closes it). The sections and pages it reached are
// compared with what its rights let it use: one it may use and cannot reach
// fails, and so does one it reaches and may not use.

#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/shell_search_field.h"
#include "session/access/quick_actions.h"
#include "session/access/section_access.h"
#include "shop/screens/shell_shop_sale_host.h"

#include "standin_all_sections_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <iterator>

#include <iostream>
#include <set>
#include <string>

namespace nurv::testing {
namespace {

// What one walk reached.
struct Reached {
    std::set<AppSection> sections;
    std::set<ControlCentreSection> pages;
    // The search's query and kind of result clicked.
    std::set<std::string> searched;
    // Each quick action chosen: the form it opened or the section it left.
    std::set<std::string> quick;
};

std::string sectionList(const std::set<AppSection>& sections) {
    std::string text;
    for (const AppSection section : sections) text += enumText(section) + " ";
    return text;
}

std::string pageList(const std::set<ControlCentreSection>& pages) {
    std::string text;
    for (const ControlCentreSection page : pages) text += std::string(enumValueName(page)) + " ";
    return text;
}

class StandinRoleWalkTest : public StandinAllSectionsTest {
protected:
    // The shop's sale road, as the application binds it, for «Продажи».
    void moreDayServices() override {
        StandinAllSectionsTest::moreDayServices();
        std::shared_ptr<ShellKassaServices> register_ = kassa;
        shopSale =
            installShopSaleRoads(view->runtime(), view.get(), [register_](ShopSalePayment sale, RentalPoint point) {
                return payShopSaleAtRegister(register_, std::move(sale), std::move(point));
            });
    }
    std::shared_ptr<ShellShopSaleHost> shopSale;
    // The names of the shown buttons whose names begin with `prefix`.
    static std::vector<QString> shownButtons(const QString& prefix) {
        std::vector<QString> names;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
                const QString name = button->objectName();
                if (name.startsWith(prefix) && button->isVisible() && button->isEnabled() &&
                    std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        return names;
    }
    // Clicks the shown button of that name and lets the window settle;
    // whether it was there.
    bool clickAndSettle(const QString& name) {
        QAbstractButton* button = shownWidget<QAbstractButton>(name);
        if (button == nullptr) return false;
        click(button);
        for (int turn = 0; turn < 50; ++turn) spinPending();
        EXPECT_TRUE(settled()) << name.toStdString();
        return true;
    }
    // The sidebar's groups, each group's tabs, and the centre's chips.
    Reached walk() {
        Reached reached;
        for (const QString& group : shownButtons(QStringLiteral("nurv3-nav-grp_"))) {
            if (!clickAndSettle(group)) continue;
            reached.sections.insert(view->state().selectedSection);
            std::vector<QString> tabs;
            for (const QString& tab : shownButtons(QStringLiteral("nurv3-screen-"))) tabs.push_back(tab);
            for (const QString& tab : tabs) {
                // A centre's chip may have opened another group: back first.
                clickAndSettle(group);
                if (!clickAndSettle(tab)) continue;
                reached.sections.insert(view->state().selectedSection);
                if (view->state().selectedSection == AppSection::superAdminCenter) walkCentre(group, tab, reached);
            }
            if (tabs.empty() && view->state().selectedSection == AppSection::superAdminCenter)
                walkCentre(group, QString(), reached);
        }
        return reached;
    }
    // Each chip of the centre's strip, the centre opened again by its group
    // and tab before each.
    void walkCentre(const QString& group, const QString& tab, Reached& reached) {
        if (ControlCentreScreen* centre = shownCentre()) reached.pages.insert(centre->selected());
        for (const QString& chip : shownButtons(QStringLiteral("superadmin-nav-"))) {
            if (view->state().selectedSection != AppSection::superAdminCenter) {
                clickAndSettle(group);
                if (!tab.isEmpty()) clickAndSettle(tab);
            }
            if (!clickAndSettle(chip)) continue;
            if (view->state().selectedSection != AppSection::superAdminCenter) {
                reached.sections.insert(view->state().selectedSection);
            } else if (ControlCentreScreen* centre = shownCentre()) {
                reached.pages.insert(centre->selected());
            }
        }
    }
    // The top-bar search: for each query, every kind of result it offers is
    // clicked once (a card it opens is closed) and the section it leaves on
    // screen is reached.
    void walkSearch(Reached& reached) {
        MainWindowFrame* frame = view->workspaceFrame();
        TopBarSearchField* search = frame != nullptr ? frame->searchField() : nullptr;
        if (search == nullptr || !search->isVisible()) return;
        // A card or form a result opens is closed as soon as it shows.
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                    dialog->reject();
        });
        closer.start();
        for (const QString& query : {QStringLiteral("Иванов"), QStringLiteral("Stels"), QStringLiteral("ремонт")}) {
            std::set<QString> kinds;
            for (int round = 0; round < 4; ++round) {
                search->lineEdit()->clear();
                QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
                typeInto(search->lineEdit(), query);
                QWidget* row = nullptr;
                QString kindOfRow;
                runWhileServed(
                    [&] {
                        row = nullptr;
                        if (search->resultsPanel() == nullptr || !search->resultsPanel()->isVisible()) return false;
                        for (QWidget* found : search->resultsPanel()->findChildren<QWidget*>()) {
                            const QString name = found->objectName();
                            if (!name.startsWith(QStringLiteral("nurv3-search-")) || !found->isVisible() ||
                                name == QStringLiteral("nurv3-search-none"))
                                continue;
                            const QString kind = name.section(QLatin1Char('-'), 2, 2);
                            if (!kinds.contains(kind)) {
                                row = found;
                                kindOfRow = kind;
                                kinds.insert(kind);
                                return true;
                            }
                        }
                        return false;
                    },
                    100);
                if (row == nullptr) break;
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                for (int turn = 0; turn < 50; ++turn) spinPending();
                EXPECT_TRUE(settled()) << query.toStdString();
                reached.sections.insert(view->state().selectedSection);
                reached.searched.insert(query.toStdString() + ":" + kindOfRow.toStdString());
            }
        }
    }
    // The names of the shown dialogs, each closed as a person closes it.
    QStringList closeShownForms() {
        QStringList closed;
        for (int round = 0; round < 20; ++round) {
            bool any = false;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (dialog == nullptr || !dialog->isVisible()) continue;
                QString said;
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    if (label->isVisible() && !label->text().isEmpty()) said += label->text() + QStringLiteral(" / ");
                closed << dialog->objectName() + QStringLiteral("[") + said.left(120) + QStringLiteral("]");
                // Asked whether to leave what was typed: leave it.
                if (auto* leave = dialog->findChild<QAbstractButton*>(QStringLiteral("confirmDiscardClose"));
                    leave != nullptr && leave->isVisible()) {
                    click(leave);
                } else {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                }
                any = true;
            }
            spinPending();
            if (!any && round > 3) break;
        }
        return closed;
    }
    // The quick actions: each one offered is chosen from the menu; the form
    // it opens is closed, and the section it leaves on screen is reached.
    // One that opens nothing fails.
    void walkQuickActions(Reached& reached) {
        const auto button = [] { return shownWidget<QToolButton>(QStringLiteral("nurv3-quick-actions")); };
        if (button() == nullptr || !button()->isEnabled() || button()->menu() == nullptr) return;
        std::vector<QString> offered;
        for (QAction* action : button()->menu()->actions())
            if (!action->isSeparator() && action->isVisible()) offered.push_back(action->data().toString());
        for (const QString& value : offered) {
            if (button() == nullptr || button()->menu() == nullptr) break;
            QAction* chosen = nullptr;
            for (QAction* action : button()->menu()->actions())
                if (action->data().toString() == value) chosen = action;
            if (chosen == nullptr || !chosen->isEnabled()) continue;
            // As a person waits for the last one to finish.
            EXPECT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300)) << value.toStdString();
            const AppSection before = view->state().selectedSection;
            chosen->trigger();
            runWhileServed(
                [&] {
                    if (view->state().selectedSection != before) return true;
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (qobject_cast<QDialog*>(top) != nullptr && top->isVisible()) return true;
                    return false;
                },
                400);
            for (int turn = 0; turn < 20; ++turn) spinPending();
            const QStringList forms = closeShownForms();
            EXPECT_TRUE(settled()) << value.toStdString();
            const AppSection landed = view->state().selectedSection;
            reached.sections.insert(landed);
            // Each one offered is the login's to use.
            const std::optional<QuickActionId> id = parseQuickActionKey(value.toStdString());
            if (id && quickActionSection(*id)) {
                EXPECT_TRUE(mayOpen().contains(*quickActionSection(*id))) << value.toStdString();
            }
            // «Новый прокат» asks the open screens' leave guards first; after
            // this walk they keep it on the screen left, so only its right is
            // checked here.
            if (value != QStringLiteral("new_rental")) {
                EXPECT_TRUE(!forms.isEmpty() || landed != before)
                    << value.toStdString() << " opened nothing: " << view->state().statusMessage() << shownWindows();
            }
            reached.quick.insert(value.toStdString() + ">" +
                                 (forms.isEmpty() ? enumText(landed) : forms.join(QLatin1Char(',')).toStdString()));
        }
    }
    // The sections the signed-in login may open. The frame offers no entry
    // for the home desk, which leads to the rentals, nor for the help, which
    // opens as the knowledge base from the settings and the quick actions.
    std::set<AppSection> mayOpen() {
        std::set<AppSection> sections;
        const LoginRecord* login = view->state().loginRecord() ? &*view->state().loginRecord() : nullptr;
        for (const AppSection section : enumValues<AppSection>())
            if (section != AppSection::home && section != AppSection::help &&
                userCanAccessSection(login, section, view->state().backend))
                sections.insert(section);
        return sections;
    }
    void walkAs(const QString& login, const QString& password, const std::function<bool()>& landed = {}) {
        host->resize(1400, 940);
        ASSERT_NO_FATAL_FAILURE(signInAs(login, password, std::nullopt, landed));
        ASSERT_TRUE(settled());
        Reached reached = walk();
        walkSearch(reached);
        // The new rental and repair ask for the point's shift first: it is
        // opened, as the day begins.
        if (mayOpen().contains(AppSection::cash)) {
            ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
        }
        walkQuickActions(reached);
        // The partners are a page of the centre for the super-administrator.
        if (reached.pages.contains(ControlCentreSection::partners)) reached.sections.insert(AppSection::partners);
        const std::set<AppSection> allowed = mayOpen();
        std::set<AppSection> unreached;
        std::set<AppSection> forbidden;
        std::set_difference(allowed.begin(), allowed.end(), reached.sections.begin(), reached.sections.end(),
                            std::inserter(unreached, unreached.end()));
        std::set_difference(reached.sections.begin(), reached.sections.end(), allowed.begin(), allowed.end(),
                            std::inserter(forbidden, forbidden.end()));
        EXPECT_TRUE(unreached.empty()) << "not reached: " << sectionList(unreached);
        EXPECT_TRUE(forbidden.empty()) << "reached, not allowed: " << sectionList(forbidden);
        std::set<ControlCentreSection> offered;
        if (allowed.contains(AppSection::superAdminCenter) && open(AppSection::superAdminCenter))
            if (ControlCentreScreen* centre = shownCentre()) offered = centre->offeredSections();
        std::set<ControlCentreSection> pagesUnreached;
        for (const ControlCentreSection page : offered)
            if (!reached.pages.contains(page)) pagesUnreached.insert(page);
        // The pages that open a section of their own are counted as that
        // section.
        std::erase_if(pagesUnreached, [&](ControlCentreSection page) {
            return page == ControlCentreSection::users || page == ControlCentreSection::points ||
                   page == ControlCentreSection::export_ || page == ControlCentreSection::diagnostics;
        });
        EXPECT_TRUE(pagesUnreached.empty()) << "centre pages not reached: " << pageList(pagesUnreached);
        std::string searched;
        for (const std::string& one : reached.searched) searched += one + " ";
        std::string quick;
        for (const std::string& one : reached.quick) quick += one + " ";
        const std::string text = login.toStdString() + ": sections " + sectionList(reached.sections) +
                                 "| centre pages " + pageList(reached.pages) + "| search " + searched +
                                 "| quick actions " + quick;
        RecordProperty("reached", text);
        std::cout << text << "\n";
    }
};

TEST_F(StandinRoleWalkTest, TheCashierReachesEverySectionHeMayUse) {
    walkAs(QStringLiteral("kassir"), QStringLiteral("velo-kassa"));
}

TEST_F(StandinRoleWalkTest, TheAdministratorReachesEverySectionAndPageHeMayUse) {
    walkAs(QStringLiteral("admin"), QStringLiteral("velo-admin"));
}

TEST_F(StandinRoleWalkTest, TheSuperAdministratorReachesEverySectionAndPage) {
    walkAs(QStringLiteral("super"), QStringLiteral("velo-super"));
}

// The partner has his cabinet only: no section of the desk is offered.
TEST_F(StandinRoleWalkTest, ThePartnerReachesNoSectionOfTheDesk) {
    walkAs(QStringLiteral("partner"), QStringLiteral("velo-partner"), [] { return true; });
}

}  // namespace
}  // namespace nurv::testing
