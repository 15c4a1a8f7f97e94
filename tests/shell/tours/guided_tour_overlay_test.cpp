/*
 * Runs the guided tour overlay as a real window around a small hand-built screen and checks that
 * its cards follow the controller. A test calls open, changes the tour through
 * GuidedTourController or by clicking, lets the fake clock run the ticker, and then looks up cards
 * by object name. The clock is advanced by hand, so tap delays and polling intervals are exact.
 * Replaced cards are deleted through posted events, which have to be flushed before a lookup.
 */
#include "shell/tours/guided_tour_overlay.h"
#include "core/startup/guided_tour_controller.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

namespace nurv {
namespace {

// The first tour has a step passed by tapping its target and a step that advances manually; the
// second has a single step, so one nextStep finishes it. Both find their targets on deskScreen.
std::vector<GuidedTour> deskTours() {
    GuidedTourStep account;
    account.title = "Нажмите на свой значок";
    account.text = "Он справа вверху. В его меню — ваша точка, смена и выход из программы.";
    // Has to equal the object name of the account button in deskScreen, otherwise the step finds
    // no target.
    account.target.key = "nurv3-account";
    GuidedTourStep issue;
    issue.title = "Проверьте тариф";
    issue.text = "Программа подставила тариф по категории велосипеда. Другой выбирают в этом же списке.";
    // Found by its visible text, the label in deskScreen; the group frame widens the highlight
    // from that label to its group.
    issue.target.text = "Тариф";
    issue.target.frame = NurvGuideFrame::group;
    issue.advance = NurvGuideAdvance::manual;
    return {GuidedTour{"desk", "Выдать прокат", "Клиент и велосипед", {account, issue}, "Прокат выдан."},
            GuidedTour{"other", "Открыть смену", "С этого начинается день.", {account}, "Смена открыта."}};
}

// A small application screen: the account button at the top right and a
// tariff group on the left.
QWidget* deskScreen() {
    auto* screen = new QWidget;
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, currentAppColors().pageBackground);
    screen->setPalette(palette);
    auto* column = new QVBoxLayout(screen);
    auto* top = new QHBoxLayout;
    // The stretch takes the free width and pushes the account button to the right edge.
    top->addStretch(1);
    auto* account = new QPushButton(QStringLiteral("АН"));
    account->setObjectName(QStringLiteral("nurv3-account"));
    account->setFixedSize(44, 44);
    top->addWidget(account);
    column->addLayout(top);
    auto* group = new QWidget;
    group->setFixedWidth(320);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->addWidget(new QLabel(QStringLiteral("Тариф")));
    groupColumn->addWidget(new QPushButton(QStringLiteral("Час — 300 ₽")));
    column->addWidget(group);
    column->addStretch(1);
    return screen;
}

class GuidedTourOverlayTest : public ::testing::Test {
protected:
    void open() {
        // The controller comes first because the overlay is built on a reference to it.
        controller_ = std::make_unique<GuidedTourController>(deskTours());
        controller_->setGreeted(true);
        overlay_ = std::make_unique<GuidedTourOverlay>(*controller_, deskScreen(), nullptr, clock_);
        overlay_->resize(1000, 640);
        overlay_->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(overlay_.get()));
    }
    // Cards are rebuilt on every change; the replaced ones go first.
    QWidget* find(const char* name) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return overlay_->findChild<QWidget*>(QString::fromUtf8(name));
    }

    // Members are destroyed in reverse order, so the overlay goes before the controller and the
    // clock it uses.
    nurv::testing::FakeClock clock_;
    std::unique_ptr<GuidedTourController> controller_;
    std::unique_ptr<GuidedTourOverlay> overlay_;
};

