// «Мастерская» pages older repairs in as the person scrolls, not on its
// own: the workshop opens on today's repairs, and the history pages hold
// older ones, so a short list that asked for a page whenever it was short
// paged through the whole history on the first open, one window rebuild a
// page.

#include "core/database/ui_preference_store.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "shell/lists/list_filter_preferences.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/paging_scroll_frame.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include "repair_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class RepairsListPagingTest : public RepairDatabaseTest {
protected:
    void SetUp() override {
        RepairDatabaseTest::SetUp();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        preferences->bindPreferenceUser("31");
    }

    // Today's three repairs and sixty of a month ago (the list as the first
    // page of the workshop's history leaves it), and fifty older ones a page.
    static std::vector<RepairRecord> loadedRepairs(Instant now, int pages) {
        std::vector<RepairRecord> repairs;
        for (int i = 0; i < 63 + 50 * pages; ++i) {
            RepairRecord repair;
            repair.id = i + 1;
            repair.bike_name = "Stels " + std::to_string(i);
            repair.status = "done";
            const Instant created = i < 3 ? now : now - std::chrono::hours(24 * 30) - std::chrono::minutes(i);
            repair.created_at = created.toIso8601();
            repairs.push_back(repair);
        }
        return repairs;
    }

    // The shell's config: every page asked for arrives at once and the list
    // is handed its config again on the loop's next turn, as the shell's
    // rebuild does.
    RepairsListConfig config() {
        RepairsListConfig shown;
        shown.repairs = std::make_shared<const std::vector<RepairRecord>>(loadedRepairs(clock.now(), pagesAsked));
        shown.hasMoreHistory = true;
        shown.loadMoreRepairHistory = [this] {
            ++pagesAsked;
            QTimer::singleShot(0, screen.get(), [this] { screen->setConfig(config()); });
        };
        return shown;
    }

    void open(int height = 800) {
        screen = std::make_unique<RepairsListScreen>(*preferences, clock);
        screen->resize(1200, height);
        screen->setConfig(config());
        screen->show();
        QApplication::processEvents();
        // The shell's next rebuild (a notice, the sync's end) hands the shown
        // list its config again.
        screen->setConfig(config());
        QApplication::processEvents();
    }

    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<RepairsListScreen> screen;
    int pagesAsked = 0;
};

TEST_F(RepairsListPagingTest, TheOpeningListOfTodaysRepairsAsksForNoOlderPage) {
    open();
    ASSERT_EQ(screen->shownRepairs().size(), 3u);
    for (int i = 0; i < 20; ++i) {
        clock.advance(kPagingPause);
        QApplication::processEvents();
    }
    EXPECT_EQ(pagesAsked, 0);
}

// A first layout that gives the list less room than its rows for a moment
// (the window's frame lays the section out before its final size) asks for
// no page either: the list fits once laid out, and no one scrolled.
TEST_F(RepairsListPagingTest, AListThatOverflowedOnlyWhileLaidOutAsksForNoPage) {
    screen = std::make_unique<RepairsListScreen>(*preferences, clock);
    screen->resize(1200, 330);
    screen->setConfig(config());
    screen->show();
    QApplication::processEvents();
    ASSERT_EQ(screen->shownRepairs().size(), 3u);
    ASSERT_GT(screen->list()->verticalScrollBar()->maximum(), 0) << "the rows fit the short list";
    screen->resize(1200, 800);
    QApplication::processEvents();
    ASSERT_EQ(screen->list()->verticalScrollBar()->maximum(), 0);
    for (int i = 0; i < 20; ++i) {
        clock.advance(kPagingPause);
        QApplication::processEvents();
    }
    EXPECT_EQ(pagesAsked, 0);
}

// Today's rows of a season's workshop fill the list a little past its end
// (less than the paging distance): laid out, given its config again and
// left alone, the list asks for no page, as a list that fits asks for none.
// Once the person scrolls it, it asks for one.
TEST_F(RepairsListPagingTest, TodaysRowsThatOverflowTheListALittleAskForNoPageUntilThePersonScrolls) {
    open(330);
    ASSERT_EQ(screen->shownRepairs().size(), 3u);
    QScrollBar* bar = screen->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "today's rows fit the list";
    ASSERT_LE(bar->maximum(), kPagingTriggerDistance) << "today's rows reach far past the list's end";
    for (int i = 0; i < 20; ++i) {
        clock.advance(kPagingPause);
        QApplication::processEvents();
    }
    EXPECT_EQ(pagesAsked, 0);
    bar->setValue(bar->maximum());
    clock.advance(kPagingPause);
    QApplication::processEvents();
    EXPECT_EQ(pagesAsked, 1);
}

TEST_F(RepairsListPagingTest, APageIsAskedOnceThePersonScrollsNearTheEnd) {
    // Every date: the sixty-three rows overflow the list.
    preferences->persistListFilterValue(list_filters::kRepairDateFrom, "");
    preferences->persistListFilterValue(list_filters::kRepairDateTo, "");
    open();
    ASSERT_EQ(screen->shownRepairs().size(), 63u);
    QScrollBar* bar = screen->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), kPagingTriggerDistance);
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(pagesAsked, 0) << "far from the end";
    bar->setValue(bar->maximum());
    clock.advance(kPagingPause);
    EXPECT_EQ(pagesAsked, 1);
    // The page's rows lengthen the list: nothing more until the person
    // scrolls near its new end.
    for (int i = 0; i < 20; ++i) {
        clock.advance(kPagingPause);
        QApplication::processEvents();
    }
    EXPECT_EQ(pagesAsked, 1);
}

// The employee dropdown follows the repairs' employees: a list built before
// its first config makes it once, with the config's employees (not first
// empty and then again), keeps it while they stay the same and makes it
// anew when they change.
TEST_F(RepairsListPagingTest, TheEmployeeFilterIsMadeOnceWithTheFirstConfigsEmployees) {
    const auto pickers = [this] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->findChildren<ListFilterDropdown*>(QStringLiteral("repairs_employee_filter"));
    };
    const auto withMasters = [this](std::vector<std::string> masters) {
        RepairsListConfig shown = config();
        auto repairs = std::make_shared<std::vector<RepairRecord>>(*shown.repairs);
        for (std::size_t i = 0; i < masters.size(); ++i) (*repairs)[i].admin_name = masters[i];
        shown.repairs = repairs;
        shown.repairsStamp = 0;
        return shown;
    };
    screen = std::make_unique<RepairsListScreen>(*preferences, clock);
    EXPECT_TRUE(pickers().isEmpty()) << "made before the config";
    screen->setConfig(withMasters({"Ольга", "Иван"}));
    const QList<ListFilterDropdown*> first = pickers();
    ASSERT_EQ(first.size(), 1);
    const QPointer<ListFilterDropdown> made(first.front());
    screen->setConfig(withMasters({"Иван", "Ольга"}));
    EXPECT_EQ(pickers(), first) << "the same employees";
    screen->setConfig(withMasters({"Ольга", "Иван", "Пётр"}));
    const QList<ListFilterDropdown*> changed = pickers();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(made.isNull()) << "another employee: the dropdown is made anew";
}

}  // namespace
}  // namespace nurv::testing
