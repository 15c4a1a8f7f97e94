/*
 * Builds the tour cards and the knowledge card as real widgets and checks them from outside: parts
 * are found by object name, read for their text or presence, and clicked. Step cards get their
 * data from the fixture, whose callbacks count the clicks. The done card reports to callbacks of
 * its test, while the picker acts on a real controller whose state is then checked. Object names
 * and the exact Russian texts are therefore part of what these tests hold fixed.
 */
#include "shell/tours/tour_cards.h"
#include "core/startup/guided_tour_controller.h"
#include "shell/tours/training_tours.h"
#include "ui/kit/guide_step_card.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tour_screenshots.h"

namespace nurv {
namespace {

template <typename T = QWidget>
T* child(QWidget* root, const char* name) {
    // Searches the descendants of root but not root itself, and gives null when no object has both
    // the name and the type. Tests use that null to show that a part is absent.
    return root->findChild<T*>(QString::fromUtf8(name));
}

class TourCardsTest : public ::testing::Test {
protected:
    TourCardsTest() : tours_(trainingTourCatalogue()) {}

    // The data points into the tour, so the tour must outlive the card, and so must the fixture
    // that the callbacks use. The index is not checked and must lie within the steps.
    TourStepCardData stepData(const GuidedTour& tour, int index) {
        TourStepCardData data;
        data.tour = &tour;
        data.stepIndex = index;
        data.step = &tour.steps[static_cast<std::size_t>(index)];
        data.next = [this] { ++nexts_; };
        data.toList = [this] { ++toLists_; };
        data.turnOff = [this] { ++turnOffs_; };
        data.turnOffLabel = "Выключить обучение";
        return data;
    }
    // The step card given `height` px for its content, shown offscreen.
    std::unique_ptr<QWidget> shownAt(TourStepCardData data, int height) {
        std::unique_ptr<QWidget> card(makeTourStepCard(std::move(data)));
        card->show();
        auto* layout = child<GuideStepCardLayout>(card.get(), "guide-step-card-layout");
        EXPECT_NE(layout, nullptr);
        // The card keeps 16 px above and below its content, so a content height of 300 needs a
        // card of 332. Events have to run before the layout takes the new height, and the check
        // below fails if the padding changes.
        card->setFixedHeight(height + 2 * 16);
        QApplication::processEvents();
        EXPECT_EQ(layout->height(), height);
        return card;
    }

