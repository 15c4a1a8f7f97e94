/*
 * Runs the tour ticker over a tree of fake views with a fake clock, so nothing waits and no real
 * widget is needed. A test places its views, calls run() with the steps and makes the polls by
 * hand through ticks(). A poll looks for the current step's targets in the tree, after which the
 * ticker outlines the target, counts a miss or moves the controller to another step. Scrolling and
 * the delay after a tap run on the clock, which stands still until a test advances it.
 */
#include "shell/tours/tour_overlay_ticker.h"
#include "core/startup/guided_tour_controller.h"

#include <gtest/gtest.h>

#include "fake_tour_view.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using testing::FakeTourView;

// Tests pass the key "absent", which no view here carries, to get a target that cannot be found.
GuideTarget keyed(const char* key) {
    GuideTarget t;
    t.key = key;
    return t;
}
GuideTarget text(const char* words, NurvGuideFrame frame = NurvGuideFrame::button, bool buttonOnly = false) {
    GuideTarget t;
    t.text = words;
    t.frame = frame;
    t.buttonOnly = buttonOnly;
    return t;
}
GuidedTourStep step(GuideTarget target, NurvGuideAdvance advance = NurvGuideAdvance::tap) {
    GuidedTourStep s;
    s.title = "Шаг";
    s.target = std::move(target);
    s.advance = advance;
    return s;
}

// The application: a page under the route stack, with room for a dialog.
class TourOverlayTickerTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so root_ must stay declared
    // before routes_ and routes_ before page_: each is added to the one before it.
    TourOverlayTickerTest()
        : root_(QRectF(0, 0, 1000, 700)),
          routes_(root_.add(QRectF(0, 0, 1000, 700), kTourRouteStack)),
          page_(routes_.add(QRectF(0, 0, 1000, 700), kTourColumn)) {}

    void run(std::vector<GuidedTourStep> steps, int startAt = 0) {
        // Each call makes a new controller and ticker, so a test can call run() again and start
        // without earlier misses or taps. The views stay as the test left them.
        controller_ = std::make_unique<GuidedTourController>(
            std::vector<GuidedTour>{GuidedTour{"t", "Тур", "", std::move(steps), "Готово"}});
        controller_->startTour("t");
        for (int i = 0; i < startAt; ++i) controller_->nextStep();
        ticker_ = std::make_unique<TourOverlayTicker>(
            *controller_, [this] { return &root_; }, [this] { return shown_; }, clock_);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) ticker_->tick();
    }

    FakeTourView root_;
    FakeTourView& routes_;
    FakeTourView& page_;
    nurv::testing::FakeClock clock_;
    // Declared before ticker_, so at the end of a test the ticker is destroyed first, while the
    // controller and the clock it refers to still exist.
    std::unique_ptr<GuidedTourController> controller_;
    std::unique_ptr<TourOverlayTicker> ticker_;
    bool shown_ = true;
};

TEST_F(TourOverlayTickerTest, TargetBehindADialogIsNotFound) {
    FakeTourView& go = page_.add(QRectF(300, 200, 100, 40), kTourButton | kTourText, QStringLiteral("Выдать"));
    const GuideTarget target = text("Выдать", NurvGuideFrame::button, true);
    EXPECT_EQ(scanTourTargets(root_, {target}, target, {}, true).frames.count(target), 1u);
    // The dialog spans 200 to 600 across and 100 to 400 down, which covers the button. It joins
    // the route stack after the page and so lies above it.
    FakeTourView& dialog = routes_.add(QRectF(200, 100, 400, 300), kTourCard);
    EXPECT_TRUE(scanTourTargets(root_, {target}, target, {}, true).found.empty());
    // A dialog elsewhere leaves it visible.
    dialog.setRect(QRectF(700, 500, 200, 100));
    EXPECT_EQ(scanTourTargets(root_, {target}, target, {}, true).found.count(target), 1u);
    // Off the screen, or not laid out, is not found either.
    go.setRect(QRectF(1100, 200, 100, 40));
    EXPECT_TRUE(scanTourTargets(root_, {target}, target, {}, true).found.empty());
    go.setRect(std::nullopt);
    EXPECT_TRUE(scanTourTargets(root_, {target}, target, {}, true).found.empty());
}

