#pragma once
// The row menus of the rentals and the repairs as a person finds them by a
// right click, over the all-sections fixture: each entry absent, offered
// disabled or offered enabled; over the signed catalogues' fixture as well.

#include "rentals/operations/rules/rental_row_predicates.h"
#include "repairs/screens/list/repairs_list_view.h"

#include "standin_signed_catalogues.h"

#include <QMenu>
#include <QWidgetAction>

#include <map>
#include <string>

namespace nurv::testing {

// An entry of a row's menu: absent, offered disabled, offered enabled.
enum class Offer { absent, disabled, enabled };

inline std::string offerText(Offer offer) {
    return offer == Offer::absent ? "absent" : offer == Offer::disabled ? "disabled" : "enabled";
}

using Menu = std::map<std::string, Offer>;

inline std::string menuText(const Menu& menu) {
    std::string text;
    for (const auto& [id, offer] : menu) text += id + "=" + offerText(offer) + " ";
    return text;
}

inline Offer offerOf(const Menu& menu, const std::string& id) {
    const auto found = menu.find(id);
    return found == menu.end() ? Offer::absent : found->second;
}

template <typename Base>
class StandinRowMenuSteps : public Base {
protected:
    static QMenu* shownRowMenu() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top);
                menu != nullptr && menu->objectName() == QStringLiteral("row-context-menu") && menu->isVisible())
                return menu;
        return nullptr;
    }
    // The row's menu by a right click: each entry's offer. Every disabled
    // entry is clicked as well; the menu is closed after.
    Menu rowMenu(DataListView* table, int row) {
        Menu entries;
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        EXPECT_TRUE(this->runWhileServed([&] { return (menu = shownRowMenu()) != nullptr; }, 100));
        if (menu == nullptr) return entries;
        for (QAction* action : menu->findChildren<QAction*>()) {
            const QString name = action->objectName();
            if (!name.startsWith(QStringLiteral("context-action-"))) continue;
            entries[name.mid(15).toStdString()] = action->isEnabled() ? Offer::enabled : Offer::disabled;
            if (action->isEnabled()) continue;
            auto* widgetEntry = qobject_cast<QWidgetAction*>(action);
            if (QWidget* entry = widgetEntry != nullptr ? widgetEntry->defaultWidget() : nullptr; entry != nullptr)
                QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        }
        if (QMenu* still = shownRowMenu(); still != nullptr) still->close();
        for (int turn = 0; turn < 20; ++turn) spinPending();
        return entries;
    }
    // The menu of the first rental the shown list holds that is running (or
    // not); nothing is opened or filtered first.
    Menu shownRentalMenu(bool running) {
        RentalsScreen* list = nullptr;
        int found = -1;
        EXPECT_TRUE(this->runWhileServed(
            [&] {
                list = this->rentalsScreen();
                if (list == nullptr || this->view->state().busy) return false;
                const std::vector<RentalGroup> groups = list->shownGroups();
                for (std::size_t i = 0; i < groups.size() && found < 0; ++i)
                    if (std::any_of(groups[i].records.begin(), groups[i].records.end(), isRentalOpen) == running)
                        found = static_cast<int>(i);
                return found >= 0;
            },
            200))
            << [&] {
                   std::string t;
                   if (list != nullptr)
                       for (const RentalGroup& g : list->shownGroups()) t += g.records.front().status + ",";
                   return t;
               }();
        if (list == nullptr || found < 0) return {};
        return rowMenu(list->list(), found);
    }
    // The rentals section under the quick filter, then its first rental
    // that is running (or not).
    Menu rentalMenu(const QString& quickFilter, bool running) {
        EXPECT_NO_FATAL_FAILURE(this->openSectionOf(AppSection::rental));
        EXPECT_NO_FATAL_FAILURE(this->clickShown(quickFilter));
        return shownRentalMenu(running);
    }
    RepairsListScreen* shownRepairs() const {
        MainWindowFrame* frame = this->view->workspaceFrame();
        auto* list =
            frame != nullptr ? frame->findChild<RepairsListScreen*>(QStringLiteral("repairs_list_screen")) : nullptr;
        return list != nullptr && list->isVisible() ? list : nullptr;
    }
    // The menu of the first repair the shown list holds that is no longer
    // open; nothing is opened or filtered first.
    Menu shownFinishedRepairMenu() {
        RepairsListScreen* list = nullptr;
        int finished = -1;
        EXPECT_TRUE(this->runWhileServed(
            [&] {
                list = shownRepairs();
                if (list == nullptr) return false;
                const std::vector<RepairRecord> repairs = list->shownRepairs();
                for (std::size_t i = 0; i < repairs.size() && finished < 0; ++i)
                    if (repairs[i].status == "issued" || repairs[i].status == "done" || repairs[i].status == "closed")
                        finished = static_cast<int>(i);
                return finished >= 0;
            },
            200))
            << [&] {
                   std::string t;
                   if (list != nullptr)
                       for (const RepairRecord& r : list->shownRepairs()) t += r.status + ",";
                   return t;
               }();
        if (list == nullptr || finished < 0) return {};
        return rowMenu(list->list(), finished);
    }
    // The repairs section's issued ones, then the first no longer open.
    Menu finishedRepairMenu() {
        EXPECT_NO_FATAL_FAILURE(this->openSectionOf(AppSection::repair));
        EXPECT_NO_FATAL_FAILURE(this->clickShown(QStringLiteral("repairs_quick_issued")));
        return shownFinishedRepairMenu();
    }
};

class StandinSignedRowMenusTest : public StandinRowMenuSteps<StandinSignedCataloguesTest> {};

}  // namespace nurv::testing
