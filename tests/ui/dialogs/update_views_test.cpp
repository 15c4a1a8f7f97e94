// The update offer dialog and the mandatory update screen, driven offscreen,
// with screenshots in both themes; and the guide step card's layouts.

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/product_logo.h"
#include "ui/dialogs/mandatory_update_screen.h"
#include "ui/dialogs/update_offer_dialog.h"
#include "ui/kit/guide_step_card.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include "support/async_test.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <deque>

namespace nurv {
namespace {

using testing::spinPending;
using testing::spinUntil;

// An update with a fixed version. Tests vary the notes alone, and an empty string stands for an
// update without notes.
UpdateManifest manifest(const std::string& notes) {
    UpdateManifest m;
    m.version = "3.0.50";
    m.notes = notes;
    return m;
}

// Renders the view on the page background into name.png; in the dark set
// every text of it must read (4.5:1).
void saveCard(QWidget& widget, const QString& name) {
    // The 40 extra pixels are a margin of 20 on every side. The same offset of 20 has to be used
    // wherever a position in the widget is turned into a position in this image.
    QImage image(widget.size() + QSize(40, 40), QImage::Format_ARGB32);
    image.fill(currentAppColors().pageBackground);
    QPainter p(&image);
    // DrawChildren without the window background flag leaves the page colour visible wherever the
    // view itself paints nothing.
    widget.render(&p, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    p.end();
    EXPECT_TRUE(image.save(testing::screenshotPath(name)));
    if (currentAppColors().isDark) {
        for (const auto& finding : testing::lowContrastTexts(widget, image, QPoint(20, 20)))
            ADD_FAILURE() << name.toStdString() << ": " << finding;
        // The product word beside the mark reads on the dialog's surface.
        if (auto* logo = widget.findChild<ProductLogo*>()) {
            // The mark is taken as a square as wide as the logo is high, so the word starts one
            // height plus the gap from the left. The rectangle covers the rest of the logo, moved
            // by the image margin, so the mark's own colours do not enter the measurement.
            const int left = logo->height() + static_cast<int>(kProductLogoGap);
            const QRect word(logo->mapTo(&widget, QPoint(left, 0)) + QPoint(20, 20),
                             QSize(logo->width() - left, logo->height()));
            EXPECT_GE(testing::measuredTextContrast(image, word), 4.5) << name.toStdString();
        }
    }
}

// The ink of a pixmap: the sum of its alpha.
long pixmapInk(const QPixmap& pixmap) {
    // A known format with an alpha channel makes the sums comparable. One fully opaque pixel
    // counts 255, so a limit of 255 * 20 asks for the ink of more than twenty opaque pixels, and
    // an empty pixmap gives 0.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    return ink;
}

// Gives each test a shown window to serve as the parent of the views, and a way to click inside a
// dialog whose show call does not return until it is answered.
class UpdateViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(900, 640);
        window.show();
    }
    // Clicks the named widget once the dialog is up.
    void clickLater(const char* name) {
        // The click has to be queued before the dialog is opened, because the opening call blocks
        // the test. The zero timer fires once the event loop runs again, which is then inside that
        // call. The window is the timer's context, so the click is dropped if the window is gone.
        QTimer::singleShot(0, &window, [name] {
            // All top-level widgets are searched, so the target is found whether the dialog is a
            // window of its own or lies inside the test's window.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* target = top->findChild<QWidget*>(QString::fromLatin1(name))) {
                    QTest::mouseClick(target, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "no widget " << name;
        });
    }
    QWidget window;
};

// The answer has three states: true for install, false for later and no value for a click on the
// barrier around the dialog. Each click is queued before the call it answers.
TEST_F(UpdateViewsTest, OfferAnswersInstallLaterOrNothing) {
    clickLater("update-offer-install");
    EXPECT_EQ(showUpdateOfferDialog(manifest(""), &window), std::optional<bool>(true));
    clickLater("update-offer-later");
    EXPECT_EQ(showUpdateOfferDialog(manifest(""), &window), std::optional<bool>(false));
    clickLater("update-offer-barrier");
    EXPECT_EQ(showUpdateOfferDialog(manifest(""), &window), std::nullopt);
    // After the last answer no barrier may remain in the window, where it would go on covering the
    // content.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("update-offer-barrier")), nullptr);
}

// Without notes the label is not created at all, rather than left empty, so a lookup by name tells
// the two cases apart.
TEST_F(UpdateViewsTest, NotesOnlyWhenThereAreAny) {
    UpdateOfferDialog without(manifest(""), &window);
    EXPECT_EQ(without.findChild<QLabel*>(QStringLiteral("update-notes")), nullptr);
    UpdateOfferDialog with(manifest("Исправлена печать чеков"), &window);
    auto* notes = with.findChild<QLabel*>(QStringLiteral("update-notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text(), QStringLiteral("Исправлена печать чеков"));
    auto* title = with.findChild<QLabel*>(QStringLiteral("branded-dialog-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Доступно обновление"));
}

// An install action whose attempts end when the test says.
struct ScriptedInstall {
    // Builds the action given to the screen. It keeps a pointer to this object, so the object must
    // outlive the screen; the tests declare it first for that reason.
    MandatoryInstallAction action() {
        return [this](UpdateProgressListener listener) -> QCoro::Task<void> {
            // Counting and storing happen in one go before the first suspension. Once attempts
            // reads n, listeners[n - 1] and gates[n - 1] therefore exist and can be used.
            ++attempts;
            listeners.push_back(listener);
            Completion<void> gate;
            // The stored copy and the awaited one share their state, so setting an error on
            // gates[0] ends the first attempt.
            gates.push_back(gate);
            co_await gate;
        };
    }
    int attempts = 0;
    std::vector<UpdateProgressListener> listeners;
    std::deque<Completion<void>> gates;
};

// The update and refresh icons come from the module's resources (an icon
// theme of the system may not have them): drawn, and tinted in the dialog's
// accent in the head and in on-primary on the filled buttons.
TEST_F(UpdateViewsTest, TheIconsAreDrawnFromTheModule) {
    for (const QIcon& icon : {appUpdateIcon(), appRefreshIcon()}) {
        ASSERT_FALSE(icon.isNull());
        // A 22 by 22 icon has 484 pixels, so twenty opaque ones is a low bar: it tells a drawn
        // icon from a blank one and leaves the shape free. The 18 pixel button icons below need
        // ten.
        EXPECT_GT(pixmapInk(icon.pixmap(22, 22)), 255 * 20);
    }
    UpdateOfferDialog offer(manifest(""), &window);
    auto* head = offer.findChild<QLabel*>(QStringLiteral("branded-dialog-icon"));
    ASSERT_NE(head, nullptr);
    EXPECT_GT(pixmapInk(head->pixmap()), 255 * 20);
    auto* install = offer.findChild<QPushButton*>(QStringLiteral("update-offer-install"));
    ASSERT_NE(install, nullptr);
    EXPECT_GT(pixmapInk(install->icon().pixmap(18, 18)), 255 * 10);
    ScriptedInstall install2;
    MandatoryUpdateScreen screen(manifest(""), install2.action(), &window);
    auto* retry = screen.findChild<QPushButton*>(QStringLiteral("mandatory-update-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_GT(pixmapInk(retry->icon().pixmap(18, 18)), 255 * 10);
}

// Follows one screen through a first attempt, a failure, a retry and a second failure. The order
// matters, as each step checks the state left by the one before.
TEST_F(UpdateViewsTest, MandatoryScreenInstallsFailsAndRetriesOnce) {
    ScriptedInstall install;
    MandatoryUpdateScreen screen(manifest(""), install.action(), &window);
    auto* status = screen.findChild<QLabel*>(QStringLiteral("mandatory-update-status"));
    auto* progress = screen.findChild<QProgressBar*>(QStringLiteral("mandatory-update-progress"));
    auto* retry = screen.findChild<QPushButton*>(QStringLiteral("mandatory-update-retry"));
    auto* hint = screen.findChild<QLabel*>(QStringLiteral("mandatory-update-hint"));
    ASSERT_TRUE(status && progress && retry && hint);
    EXPECT_EQ(status->text(), QStringLiteral("Готовлю обязательное обновление..."));
    // Building the screen must not start an installation; the first attempt begins after it is
    // shown.
    EXPECT_EQ(install.attempts, 0);

    screen.show();
    ASSERT_TRUE(spinUntil([&] { return install.attempts == 1; }));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(retry->isVisible());
    // The listener is called directly, as a running installation would, and its text must be in
    // the status line at once, without a turn of the event loop.
    install.listeners[0]("Скачиваю обновление: 40%");
    EXPECT_EQ(status->text(), QStringLiteral("Скачиваю обновление: 40%"));

    // Escape and closing do not end the screen.
    QTest::keyClick(&screen, Qt::Key_Escape);
    // A mandatory update leaves no way round it, so both the key and the close request must leave
    // the screen visible while the attempt is still running.
    screen.close();
    EXPECT_TRUE(screen.isVisible());

    // The message is already a Russian sentence, so it reaches the status line unchanged, unlike
    // the English one at the end of this test.
    install.gates[0].setError(std::make_exception_ptr(StateError("Контрольная сумма обновления не совпала")));
    ASSERT_TRUE(spinUntil([&] { return retry->isVisible(); }));
    EXPECT_EQ(status->text(), QStringLiteral("Контрольная сумма обновления не совпала"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(progress->isVisible());
    // The failed state is also told by colour: the accent turns to danger here and must return to
    // primary once a retry begins.
    EXPECT_EQ(screen.accent(), currentAppColors().danger);
    EXPECT_TRUE(retry->isEnabled());
    saveCard(screen, QStringLiteral("mandatory_update_failed_light"));

    // Two clicks follow each other with no event processing of the test's own between them.
    // Together they may start one attempt, taking the count from 1 to 2 and not to 3.
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Lets queued work run before counting, so a wrongly started third attempt would have the
    // chance to show up.
    spinPending();
    EXPECT_EQ(install.attempts, 2);
    EXPECT_FALSE(retry->isVisible());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Готовлю обязательное обновление..."));
    EXPECT_EQ(screen.accent(), currentAppColors().primary);
    // The program's own English refusal reads as a Russian sentence.
    install.gates[1].setError(std::make_exception_ptr(StateError("installer exited with code 3")));
    ASSERT_TRUE(spinUntil([&] { return retry->isVisible(); }));
    // The expected sentence is made from another English message, "x". Equality therefore also
    // shows that the original wording does not end up in the text the person reads.
    EXPECT_EQ(status->text().toStdString(), stateRefusalForPerson(StateError("x"), "x"));
}

TEST_F(UpdateViewsTest, ScreenshotsOfBothViewsInBothThemes) {
    for (const bool dark : {false, true}) {
        // The mode is set before the views are built, and saveCard reads the current colours for
        // its background and its contrast check.
        setAppDarkMode(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        UpdateOfferDialog offer(manifest("Исправлена печать чеков и ускорен поиск клиентов."), &window);
        offer.adjustSize();
        offer.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&offer));
        saveCard(offer, QStringLiteral("update_offer_") + theme);

        ScriptedInstall install;
        MandatoryUpdateScreen screen(manifest("Обязательное исправление синхронизации."), install.action(), &window);
        screen.show();
        // The listener exists once the first attempt has started, so the progress text for the
        // picture can be sent after this wait.
        ASSERT_TRUE(spinUntil([&] { return install.attempts == 1; }));
        install.listeners[0]("Скачиваю обновление: 62%");
        screen.adjustSize();
        saveCard(screen, QStringLiteral("mandatory_update_") + theme);
        // A failed attempt: the danger accent and the retry button.
        install.gates[0].setError(std::make_exception_ptr(StateError("Не удалось скачать обновление")));
        ASSERT_TRUE(spinUntil([&] { return screen.findChild<QPushButton*>()->isVisible(); }));
        // The failure shows a hint and a button that were hidden before, so the screen is sized
        // again before it is drawn.
        screen.adjustSize();
        saveCard(screen, QStringLiteral("mandatory_update_error_") + theme);
    }
    setAppDarkMode(false);
}

// The limits belong to the larger layout: 109 is still compact and 110 medium, 249 is medium and
// 250 full. A height of zero gives compact.
TEST(GuideStepCardTest, LayoutByAvailableHeight) {
    const std::pair<int, StepCardLayout> cases[] = {
        {0, StepCardLayout::compact},  {109, StepCardLayout::compact}, {110, StepCardLayout::medium},
        {249, StepCardLayout::medium}, {250, StepCardLayout::full},    {900, StepCardLayout::full},
    };
    for (const auto& [height, layout] : cases) EXPECT_EQ(chooseStepCardLayout(height), layout) << height;

    std::vector<StepCardLayout> built;
    // The builder records every layout it is asked for, so the test can see that the content was
    // really built for the new choice and not just that the choice changed.
    GuideStepCardLayout holder([&](StepCardLayout layout, QWidget* parent) {
        built.push_back(layout);
        return new QLabel(QStringLiteral("Шаг"), parent);
    });
    holder.resize(300, 110);
    holder.show();
    spinPending();
    EXPECT_EQ(holder.chosenLayout(), StepCardLayout::medium);
    // The height moves up across one limit and then down across both, from 250 to 80, which shows
    // that the choice follows the current height in either direction.
    holder.resize(300, 250);
    spinPending();
    EXPECT_EQ(holder.chosenLayout(), StepCardLayout::full);
    holder.resize(300, 80);
    spinPending();
    EXPECT_EQ(holder.chosenLayout(), StepCardLayout::compact);
    EXPECT_EQ(built.back(), StepCardLayout::compact);
}

TEST(GuideStepCardTest, CardLimitsItsWidthAndPadsItsContent) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The card as the tour shows it: inside a shown window on the page
        // background, grabbed from that window.
        QWidget window;
        testing::fillWithPageBackground(window);
        window.resize(400, 200);
        auto* text = makeGuideStepText(QStringLiteral("Нажмите «Новый прокат», чтобы оформить выдачу велосипеда."));
        auto* card = new GuideStepCard(text, 360, 18, &window);
        // The asked width of 600 is cut to the maximum of 360, so the card spans x from 20 to 380.
        // The pixel checked later, at x 200 and y 21, lies in the middle of its top edge, one
        // pixel below the top row, where the outline or surface must differ from the page.
        card->setGeometry(20, 20, 600, 160);
        EXPECT_EQ(card->maximumWidth(), 360);
        EXPECT_EQ(card->width(), 360);
        EXPECT_EQ(card->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        spinPending();
        const QImage shot = window.grab().toImage();
        // The card is drawn: its outline and its text stand out of the page.
        EXPECT_NE(shot.pixelColor(20 + 180, 21), currentAppColors().pageBackground);
        EXPECT_TRUE(shot.save(testing::screenshotPath(dark ? QStringLiteral("guide_step_card_dark")
                                                           : QStringLiteral("guide_step_card_light"))));
        for (const auto& finding : testing::lowContrastTexts(window, shot)) ADD_FAILURE() << finding;
    }
    setAppDarkMode(false);
}

TEST(GuideStepCardTest, ALookChangeMovesThereOver200MsOnTheClock) {
    setAppDarkMode(false);
    testing::FakeClock clock;
    // The card takes its time from the fake clock, so frames run just when the test advances it.
    // The clock is declared first and outlives the card.
    GuideStepCard card(makeGuideStepText(QStringLiteral("Шаг")), 360, 18, nullptr, clock);
    const GuideCardLook light = card.drawnLook();
    EXPECT_EQ(light, currentGuideCardLook(18));
    EXPECT_FALSE(card.animating());

    setAppDarkMode(true);
    const GuideCardLook dark = currentGuideCardLook(18);
    ASSERT_NE(dark, light);
    card.refreshLook();
    EXPECT_TRUE(card.animating());
    EXPECT_EQ(card.drawnLook(), light) << "nothing moves before the first frame";
    // Progress is linear in time: 96 of 200 ms is 0.48, the fraction expected in the next check.
    clock.advance(std::chrono::milliseconds(96));
    EXPECT_EQ(card.drawnLook(), interpolateGuideCardLook(light, dark, 0.48));
    EXPECT_NE(card.drawnLook(), dark);

    // A padding change half-way starts from what is drawn and keeps the new colours.
    card.setPadding(30);
    const GuideCardLook midway = card.drawnLook();
    // The padding change began a new run of 200 ms. At 192 ms it is still moving, and the next 16
    // ms bring it to 208, past the end.
    clock.advance(std::chrono::milliseconds(192));
    EXPECT_TRUE(card.animating());
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_FALSE(card.animating());
    // The end state joins both changes: the dark colours from the first and the padding of 30 from
    // the second, which interrupted it.
    GuideCardLook wanted = dark;
    wanted.padding = 30;
    EXPECT_EQ(card.drawnLook(), wanted);
    EXPECT_NE(midway, wanted);
    EXPECT_EQ(card.layout()->contentsMargins(), QMargins(30, 30, 30, 30));
    // A finished animation must not leave a frame scheduled on the clock, or it would keep waking
    // up for nothing.
    EXPECT_EQ(clock.pendingCalls(), 0u);

    // The same look again starts nothing.
    card.refreshLook();
    EXPECT_FALSE(card.animating());
    setAppDarkMode(false);
}

TEST(GuideStepCardTest, LookInterpolationEndsAndClamps) {
    // The channels and paddings of the two looks are far apart, so a swapped or skipped field
    // would show in the results.
    const GuideCardLook a{QColor(0, 0, 0), QColor(10, 20, 30, 40), QColor(255, 255, 255), 10};
    const GuideCardLook b{QColor(200, 100, 50), QColor(30, 40, 50, 240), QColor(0, 0, 0), 20};
    EXPECT_EQ(interpolateGuideCardLook(a, b, 0.0), a);
    EXPECT_EQ(interpolateGuideCardLook(a, b, 1.0), b);
    // Fractions outside 0 to 1 are held at the nearer end, so 1.7 gives the second look and -1 the
    // first, with no overshoot.
    EXPECT_EQ(interpolateGuideCardLook(a, b, 1.7), b);
    EXPECT_EQ(interpolateGuideCardLook(a, b, -1.0), a);
    // Half-way is the mean of every field, alpha included: red (0 + 200) / 2 = 100, outline alpha
    // (40 + 240) / 2 = 140, padding (10 + 20) / 2 = 15.
    const GuideCardLook half = interpolateGuideCardLook(a, b, 0.5);
    EXPECT_EQ(half.surface, QColor(100, 50, 25));
    EXPECT_EQ(half.outline, QColor(20, 30, 40, 140));
    EXPECT_EQ(half.padding, 15);
}

}  // namespace
}  // namespace nurv