TEST_F(TourOverlayTickerTest, ClippedTargetScrollsIntoViewOverTwoHundredMsThenTicks) {
    FakeTourView& clip = page_.add(QRectF(0, 0, 1000, 400), kTourClip);
    FakeTourView& go = clip.add(QRectF(300, 600, 100, 40), kTourButton | kTourText, QStringLiteral("Выдать"));
    // The clip shows y from 0 to 400, and the button at 600 lies below it. Moving the offset from
    // 0 to 300 ends with the button at 180, in view.
    go.setScrollMove(0, 300, QRectF(300, 180, 100, 40));
    run({step(text("Выдать", NurvGuideFrame::button, true))});
    ticker_->tick();
    EXPECT_TRUE(ticker_->scrolling());
    EXPECT_FALSE(ticker_->highlight().has_value());  // nothing is outlined while it scrolls
    ASSERT_EQ(go.offsets(), std::vector<double>{0.0});
    clock_.advance(std::chrono::milliseconds(96));
    EXPECT_GT(go.offsets().back(), 0.0);
    EXPECT_LT(go.offsets().back(), 300.0);
    // At 192 ms the scroll is still short of its end. The next 16 ms frame, at 208, is past the
    // 200 ms and must land on exactly 300 without overshooting.
    clock_.advance(std::chrono::milliseconds(96));
    EXPECT_LT(go.offsets().back(), 300.0);
    clock_.advance(std::chrono::milliseconds(16));
    EXPECT_EQ(go.offsets().back(), 300.0);
    EXPECT_FALSE(ticker_->scrolling());
    // The tick after the next frame finds it in place without a poll.
    EXPECT_FALSE(ticker_->highlight().has_value());
    clock_.advance(std::chrono::milliseconds(16));
    ASSERT_TRUE(ticker_->highlight().has_value());
    EXPECT_TRUE(ticker_->highlight()->rect.intersects(QRectF(300, 180, 100, 40)));
    for (std::size_t i = 1; i < go.offsets().size(); ++i) EXPECT_GE(go.offsets()[i], go.offsets()[i - 1]);
}

TEST_F(TourOverlayTickerTest, MissingTapTargetShowsFromTheSixteenthMissOnly) {
    struct Case {
        NurvGuideAdvance advance;
        int ticks;
        bool missing;
    };
    for (const Case& c : std::vector<Case>{{NurvGuideAdvance::tap, 15, false},
                                           {NurvGuideAdvance::tap, 16, true},
                                           {NurvGuideAdvance::manual, 40, false}}) {
        // A new ticker starts each case with no misses. The single step also leaves no earlier one
        // to rewind to when the misses pass eight.
        run({step(keyed("absent"), c.advance)});
        ticks(c.ticks);
        EXPECT_EQ(ticker_->misses(), c.ticks);
        EXPECT_EQ(ticker_->missing(), c.missing) << c.ticks;
        EXPECT_FALSE(ticker_->highlight().has_value());
    }
}

TEST_F(TourOverlayTickerTest, OptionalAbsentStepPassesAtOnceAndSkipTargetsPass) {
    GuidedTourStep maybe = step(text("Залог"), NurvGuideAdvance::manual);
    maybe.optional = true;
    GuidedTourStep skipped = step(keyed("absent"));
    skipped.skipWhenPresent = text("Закрыть смену");
    page_.add(QRectF(10, 10, 120, 30), kTourText, QStringLiteral("Закрыть смену"));
    // One poll passes one step here, so the two steps need two ticks. The third step keeps the
    // tour from finishing, so the index can be read as 2.
    run({maybe, skipped, step(keyed("absent"))});
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 1);
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 2);
}

