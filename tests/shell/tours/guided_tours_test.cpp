/*
 * Tests the catalogue of training tours and the controller that runs them, down to the JSON it
 * saves. The fixture builds a controller over the real catalogue, attaches it to a state file in
 * the test's temporary directory and counts the notices it sends. Tests drive the controller
 * through its public calls, then check its getters or the saved file. The file is read by the jq
 * program in a separate process, so jq must be on the PATH.
 */
#include "core/startup/guided_tour_controller.h"
#include "shell/tours/training_tours.h"

#include <gtest/gtest.h>
#include <QProcess>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

class GuidedToursTest : public nurv::testing::TempDirTest {
protected:
    // Each call replaces the controller, so a reference from an earlier call dangles. The state
    // file is attached before the listener, so a notice sent while attaching would not be counted.
    // notices_ is not reset here, which is why tests compare it with a value taken earlier.
    GuidedTourController& attached(bool available = true) {
        controller_ = std::make_unique<GuidedTourController>(trainingTourCatalogue(), available);
        controller_->attachGuideStateFile(guideStateFilePath(tempDir()));
        controller_->addListener([this] { ++notices_; });
        return *controller_;
    }
    // Runs jq over the guide state file and gives its compact output.
    std::string jq(const QString& filter) {
        QProcess process;
        // With -c an array comes out on one line. A string keeps its JSON quotes, so expected
        // values have to include them.
        process.start(QStringLiteral("jq"),
                      {QStringLiteral("-c"), filter, QString::fromStdString(tempPath("nurv_guide.json").string())});
        // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile
        // in a function that returns a string.
        EXPECT_TRUE(testing::waitUntilEnded(process));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().trimmed().toStdString();
    }
    // Needs a tour at step 0: with 4 steps, three calls reach the last step and the fourth
    // finishes. An ASSERT that fails here leaves just this helper, and the calling test goes on.
    void finishActiveTour() {
        const GuidedTour* tour = controller_->activeTour();
        ASSERT_NE(tour, nullptr);
        for (std::size_t i = 0; i < tour->steps.size(); ++i) controller_->nextStep();
        ASSERT_TRUE(controller_->finished());
    }

    std::unique_ptr<GuidedTourController> controller_;
    int notices_ = 0;
};

TEST_F(GuidedToursTest, CatalogueHoldsTheSixToursInOrder) {
    const std::vector<GuidedTour> tours = trainingTourCatalogue();
    std::vector<std::pair<std::string, std::size_t>> shape;
    for (const GuidedTour& tour : tours) shape.emplace_back(tour.id, tour.steps.size());
    EXPECT_EQ(shape, (std::vector<std::pair<std::string, std::size_t>>{{"open_shift", 4},
                                                                       {"issue_rental", 11},
                                                                       {"return_rental", 10},
                                                                       {"repair", 15},
                                                                       {"shop_sale", 6},
                                                                       {"close_shift", 4}}));
    // Both rental tours begin with one and the same step.
    EXPECT_EQ(tours[1].steps[0].title, tours[2].steps[0].title);
    EXPECT_EQ(tours[1].steps[0].target, tours[2].steps[0].target);
    EXPECT_EQ(tours[1].steps[0].target.key, "nurv3-nav-grp_rental");
    // Both shift tours begin at the account button with different texts.
    EXPECT_EQ(tours[0].steps[0].target, tours[5].steps[0].target);
    EXPECT_NE(tours[0].steps[0].text, tours[5].steps[0].text);
    // A block target always comes with its text.
    for (const GuidedTour& tour : tours) {
        for (const GuidedTourStep& step : tour.steps) EXPECT_EQ(step.blockTarget.has_value(), !step.blockText.empty());
    }
    const GuidedTourStep& sum = tours[2].steps[4];
    EXPECT_EQ(sum.advance, NurvGuideAdvance::manual);
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(sum.alsoHighlight.size(), 3u);
    EXPECT_TRUE(sum.alsoHighlight[0].prefix);
    EXPECT_EQ(sum.alsoHighlight[0].frame, NurvGuideFrame::row);
    EXPECT_EQ(tours[3].steps[6].target.anyCheckbox, true);
    EXPECT_TRUE(tours[3].steps[6].doneWhenGone->suffix);
    EXPECT_EQ(tours[3].steps[9].target.icon, kRowMenuIcon);
}