TEST_F(GuidedTourOverlayTest, StepCardSitsBesideTheHighlightAndATapAdvances) {
    open();
    controller_->startTour("desk");
    clock_.runDue();  // the tick after the change
    // Asserted, because the highlight is dereferenced below.
    ASSERT_TRUE(overlay_->ticker().highlight().has_value());
    QWidget* card = find("nurv-guide-step-card");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    // The highlight is in global coordinates and card geometry is in the overlay's, so the
    // overlay's global origin is subtracted. toAlignedRect rounds outwards, which keeps partly
    // covered pixels inside the rectangle.
    const QRect highlight =
        overlay_->ticker().highlight()->paddedRect().toAlignedRect().translated(-overlay_->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(card->geometry().intersects(highlight));
    // The whole screen's height is on offer: the full card with its place line.
    EXPECT_NE(find("nurv-guide-step-place"), nullptr);
    EXPECT_NE(find("nurv-guide-off"), nullptr);
    EXPECT_TRUE(find("nurv-guide-light")->isVisible());

    // A press on the account button counts as the tap; the step passes 600 ms later.
    auto* account = overlay_->content()->findChild<QPushButton*>(QStringLiteral("nurv3-account"));
    QTest::mouseClick(account, Qt::LeftButton);
    EXPECT_TRUE(overlay_->ticker().tapped());
    // Tapping only marks the step; the index moves once the delay has run out on the fake clock.
    clock_.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(controller_->stepIndex(), 1);
    // The new step gets its highlight from the next tick, not from the step change itself.
    clock_.runDue();
    ASSERT_TRUE(overlay_->ticker().highlight().has_value());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(find("nurv-guide-step-card"), nullptr);

    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Stopping and starting again rebuilds the cards under the mode just set; nextStep then
        // goes straight to the tariff step.
        controller_->stopTour();
        controller_->startTour("desk");
        controller_->nextStep();
        clock_.runDue();
        // Lets pending layout and paint events run before the window is captured.
        QApplication::processEvents();
        EXPECT_TRUE(nurv::testing::saveScreenshot(*overlay_, dark
                                                                 ? QStringLiteral("tour_step_beside_highlight_dark")
                                                                 : QStringLiteral("tour_step_beside_highlight_light")));
    }
    // The mode is shared by the whole application, so it is put back for the tests that follow.
    setAppDarkMode(false);
}

TEST_F(GuidedTourOverlayTest, CornerCardsFollowTheController) {
    open();
    controller_->openPicker();
    ASSERT_NE(find("nurv-guide-list"), nullptr);
    QTest::mouseClick(find("nurv-guide-list-later"), Qt::LeftButton);
    EXPECT_FALSE(controller_->pickerOpen());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find("nurv-guide-list"), nullptr);

    controller_->startTour("other");
    // "other" has one step, so this finishes the tour and brings up the closing card.
    controller_->nextStep();
    ASSERT_TRUE(controller_->finished());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* done = find("nurv-guide-done");
    ASSERT_NE(done, nullptr);
    // QRect::right() is x + width - 1, hence the extra 1: in an overlay 1000 wide, a margin of 24
    // puts the card's last pixel column at 975.
    EXPECT_EQ(done->geometry().right(), overlay_->width() - 24 - 1);
    EXPECT_EQ(find("nurv-guide-step-card"), nullptr);
    QTest::mouseClick(find("nurv-guide-done-next"), Qt::LeftButton);
    ASSERT_NE(controller_->activeTour(), nullptr);
    // With "other" finished, the button starts the one remaining tour of the list.
    EXPECT_EQ(controller_->activeTour()->id, "desk");
}

TEST_F(GuidedTourOverlayTest, PollingRunsOnlyWhileItIsNeeded) {
    open();
    // An open overlay without a running tour must not poll.
    EXPECT_FALSE(overlay_->ticker().pollingNeeded());
    controller_->startTour("desk");
    clock_.advance(std::chrono::milliseconds(250));
    EXPECT_TRUE(overlay_->ticker().highlight().has_value());
    // The account button goes away: the step's target is missed every 250 ms.
    overlay_->content()->findChild<QPushButton*>(QStringLiteral("nurv3-account"))->hide();
    // Four intervals with the button hidden give exactly four misses, one for each tick.
    clock_.advance(std::chrono::milliseconds(250 * 4));
    EXPECT_EQ(overlay_->ticker().misses(), 4);
    controller_->stopTour();
    clock_.advance(std::chrono::milliseconds(250 * 4));
    // The same time passes again after the stop, and the unchanged count shows that no further
    // tick looked for the target.
    EXPECT_EQ(overlay_->ticker().misses(), 4);
}

}  // namespace
}  // namespace nurv