    // Tests pick tours by position: 0 is open_shift, 1 issue_rental, 3 repair and 5 close_shift.
    // Card data points into this vector, so it must not change while a card exists.
    std::vector<GuidedTour> tours_;
    int nexts_ = 0;
    int toLists_ = 0;
    int turnOffs_ = 0;
};

TEST_F(TourCardsTest, StepCardContentFollowsTheHeightGiven) {
    const GuidedTour& shift = tours_[0];  // step 0 is a tap step, step 2 a manual one
    struct Case {
        int height;
        int step;
        bool missing;
        const char* advance;
        bool toList, place, notice;
    };
    // The content grows with the height: 100 px has the title and the advance button, 200 adds the
    // way back to the list, 300 adds the place line and the notice. A missing target still changes
    // the button's label at 100, where its notice is left out.
    const std::vector<Case> cases = {
        {100, 0, true, "Пропустить шаг", false, false, false}, {100, 2, false, "Дальше", false, false, false},
        {200, 0, true, "Пропустить шаг", true, false, false},  {200, 2, false, "Дальше", true, false, false},
        {300, 0, true, "Пропустить шаг", true, true, true},    {300, 2, false, "Дальше", true, true, false},
    };
    for (const Case& c : cases) {
        TourStepCardData data = stepData(shift, c.step);
        data.missing = c.missing;
        auto card = shownAt(data, c.height);
        SCOPED_TRACE(c.height);
        ASSERT_NE(child(card.get(), "nurv-guide-step"), nullptr);
        auto* next = child<QPushButton>(card.get(), "nurv-guide-next");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->text(), QString::fromUtf8(c.advance));
        EXPECT_EQ(child<QLabel>(card.get(), "nurv-guide-step-title")->text(),
                  QString::fromStdString(shift.steps[static_cast<std::size_t>(c.step)].title));
        EXPECT_EQ(child(card.get(), "nurv-guide-to-list") != nullptr, c.toList);
        EXPECT_EQ(child(card.get(), "nurv-guide-step-place") != nullptr, c.place);
        EXPECT_EQ(child(card.get(), "nurv-guide-step-missing") != nullptr, c.notice);
        QTest::mouseClick(next, Qt::LeftButton);
    }
    // One click per card. The count runs on over the whole loop because the fixture lives through
    // it.
    EXPECT_EQ(nexts_, static_cast<int>(cases.size()));
}

TEST_F(TourCardsTest, FullCardShowsOneNoticeInOrderAndItsButtons) {
    const GuidedTour& rental = tours_[1];
    struct Case {
        bool blocked, disabled, missing;
        std::optional<std::string> hint;
        const char* key;
        std::string text;
    };
    // Blocked wins over disabled, and disabled over missing: the first case sets all three and a
    // hint, yet shows the block text alone. For a grey target the step's own hint replaces the
    // general text, which is used when there is no hint.
    const std::vector<Case> cases = {
        {true, true, true, "x", "nurv-guide-step-blocked", rental.steps[1].blockText},
        {false, true, true, "Своя подсказка", "nurv-guide-step-off", "Своя подсказка"},
        {false, true, false, std::nullopt, "nurv-guide-step-off", kGreyTargetText},
        {false, false, true, std::nullopt, "nurv-guide-step-missing", kMissingTargetText},
    };
    for (const Case& c : cases) {
        TourStepCardData data = stepData(rental, 1);
        data.blocked = c.blocked;
        data.disabled = c.disabled;
        data.missing = c.missing;
        data.disabledHint = c.hint;
        // Tall enough for the notice: the test above finds it at 300 and not at 200.
        auto card = shownAt(data, 320);
        int notices = 0;
        for (const char* key : {"nurv-guide-step-blocked", "nurv-guide-step-off", "nurv-guide-step-missing"}) {
            notices += child(card.get(), key) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(notices, 1) << c.key;
        auto* notice = child<QLabel>(card.get(), c.key);
        ASSERT_NE(notice, nullptr) << c.key;
        EXPECT_EQ(notice->text(), QString::fromStdString(c.text));
    }
    auto card = shownAt(stepData(rental, 1), 320);
    // The step index 1 is shown counting from one.
    EXPECT_EQ(child<QLabel>(card.get(), "nurv-guide-step-place")->text(),
              QStringLiteral("Выдать прокат · шаг 2 из 11"));
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-off"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-to-list"), Qt::LeftButton);
    EXPECT_EQ(turnOffs_, 1);
    EXPECT_EQ(toLists_, 1);
}

TEST_F(TourCardsTest, DragHandleHandsOverThePointerMovement) {
    TourStepCardData data = stepData(tours_[0], 0);
    // Declared before the card, so the reference held by the callback stays valid as long as the
    // card lives.
    QPointF moved;
    data.drag = [&moved](QPointF delta) { moved += delta; };
    auto card = shownAt(data, 320);
    QWidget* handle = child(card.get(), "nurv-guide-step-handle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeAllCursor);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 5));
    // A move during a drag has no button as its cause but reports the left one as held. sendEvent
    // delivers it at once, so the movement, (40, 25) less the press point (10, 5), is ready to
    // check on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 25), handle->mapToGlobal(QPointF(40, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(moved, QPointF(30, 20));
}

TEST_F(TourCardsTest, DoneCardOffersTheFirstUndoneTour) {
    GuidedTourController controller(tours_);
    controller.startTour("issue_rental");
    // One call per step finishes the tour. It stays the active tour afterwards, which the done
    // card below relies on.
    for (std::size_t i = 0; i < tours_[1].steps.size(); ++i) controller.nextStep();
    std::string started;
    int closes = 0;
    int lists = 0;
    std::unique_ptr<QWidget> card(makeTourDoneCard(
        *controller.activeTour(), controller.nextUnfinishedTour(), [&](const std::string& id) { started = id; },
        [&] { ++lists; }, [&] { ++closes; }));
    EXPECT_EQ(child<QLabel>(card.get(), "nurv-guide-done-title")->text(), QStringLiteral("Выдать прокат · готово"));
    auto* next = child<QPushButton>(card.get(), "nurv-guide-done-next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QStringLiteral("Дальше: Открыть смену"));  // the earlier undone tour
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-done-close"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-done-list"), Qt::LeftButton);
    EXPECT_EQ(started, "open_shift");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lists, 1);

    // Without a next tour there is no button for it. Nothing is clicked on this card, so the empty
    // callbacks are not called.
    std::unique_ptr<QWidget> last(makeTourDoneCard(tours_[5], nullptr, {}, {}, {}));
    EXPECT_EQ(child(last.get(), "nurv-guide-done-next"), nullptr);
}