TEST_F(GuidedToursTest, OperationsMoveThroughTheStates) {
    struct Case {
        const char* name;
        std::function<void(GuidedTourController&)> run;
        bool enabled, greeted, pickerOpen, running, finished;
        int step;
    };
    const std::vector<Case> cases = {
        {"fresh", [](GuidedTourController&) {}, true, false, false, false, false, 0},
        {"greet opens the list once",
         [](GuidedTourController& c) {
             c.greetLearner();
             c.closePicker();
             // The second greeting must not reopen the closed list, since the learner already
             // counts as greeted.
             c.greetLearner();
         },
         true, true, false, false, false, 0},
        {"off, then openPicker switches on",
         [](GuidedTourController& c) {
             c.turnOffTraining();
             c.greetLearner();
             c.openPicker();
         },
         true, true, true, false, false, 0},
        {"start of an unknown id does nothing", [](GuidedTourController& c) { c.startTour("nope"); }, true, false,
         false, false, false, 0},
        {"start runs step 0 and hides the list",
         [](GuidedTourController& c) {
             c.openPicker();
             c.startTour("repair");
             c.nextStep();
             c.nextStep();
         },
         true, true, false, true, false, 2},
        {"setStepIndex only moves back",
         [](GuidedTourController& c) {
             // Starting a tour does not count as a greeting: greeted stays false here, while the
             // case above got it from openPicker.
             c.startTour("repair");
             c.nextStep();
             c.nextStep();
             c.setStepIndex(2);
             c.setStepIndex(5);
             c.setStepIndex(1);
         },
         true, false, false, true, false, 1},
        {"stop with the list",
         [](GuidedTourController& c) {
             c.startTour("repair");
             c.nextStep();
             // The argument true opens the list after the stop. The step index goes back to 0.
             c.stopTour(true);
         },
         true, false, true, false, false, 0},
        {"turning off from a running tour",
         [](GuidedTourController& c) {
             c.startTour("shop_sale");
             c.turnOffTraining();
         },
         false, true, false, false, false, 0},
        {"startTour switches training on again",
         [](GuidedTourController& c) {
             c.turnOffTraining();
             c.startTour("open_shift");
         },
         true, true, false, true, false, 0},
    };
    for (const Case& c : cases) {
        // Each case must begin without the state the previous controller saved, such as training
        // switched off. Removing a file that does not exist is no error, so the first round passes
        // too.
        std::filesystem::remove(tempPath("nurv_guide.json"));
        GuidedTourController& controller = attached();
        c.run(controller);
        EXPECT_EQ(controller.enabled(), c.enabled) << c.name;
        EXPECT_EQ(controller.greeted(), c.greeted) << c.name;
        EXPECT_EQ(controller.pickerOpen(), c.pickerOpen) << c.name;
        EXPECT_EQ(controller.activeTour() != nullptr, c.running) << c.name;
        EXPECT_EQ(controller.finished(), c.finished) << c.name;
        EXPECT_EQ(controller.stepIndex(), c.step) << c.name;
    }
}

TEST_F(GuidedToursTest, LastStepFinishesMarksDoneAndOffersTheFirstUndoneTour) {
    GuidedTourController& controller = attached();
    controller.startTour("close_shift");
    finishActiveTour();
    EXPECT_EQ(controller.currentStep(), nullptr);
    EXPECT_EQ(controller.done().count("close_shift"), 1u);
    // Finishing has already sent notices, so the count is taken right before the call that must
    // send none.
    const int before = notices_;
    controller.nextStep();  // finished: nothing more
    EXPECT_EQ(notices_, before);
    ASSERT_NE(controller.nextUnfinishedTour(), nullptr);
    // The search begins at the head of the catalogue, not after the finished tour: close_shift is
    // the last entry, yet the first one is offered.
    EXPECT_EQ(controller.nextUnfinishedTour()->id, "open_shift");

    // A done tour runs again from step 0 and stays done.
    controller.startTour("close_shift");
    EXPECT_EQ(controller.stepIndex(), 0);
    EXPECT_FALSE(controller.finished());
    EXPECT_EQ(controller.done().count("close_shift"), 1u);

    // Each start replaces the finished tour before it, and close_shift is simply run once more.
    // With the whole catalogue done there is nothing left to offer, which the getter reports as
    // null.
    for (const GuidedTour& tour : controller.tours()) {
        controller.startTour(tour.id);
        finishActiveTour();
    }
    EXPECT_EQ(controller.nextUnfinishedTour(), nullptr);
}

TEST_F(GuidedToursTest, GuideFileKeepsDoneSortedAndOthersOnlyWhenThere) {
    GuidedTourController& controller = attached();
    // Names are trimmed and lower-cased, so " Admin " and "admin" are one learner and the second
    // call sends no notice.
    controller.setLearner(" Admin ");
    const int afterFirst = notices_;
    controller.setLearner("admin");
    EXPECT_EQ(notices_, afterFirst);
    // This order is not alphabetical, so the sorted list read below cannot come from the order of
    // finishing.
    for (const char* id : {"shop_sale", "close_shift", "issue_rental"}) {
        controller.startTour(id);
        finishActiveTour();
    }
    EXPECT_EQ(jq(QStringLiteral(".done")), R"(["close_shift","issue_rental","shop_sale"])");
    EXPECT_EQ(jq(QStringLiteral(".learner")), R"("admin")");
    EXPECT_EQ(jq(QStringLiteral("has(\"others\")")), "false");

    controller.startTour("repair");
    // A change of learner stops the running repair tour without opening the list, moves the
    // admin's done tours under others and gives boris an empty list.
    controller.setLearner("boris");
    EXPECT_EQ(controller.activeTour(), nullptr);
    EXPECT_FALSE(controller.pickerOpen());
    EXPECT_EQ(jq(QStringLiteral(".others.admin.done")), R"(["close_shift","issue_rental","shop_sale"])");
    EXPECT_EQ(jq(QStringLiteral(".done")), "[]");

    // The admin's record comes back from others to the top level. others then holds boris alone,
    // who is kept although he has finished nothing.
    controller.setLearner("ADMIN");
    EXPECT_EQ(controller.done().size(), 3u);
    EXPECT_EQ(jq(QStringLiteral(".others | keys")), R"(["boris"])");
}

TEST_F(GuidedToursTest, UnavailableControllerIgnoresEveryOperation) {
    GuidedTourController& controller = attached(false);
    const int before = notices_;
    controller.greetLearner();
    controller.openPicker();
    controller.startTour("open_shift");
    controller.setLearner("anna");
    controller.turnOffTraining();
    EXPECT_EQ(notices_, before);
    EXPECT_FALSE(controller.pickerOpen());
    EXPECT_EQ(controller.activeTour(), nullptr);
    EXPECT_FALSE(controller.learner().has_value());
    // Still true after turnOffTraining: the call was ignored and the default stands.
    EXPECT_TRUE(controller.enabled());
}

}  // namespace
}  // namespace nurv
