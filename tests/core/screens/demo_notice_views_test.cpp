#include "core/screens/demo_banner.h"
#include "core/screens/demo_epoch_overlay.h"
#include "core/startup/guided_tour_controller.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace nurv {
namespace {

TEST(DemoBannerTest, GuideButtonRunsTheTrainingStepsInOrder) {
    std::vector<std::string> steps;
    DemoGuideActions actions;
    actions.enableTrainingTours = [&] { steps.push_back("enable"); };
    actions.markGreetingShown = [&] { steps.push_back("greeted"); };
    actions.endRunningTour = [&] { steps.push_back("end"); };
    actions.openTourList = [&] { steps.push_back("list"); };
    actions.saveGuideState = [&] { steps.push_back("save"); };
    DemoBanner banner(actions);
    banner.resize(200, 40);
    banner.show();

    EXPECT_EQ(banner.objectName(), "nurv-demo-banner");
    auto* button = banner.findChild<QPushButton*>("nurv-demo-guide");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Обучение");
    auto* text = banner.findChild<QLabel*>("nurv-demo-banner-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QString::fromUtf8(kDemoBannerText));

    button->click();
    EXPECT_EQ(steps, (std::vector<std::string>{"enable", "greeted", "end", "list", "save"}));
}

// The offer put off with «Не сейчас», and a tour left running: «Обучение»
// brings the tour list back each time.
TEST(DemoBannerTest, TheGuideButtonBringsTheTourListBackAfterTheOfferWasPutOff) {
    GuidedTourStep step;
    step.title = "Шаг";
    GuidedTourController tours({GuidedTour{"rental", "Прокат", "", {step, step}, ""}});
    tours.greetLearner();
    ASSERT_TRUE(tours.pickerOpen());
    tours.closePicker();
    ASSERT_FALSE(tours.pickerOpen());
    DemoBanner banner(demoGuideActionsOf(&tours));
    auto* button = banner.findChild<QPushButton*>("nurv-demo-guide");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(tours.pickerOpen());
    EXPECT_TRUE(tours.enabled());
    EXPECT_TRUE(tours.greeted());

    tours.startTour("rental");
    ASSERT_NE(tours.activeTour(), nullptr);
    button->click();
    EXPECT_EQ(tours.activeTour(), nullptr);
    EXPECT_TRUE(tours.pickerOpen());

    // Switched off from the list, it comes back on.
    tours.turnOffTraining();
    button->click();
    EXPECT_TRUE(tours.enabled());
    EXPECT_TRUE(tours.pickerOpen());
}

TEST(DemoEpochOverlayTest, HiddenUntilTheEpochChangesThenCoversTheContent) {
    QWidget content;
    content.resize(1000, 700);
    ValueNotifier<bool> changed(false);
    int restarts = 0;
    DemoEpochOverlay overlay(
        changed, [&] { ++restarts; }, &content);
    content.show();

    EXPECT_EQ(overlay.objectName(), "nurv-demo-epoch-overlay");
    EXPECT_FALSE(overlay.isVisible());

    changed.set(true);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), content.rect());
    auto* card = overlay.findChild<QWidget*>("nurv-demo-epoch-card");
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->width(), kDemoEpochCardWidth);
    EXPECT_EQ(overlay.findChild<QLabel*>("nurv-demo-epoch-title")->text(), "Демо-данные обновились");

    content.resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(overlay.geometry(), content.rect());
    EXPECT_LE(card->width(), 400);

    auto* restart = overlay.findChild<QPushButton*>("nurv-demo-epoch-restart");
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->text(), "Перезапустить");
    restart->click();
    EXPECT_EQ(restarts, 1);
}

}  // namespace
}  // namespace nurv