TEST_F(TourCardsTest, PickerMarksDoneToursAndRunsTheTappedOne) {
    GuidedTourController controller(tours_);
    controller.startTour("repair");
    for (std::size_t i = 0; i < tours_[3].steps.size(); ++i) controller.nextStep();
    controller.openPicker();
    // The card acts on the controller, which is declared first and so outlives it.
    std::unique_ptr<QWidget> card(makeTourPickerCard(controller));
    card->show();
    for (const GuidedTour& tour : tours_) {
        QWidget* row =
            card->findChild<QWidget*>(QStringLiteral("nurv-guide-scenario-") + QString::fromStdString(tour.id));
        ASSERT_NE(row, nullptr) << tour.id;
        EXPECT_EQ(child(row, "nurv-guide-scenario-icon")->property("iconName").toString(),
                  tour.id == "repair" ? QStringLiteral("check_circle") : QStringLiteral("play_circle"));
        // The check or the arrow is drawn, no font sign.
        const auto* mark = child<QLabel>(row, "nurv-guide-scenario-icon");
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->text().isEmpty());
        EXPECT_FALSE(mark->pixmap().isNull());
    }
    // A done tour can be tapped like the others and starts again from step 0.
    QTest::mouseClick(child(card.get(), "nurv-guide-scenario-repair"), Qt::LeftButton);
    ASSERT_NE(controller.activeTour(), nullptr);
    EXPECT_EQ(controller.activeTour()->id, "repair");
    EXPECT_EQ(controller.stepIndex(), 0);

    controller.openPicker();
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-list-later"), Qt::LeftButton);
    EXPECT_FALSE(controller.pickerOpen());
    // The card is not rebuilt after the list was closed by the click above. Its buttons act on the
    // controller directly, so this one still switches training off.
    QTest::mouseClick(child<QPushButton>(card.get(), "nurv-guide-list-off"), Qt::LeftButton);
    EXPECT_FALSE(controller.enabled());
}

TEST_F(TourCardsTest, KnowledgeCardOpensTheBaseAndSwitchesItsHeaderBelow620) {
    // An empty optional stands for the knowledge base as a whole, a set one for a single category.
    std::vector<std::optional<NurvKnowledgeCategory>> opened;
    KnowledgeOverviewCard card(42, [&](std::optional<NurvKnowledgeCategory> c) { opened.push_back(c); });
    card.show();
    card.resize(700, 300);
    QApplication::processEvents();
    EXPECT_TRUE(card.headerInRow());
    // One pixel below the limit of 620. Events must run before the checks, so that the header has
    // switched and the widths compared below belong to the new layout.
    card.resize(619, 400);
    QApplication::processEvents();
    EXPECT_FALSE(card.headerInRow());
    auto* open = child<QPushButton>(&card, "open_program_knowledge_base");
    EXPECT_EQ(open->width(), child(&card, "knowledge_overview_title")->width());  // stretched under the texts
    EXPECT_EQ(child<QLabel>(&card, "knowledge_overview_count")->text(),
              QStringLiteral("42 пошаговые инструкции по всем основным функциям. Работает без интернета."));
    QTest::mouseClick(open, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&card, "knowledge_overview_salesAndCash"), Qt::LeftButton);
    EXPECT_EQ(opened,
              (std::vector<std::optional<NurvKnowledgeCategory>>{std::nullopt, NurvKnowledgeCategory::salesAndCash}));
    EXPECT_EQ(child<QPushButton>(&card, "knowledge_overview_settingsAndSync")->text(),
              QStringLiteral("Настройки и работа без связи"));
}

TEST_F(TourCardsTest, Screenshots) {
    GuidedTourController controller(tours_);
    // open_shift has 4 steps, so the four calls below finish it and the list is pictured with one
    // done tour among undone ones.
    controller.startTour("open_shift");
    for (int i = 0; i < 4; ++i) controller.nextStep();
    controller.openPicker();
    // The helper gets a function that builds the card and hands over its ownership, not a finished
    // widget. This test sets no expectations of its own.
    testing::saveTourScreenshots([&] { return std::unique_ptr<QWidget>(makeTourPickerCard(controller)); },
                                 QSize(460, 600), QStringLiteral("tour_list"));
    testing::saveTourScreenshots(
        [&] { return std::unique_ptr<QWidget>(makeTourDoneCard(tours_[0], &tours_[1], {}, {}, {})); }, QSize(420, 260),
        QStringLiteral("tour_done_card"));
    testing::saveTourScreenshots(
        [] { return std::make_unique<KnowledgeOverviewCard>(87, [](std::optional<NurvKnowledgeCategory>) {}); },
        QSize(760, 260), QStringLiteral("knowledge_overview"));
}

}  // namespace
}  // namespace nurv