TEST_F(TourOverlayTickerTest, EightMissesRewindToTheStepWhoseEvidenceWentAway) {
    page_.add(QRectF(900, 20, 40, 40), kTourButton).withIcon(QString::fromUtf8(kRowMenuIcon));
    FakeTourView& item = page_.add(QRectF(700, 60, 200, 30), kTourButton | kTourText, QStringLiteral("Закрыть прокат"));
    GuideTarget menu;
    menu.icon = kRowMenuIcon;
    GuidedTourStep open = step(menu);
    // Finding the item of the next step means that the menu is open, so the tour moves on without
    // a tap. Once the item is gone, the same evidence tells which step to return to.
    open.nextEvidence = text("Закрыть прокат");
    GuidedTourStep pick = step(text("Закрыть прокат"));
    pick.nextEvidence = text("Возврат");
    run({open, pick});
    ticks(1);  // the evidence is there: on to the menu item
    ASSERT_EQ(controller_->stepIndex(), 1);
    ticks(1);
    EXPECT_TRUE(ticker_->highlight().has_value());
    page_.remove(item);  // the menu closed
    // Seven misses are not enough, and the eighth returns to step 0, whose menu button is still on
    // the page. The second step cannot move forward, as its own evidence is not in the tree.
    ticks(7);
    EXPECT_EQ(controller_->stepIndex(), 1);
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 0);
}

TEST_F(TourOverlayTickerTest, TapInsideTheTargetAdvancesAfterTheDelayOrWhenItGoesAway) {
    FakeTourView& go = page_.add(QRectF(300, 200, 100, 40), kTourButton | kTourText, QStringLiteral("Готово"));
    run({step(text("Готово", NurvGuideFrame::button, true)), step(keyed("absent"))});
    ticks(1);
    ASSERT_TRUE(ticker_->primaryFrame().has_value());
    EXPECT_EQ(ticker_->primaryFrame()->rect, QRectF(300, 200, 100, 40));
    ticker_->pointerDown(QPointF(297.5, 220));  // 2.5 px outside
    EXPECT_FALSE(ticker_->tapped());
    // The target starts at x = 300: a press 1.5 px outside still counts and one 2.5 px outside
    // does not.
    ticker_->pointerDown(QPointF(298.5, 220));
    EXPECT_TRUE(ticker_->tapped());
    clock_.advance(std::chrono::milliseconds(599));
    EXPECT_EQ(controller_->stepIndex(), 0);
    // The step changes at 600 ms from the clock alone, without another tick.
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(controller_->stepIndex(), 1);

    // Pressed, then gone before the delay: the next tick moves on.
    run({step(text("Готово", NurvGuideFrame::button, true)), step(keyed("absent"))});
    ticks(1);
    ticker_->pointerDown(QPointF(350, 220));
    page_.remove(go);
    // The clock has not moved since the press, so the target's disappearance alone completes the
    // step.
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 1);
}

TEST_F(TourOverlayTickerTest, GreyTargetIsShownAsDisabledBesideTheCard) {
    FakeTourView& sell = page_.add(QRectF(300, 200, 100, 40), kTourButton | kTourText, QStringLiteral("Продать"));
    sell.setEnabled(false);
    run({step(text("Продать", NurvGuideFrame::button, true))});
    ticks(1);
    // A grey control is still found and outlined, so it is reported as disabled rather than as
    // missing.
    EXPECT_TRUE(ticker_->disabled());
    EXPECT_TRUE(ticker_->sideFirst());
    ASSERT_TRUE(ticker_->highlight().has_value());
    ticker_->pointerDown(QPointF(350, 220));  // a grey control does not count as tapped
    EXPECT_FALSE(ticker_->tapped());
}

