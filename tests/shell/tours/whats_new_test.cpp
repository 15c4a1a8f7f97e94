/*
 * Checks the topic catalogue and the guide controller that plays it. The first test walks the
 * tours as plain data, step by step. The second calls the shared controller while the feature is
 * off and expects its state to stay put. The third builds its own enabled controllers, so nothing
 * it does reaches the shared one.
 */
#include "shell/tours/training_tours.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Steps 0 to 3 are the same in each topic, so a five-step topic has one step of its own and the
// six-step one has two.
TEST(WhatsNewTest, ThreeTopicsEachAfterTheWayToARepairsMenu) {
    const std::vector<GuidedTour> tours = whatsNewTourCatalogue();
    ASSERT_EQ(tours.size(), 3u);
    struct Case {
        const char* id;
        std::size_t steps;
        const char* lastTarget;
        bool lastOptional;
    };
    // The size assertion in the loop comes before the indexing: with at least five steps, indexes
    // 0 to 3 exist.
    const std::vector<Case> cases = {{"3.0.41.prepayment", 6, "Отменить ремонт", false},
                                     {"3.0.41.issue_split", 5, "Выдать велосипед", false},
                                     {"3.0.41.receipt_again", 5, "Пробить чек ещё раз", true}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const GuidedTour& tour = tours[i];
        EXPECT_EQ(tour.id, cases[i].id);
        ASSERT_EQ(tour.steps.size(), cases[i].steps) << tour.id;
        EXPECT_EQ(tour.steps.back().target.text, cases[i].lastTarget);
        EXPECT_EQ(tour.steps.back().advance, NurvGuideAdvance::manual);
        EXPECT_EQ(tour.steps.back().optional, cases[i].lastOptional);
        // The common start: workshop group, its tab, the filter reset, the row menu.
        EXPECT_EQ(tour.steps[0].target.key, "nurv3-nav-grp_workshop");
        EXPECT_EQ(tour.steps[0].nextEvidence->key, "nurv3-screen-workshop");
        EXPECT_TRUE(tour.steps[1].skipWhenPresent->buttonOnly);
        EXPECT_EQ(tour.steps[2].target.text, "Сброс фильтров");
        EXPECT_EQ(tour.steps[2].nextEvidence->icon, kRowMenuIcon);
        EXPECT_EQ(tour.steps[3].target.icon, kRowMenuIcon);
        // The open menu is recognised by this one item in all three topics, also where the last
        // step points at another item.
        EXPECT_EQ(tour.steps[3].nextEvidence->text, "Отменить ремонт");
        EXPECT_FALSE(tour.steps[3].skipWhenPresent.has_value());
    }
}

TEST(WhatsNewTest, SwitchedOffTheGuideIgnoresEveryOperation) {
    ASSERT_FALSE(whatsNewEnabled);
    GuidedTourController& guide = whatsNewGuide();
    EXPECT_EQ(&guide, &whatsNewGuide());
    EXPECT_FALSE(guide.available());
    EXPECT_EQ(guide.offerTitle(), "Что нового в 3.0.41");
    EXPECT_EQ(guide.turnOffLabel(), "Не показывать");
    // Taken before the four calls, so an ignored call must also leave the revision alone.
    const int revision = guide.revision();
    guide.openPicker();
    guide.startTour("3.0.41.prepayment");
    guide.greetLearner();
    guide.setLearner("admin");
    EXPECT_FALSE(guide.pickerOpen());
    EXPECT_EQ(guide.activeTour(), nullptr);
    EXPECT_FALSE(guide.learner().has_value());
    EXPECT_EQ(guide.revision(), revision);
}

TEST(WhatsNewTest, SwitchedOnAFinishedTopicIsDoneUntilTheNextStart) {
    GuidedTourController guide = makeWhatsNewController(true);
    guide.openPicker();
    EXPECT_TRUE(guide.pickerOpen());
    guide.startTour("3.0.41.issue_split");
    ASSERT_NE(guide.activeTour(), nullptr);
    // The topic has five steps: four calls reach the last one and the fifth finishes the tour.
    for (int i = 0; i < 5; ++i) guide.nextStep();
    EXPECT_TRUE(guide.finished());
    EXPECT_EQ(guide.done().count("3.0.41.issue_split"), 1u);
    // A new start builds the controller afresh: nothing is remembered.
    const GuidedTourController restarted = makeWhatsNewController(true);
    EXPECT_TRUE(restarted.done().empty());
}

}  // namespace
}  // namespace nurv
