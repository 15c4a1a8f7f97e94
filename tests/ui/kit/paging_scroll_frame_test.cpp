/*
 * Drives the paging of a scrolled list with a hand-moved clock, so a pause passes only when a test
 * advances it. A distance to the end given by onScrolled starts, restarts or cancels a pause, and
 * the load callback passed to update runs when that pause runs out. The early tests feed distances
 * directly, while the later ones attach a real scroll area whose bar supplies them. The last test
 * checks apart from the frame how a scroll bar's state becomes the distance to report, or none.
 */
#include "ui/kit/paging_scroll_frame.h"

#include "support/fake_clock.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace nurv {
namespace {

using testing::FakeClock;

// The clock is declared before the frame because the frame is built on it and must be destroyed
// first.
class PagingScrollFrameTest : public ::testing::Test {
protected:
    FakeClock clock;
    PagedScrollList frame{clock};
    int loads = 0;
    std::function<void()> load = [this] { ++loads; };
};

TEST_F(PagingScrollFrameTest, TwoScrollsNearTheEndWithinThePauseAskForOnePage) {
    frame.update(true, false, 1, load);
    // The trigger distance itself still counts as near the end; one pixel more does not.
    frame.onScrolled(kPagingTriggerDistance);
    clock.advance(std::chrono::milliseconds(100));
    frame.onScrolled(10);
    // The second scroll starts the pause again.
    clock.advance(std::chrono::milliseconds(100));
    // Here 200 ms have passed since the first scroll but only 100 since the second; the load comes
    // by 120 ms after the second.
    EXPECT_EQ(loads, 0);
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(loads, 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 1);
}

TEST_F(PagingScrollFrameTest, NothingIsAskedFarFromTheEndWhileLoadingOrWithoutMore) {
    struct Case {
        bool canLoadMore;
        bool loadingMore;
        int distance;
    };
    for (const Case& c : {Case{true, false, kPagingTriggerDistance + 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        // A fresh list for each case, so no pause or mark carries over from the one before.
        PagedScrollList own(clock);
        int asked = 0;
        own.update(c.canLoadMore, c.loadingMore, 1, [&asked] { ++asked; });
        own.onScrolled(c.distance);
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(asked, 0) << c.distance;
    }
}

// The end moved away during the pause (the person scrolled back, or a
// rebuild's rows lengthened the list): the pause asks for nothing.
TEST_F(PagingScrollFrameTest, AScrollAwayFromTheEndDuringThePauseCancelsTheRequest) {
    frame.update(true, false, 1, load);
    frame.onScrolled(0);
    clock.advance(std::chrono::milliseconds(60));
    frame.onScrolled(kPagingTriggerDistance + 1);
    EXPECT_FALSE(frame.loadPending());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 0);
}

TEST_F(PagingScrollFrameTest, AResetKeyChangeDuringThePauseCancelsTheRequest) {
    frame.update(true, false, 1, load);
    frame.onScrolled(0);
    clock.advance(std::chrono::milliseconds(60));
    frame.update(true, false, 2, load);
    EXPECT_FALSE(frame.loadPending());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 0);
    // The keys so far were 1, then 2: the first key is no change, so only the switch counts.
    EXPECT_EQ(frame.generation(), 1);
    // The same key again keeps a new pause.
    frame.onScrolled(0);
    frame.update(true, false, 2, load);
    clock.advance(kPagingPause);
    EXPECT_EQ(loads, 1);
}

TEST_F(PagingScrollFrameTest, AFailingLoadClearsTheInFlightMarkSoTheNextScrollAsksAgain) {
    int attempts = 0;
    // The exception has to stay inside the frame: one that escaped through the clock's advance
    // would fail the test. No update comes between the attempts, so the frame itself must clear
    // the mark.
    frame.update(true, false, 1, [&attempts] {
        ++attempts;
        throw std::runtime_error("offline");
    });
    frame.onScrolled(0);
    clock.advance(kPagingPause);
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(frame.inFlight());
    frame.onScrolled(0);
    clock.advance(kPagingPause);
    EXPECT_EQ(attempts, 2);
}

TEST_F(PagingScrollFrameTest, AttachedToAScrollAreaItFollowsScrollingAndShowsTheLoadingBar) {
    QScrollArea area;
    area.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* tall = new QLabel(QStringLiteral("строки"));
    tall->setMinimumHeight(2000);
    column->addWidget(tall);
    area.setWidget(content);
    area.show();
    frame.attach(&area);
    frame.update(true, false, 1, load);
    QScrollBar* bar = area.verticalScrollBar();
    // Guards the positions below: with a range over 1000, value 100 is more than 900 px from the
    // end.
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(100);  // far from the end
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 0);
    bar->setValue(bar->maximum() - 100);
    clock.advance(kPagingPause);
    EXPECT_EQ(loads, 1);
    ASSERT_NE(frame.loadingBar(), nullptr);
    EXPECT_FALSE(frame.loadingBar()->isVisible());
    frame.update(true, true, 1, load);
    EXPECT_TRUE(frame.loadingBar()->isVisible());
    // Both bottoms are in the area's coordinates, so equality means the bar lies flush with its
    // lower edge.
    EXPECT_EQ(frame.loadingBar()->geometry().bottom(), area.rect().bottom());
}

TEST_F(PagingScrollFrameTest, AShortContentThatNeverScrollsNeverAsks) {
    QScrollArea area;
    area.resize(300, 400);
    auto* content = new QLabel(QStringLiteral("одна строка"));
    area.setWidget(content);
    area.show();
    frame.attach(&area);
    frame.update(true, false, 1, load);
    // Update alone, even with more to load, starts no pause.
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
}

// What a history list tells its paging: a page only on the person's
// scroll or while a filter they chose does not fill the list; a list that
// fits drops a pending page; a layout drops one only far from the end.
TEST(HistoryPagingDistance, APageIsBegunOnlyByAScrollOrAChosenFilter) {
    constexpr int kFar = kPagingTriggerDistance + 1;
    constexpr int kNone = -1;
    struct Case {
        int maximum;
        int value;
        bool scrolled;
        bool filling;
        int told;  // kNone: nothing
    };
    // A scroll reports maximum minus value, as 1000 - 900 = 100. Without one, 200 stays untold but
    // kFar is told, since it can only cancel. A list that fits gives the largest int, beyond the
    // trigger, unless a filter is filling it: then 0, which asks for a page.
    const Case cases[] = {
        {0, 0, false, false, std::numeric_limits<int>::max()},
        {0, 0, true, false, std::numeric_limits<int>::max()},
        {200, 0, false, false, kNone},
        {200, 0, true, false, 200},
        {kFar, 0, false, false, kFar},
        {1000, 900, false, false, kNone},
        {1000, 900, true, false, 100},
        {0, 0, false, true, 0},
        {200, 0, false, true, 200},
        {1000, 0, false, true, 1000},
    };
    for (const Case& c : cases) {
        QScrollBar bar;
        // The range goes first: a scroll bar clamps its value to the current range, so 900 would
        // be cut to the default maximum of 99.
        bar.setRange(0, c.maximum);
        bar.setValue(c.value);
        const std::optional<int> told = historyPagingDistance(bar, c.scrolled, c.filling);
        EXPECT_EQ(told.value_or(kNone), c.told)
            << c.maximum << " " << c.value << " scrolled " << c.scrolled << " filling " << c.filling;
    }
}

}  // namespace
}  // namespace nurv