TEST_F(TourOverlayTickerTest, BlockTargetBlocksAndDoneWhenGoneFinishesTheStep) {
    FakeTourView& alert = page_.add(QRectF(100, 100, 300, 40), kTourText, QStringLiteral("Операция не выполнена"));
    FakeTourView& choose = page_.add(QRectF(100, 300, 300, 40), kTourText, QStringLiteral("Выберите клиента"));
    GuidedTourStep client = step(text("Выберите клиента"), NurvGuideAdvance::manual);
    client.blockTarget = text("Операция не выполнена");
    client.doneWhenGone = text("Выберите клиента");
    run({client, step(keyed("absent"))});
    ticks(1);
    EXPECT_TRUE(ticker_->blocked());
    page_.remove(alert);
    ticks(1);
    EXPECT_FALSE(ticker_->blocked());
    EXPECT_TRUE(ticker_->highlight().has_value());
    // A manual step's done-when-gone target counts only while the target stays.
    page_.remove(choose);
    // The step's own target has the same text and vanished with it, so this manual step stays
    // where it is.
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 0);

    // A tap step moves on once the watched text, seen before, is gone.
    FakeTourView& sum = page_.add(QRectF(100, 300, 300, 40), kTourButton | kTourText, QStringLiteral("Сумма сходится"));
    GuidedTourStep confirm = step(text("Сумма сходится", NurvGuideFrame::button, true));
    confirm.doneWhenGone = text("Сумма сходится", NurvGuideFrame::button, true);
    run({confirm, step(keyed("absent"))});
    // These ticks let the ticker see the watched text while it is there. No tap is made, so the
    // later move comes from the disappearance alone.
    ticks(2);
    EXPECT_EQ(controller_->stepIndex(), 0);
    page_.remove(sum);
    ticks(1);
    EXPECT_EQ(controller_->stepIndex(), 1);
}

TEST_F(TourOverlayTickerTest, AlsoHighlightedRowsMergeIntoOneOutline) {
    FakeTourView& first = page_.add(QRectF(100, 100, 400, 50), kTourTapRow);
    first.add(QRectF(110, 110, 200, 30), kTourText, QStringLiteral("По фактическому времени"));
    FakeTourView& second = page_.add(QRectF(100, 200, 400, 50), kTourTapRow);
    second.add(QRectF(110, 210, 200, 30), kTourText, QStringLiteral("По изначальному расчету"));
    GuidedTourStep sum = step(text("По фактическому времени", NurvGuideFrame::row), NurvGuideAdvance::manual);
    sum.alsoHighlight = {text("По изначальному расчету", NurvGuideFrame::row)};
    run({sum});
    ticks(1);
    ASSERT_TRUE(ticker_->highlight().has_value());
    // The row frame takes the whole tap row instead of the 200 by 30 text inside it. The rows span
    // 100 to 150 and 200 to 250, so the joint outline is 150 high and includes the gap, while the
    // primary frame below stays the first row.
    EXPECT_EQ(ticker_->highlight()->rect, QRectF(100, 100, 400, 150));
    EXPECT_EQ(ticker_->highlight()->cornerRadius, 12);
    EXPECT_EQ(ticker_->primaryFrame()->rect, QRectF(100, 100, 400, 50));
}

TEST_F(TourOverlayTickerTest, FirstOfferWaitsForTheAccountButton) {
    // run() is not used here because it starts a tour. The greeting needs no tours, so the
    // catalogue can be empty.
    controller_ = std::make_unique<GuidedTourController>(std::vector<GuidedTour>{});
    ticker_ = std::make_unique<TourOverlayTicker>(
        *controller_, [this] { return &root_; }, [] { return true; }, clock_);
    EXPECT_TRUE(ticker_->pollingNeeded());
    ticks(3);
    EXPECT_FALSE(controller_->greeted());
    page_.add(QRectF(940, 10, 40, 40), kTourButton).withKey(QStringLiteral("nurv3-account"));
    ticks(1);
    EXPECT_TRUE(controller_->greeted());
    EXPECT_TRUE(controller_->pickerOpen());
    // The learner has been greeted and no tour is running, so there is nothing left to poll for.
    EXPECT_FALSE(ticker_->pollingNeeded());
}

}  // namespace
}  // namespace nurv
