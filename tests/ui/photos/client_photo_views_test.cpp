/*
 * Drives the photo magnifier, the gallery dialog and the hover popover with synthetic events and
 * checks their state, geometry and painted pixels. Test photos are four coloured quadrants, so a
 * single pixel tells which part of a photo is shown and how it is turned. The gallery receives
 * photos as coroutine loaders, so tests that depend on a loaded or failed image run the event loop
 * before they look. The popover's delay runs on a fake clock that the test advances by hand.
 */
#include "ui/photos/client_photo_gallery_dialog.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/hover_popup.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/drawn_icon.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// Four quadrants: red, green / blue, yellow.
QImage quadrants(int width, int height) {
    // A QImage starts with undefined pixels; the four fills below together cover all of it.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The second half is the width less the first half, so an odd size leaves no unpainted column
    // or row.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// Encodes in memory, so the gallery tests go through real image decoding without needing files.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Delivers the event straight to the widget and returns after it is handled, so callers can check
// the result on the next line. The button argument is the one that caused the event, which is
// NoButton for a move; held lists the buttons that are down once the event has happened.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Renders the widget afresh with grab(), so the colour reflects the current state and not an
// earlier repaint.
QColor centreColour(QWidget& widget) {
    return widget.grab().toImage().pixelColor(widget.width() / 2, widget.height() / 2);
}

TEST(ClientPhotoMagnifier, TheZoomedLayerMovesTheZoomPointToTheCentre) {
    struct Case {
        QPointF point;
        QSizeF view;
        std::optional<QPointF> shift;
    };
    // The expected shift is the view's centre less three times the point. For (50, 40) in 300 by
    // 200 that is 150 - 150 = 0 and 100 - 120 = -20. A point outside is first moved to the nearest
    // edge, so (400, -10) counts as (300, 0). A view with a zero or negative side has no shift.
    const std::vector<Case> cases = {
        {{50, 40}, {300, 200}, QPointF(0, -20)},
        {{400, -10}, {300, 200}, QPointF(150 - 900, 100)},
        {{10, 10}, {0, 200}, std::nullopt},
        {{10, 10}, {300, -1}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(magnifierTranslation(c.point, c.view), c.shift) << c.point.x();
}

TEST(ClientPhotoMagnifier, APressZoomsADragFollowsAndARightClickClears) {
    ClientPhotoMagnifier view;
    view.resize(400, 400);
    view.setImage(quadrants(400, 400));
    view.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&view));
    auto* reset = view.findChild<QPushButton*>(QStringLiteral("client-photo-magnifier-reset"));
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isVisible());
    // Unzoomed, the centre is where the four colours meet; zoomed on the red
    // quadrant it is red, then green after a drag into the green one.
    sendMouse(&view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.zoomPoint(), QPointF(100, 100));
    EXPECT_TRUE(reset->isVisible());
    // In a 400 by 400 view the shift is 200 - 3 * 100 = -100 on both axes, which brings photo
    // point (100, 100), inside the red quadrant, to the centre.
    EXPECT_EQ(centreColour(view), QColor(Qt::red));

    // A drag is recognised by the held buttons: the move itself names no button but reports the
    // left one as down.
    sendMouse(&view, QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.zoomPoint(), QPointF(300, 100));
    EXPECT_EQ(centreColour(view), QColor(Qt::green));
    sendMouse(&view, QEvent::MouseButtonRelease, {300, 100}, Qt::LeftButton, Qt::NoButton);
    // Releasing ends the drag but keeps the zoom where it was.
    EXPECT_EQ(view.zoomPoint(), QPointF(300, 100));
    // A move without the button does not move the zoom.
    sendMouse(&view, QEvent::MouseMove, {100, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.zoomPoint(), QPointF(300, 100));

    sendMouse(&view, QEvent::MouseButtonPress, {100, 300}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view.zoomPoint(), std::nullopt);
    EXPECT_FALSE(reset->isVisible());

    // Zooms in again so that the reset button has something to clear; the right click above has
    // already emptied the zoom point.
    sendMouse(&view, QEvent::MouseButtonPress, {100, 300}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(centreColour(view), QColor(Qt::blue));
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(view.zoomPoint(), std::nullopt);
}

TEST(ClientPhotoMagnifier, QuarterTurnsTurnTheShownPhoto) {
    const QImage image = quadrants(40, 20);
    // Includes 4 and -1 because turn counts outside 0 to 3 must give the same picture as their
    // remainder.
    for (const int turns : {0, 1, 2, 3, 4, -1}) {
        const QImage turned = photoTurnedBy(image, turns);
        // In C++ the remainder keeps the sign of the left operand, so -1 % 4 is -1; adding 4 and
        // taking the remainder again gives 3.
        const int t = ((turns % 4) + 4) % 4;
        // An odd number of quarter turns swaps the sides, 40 by 20 becoming 20 by 40.
        EXPECT_EQ(turned.size(), t % 2 ? QSize(20, 40) : QSize(40, 20)) << turns;
        // Red is the top left quadrant of the upright image.
        const QPoint red = t == 0 ? QPoint(2, 2) : t == 1 ? QPoint(17, 2) : t == 2 ? QPoint(37, 17) : QPoint(2, 37);
        // Positive turns are clockwise: the red corner moves to the top right, then the bottom
        // right, then the bottom left. The sample points lie two or three pixels inside the
        // corner, well within the quadrant.
        EXPECT_EQ(turned.pixelColor(red), QColor(Qt::red)) << turns;
    }
}

ClientGalleryPhoto galleryPhoto(std::string title, const QImage& image, std::optional<std::string> localId,
                                std::optional<std::string> documentId = std::nullopt) {
    ClientGalleryPhoto photo;
    photo.title = title;
    photo.subtitle = "face · Pending";
    // Encoded here and captured by value below, so the loader does not depend on the image or on
    // this function still running.
    const QByteArray bytes = png(image);
    photo.image = DeferredMemoryImage{"client-photo:original:" + title,
                                      [bytes]() -> QCoro::Task<std::optional<QByteArray>> { co_return bytes; }};
    // Either id may be missing; the delete tests use this to vary which kind of photo the gallery
    // holds.
    photo.localPhotoId = std::move(localId);
    photo.serverDocumentId = std::move(documentId);
    return photo;
}

// The loader completes normally but without bytes, so a failed load is represented by an empty
// result and not by an exception. The photo also has no ids.
ClientGalleryPhoto brokenPhoto(std::string title) {
    ClientGalleryPhoto photo;
    photo.title = title;
    photo.image = DeferredMemoryImage{"client-photo:original:" + title,
                                      []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }};
    return photo;
}

TEST(ClientPhotoGallery, TurnsArePerPhotoAndFourRightTurnsAreNone) {
    ClientPhotoGallerySettings settings;
    settings.clientName = QStringLiteral("Петров Иван");
    settings.photos = {galleryPhoto("Локальное фото 1", quadrants(200, 100), "p-1"),
                       galleryPhoto("Локальное фото 2", quadrants(100, 200), "p-2")};
    ClientPhotoGalleryDialog dialog(std::move(settings));
    dialog.show();
    auto* right = dialog.findChild<QPushButton*>(QStringLiteral("client-photo-gallery-rotate-right"));
    auto* left = dialog.findChild<QPushButton*>(QStringLiteral("client-photo-gallery-rotate-left"));
    auto* magnifier = dialog.findChild<ClientPhotoMagnifier*>(QStringLiteral("client-photo-magnifier"));
    // Stops the test before a missing child could be dereferenced.
    ASSERT_TRUE(right && left && magnifier);
    // The photo arrives through a coroutine, so the image may still be null right after show().
    ASSERT_TRUE(testing::spinUntil([&] { return !magnifier->image().isNull(); }));

    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(magnifier->quarterTurns(), 1);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(right, Qt::LeftButton);
    // Four right turns come back to 0, and a left turn from 0 gives 3, not -1: the count stays
    // within 0 to 3.
    EXPECT_EQ(magnifier->quarterTurns(), 0);
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_EQ(magnifier->quarterTurns(), 3);

    // One magnifier serves both photos. The second photo starts unturned although the first is at
    // 3, and going back restores that 3, so the turns are kept per photo and not in the view
    // alone.
    QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("client-photo-gallery-tile-1")), Qt::LeftButton);
    EXPECT_EQ(dialog.galleryState().currentIndex, 1);
    EXPECT_EQ(magnifier->quarterTurns(), 0);
    QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("client-photo-gallery-tile-0")), Qt::LeftButton);
    EXPECT_EQ(magnifier->quarterTurns(), 3);
}

TEST(ClientPhotoGallery, AStripOnlyWithTwoPhotosAndTheCountInTheTitle) {
    for (const int count : {1, 2}) {
        ClientPhotoGallerySettings settings;
        for (int i = 0; i < count; ++i)
            settings.photos.push_back(galleryPhoto(std::to_string(i), quadrants(20, 20), "p"));
        // The dialog is not shown here: the strip and the count label have to exist as soon as the
        // constructor returns.
        ClientPhotoGalleryDialog dialog(std::move(settings));
        // With a single photo the strip is not created at all, so the lookup returns null instead
        // of a hidden widget.
        EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("client-photo-gallery-strip")) != nullptr, count >= 2);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("client-photo-gallery-count"))->text(),
                  QStringLiteral("фото: %1").arg(count));
    }
}

TEST(ClientPhotoGallery, DeleteNeedsAnIdAndAWritableGallery) {
    struct Case {
        std::optional<std::string> localId;
        std::optional<std::string> documentId;
        bool readOnly;
        bool enabled;
    };
    // Either id alone is enough to delete. A blank or empty string counts as no id, and a
    // read-only gallery disables the button even when both ids are present.
    for (const Case& c : {Case{"p-1", std::nullopt, false, true}, Case{std::nullopt, "doc-1", false, true},
                          Case{" ", std::string(""), false, false}, Case{std::nullopt, std::nullopt, false, false},
                          Case{"p-1", "doc-1", true, false}}) {
        ClientPhotoGallerySettings settings;
        settings.readOnly = c.readOnly;
        settings.photos = {galleryPhoto("Фото", quadrants(20, 20), c.localId, c.documentId)};
        // Supplied in every case, so a disabled button can only come from the ids or from the
        // read-only flag.
        settings.deletePhoto = [](ClientGalleryPhoto) -> QCoro::Task<void> { co_return; };
        ClientPhotoGalleryDialog dialog(std::move(settings));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("client-photo-gallery-delete"))->isEnabled(), c.enabled)
            << c.localId.value_or("-") << "/" << c.documentId.value_or("-") << c.readOnly;
    }
}

TEST(ClientPhotoGallery, DeletingRunsTheOperationForTheShownPhotoAndCloses) {
    // Declared before the dialog because the delete callback holds a reference to it and must not
    // outlive it.
    std::vector<std::string> deleted;
    ClientPhotoGallerySettings settings;
    settings.photos = {galleryPhoto("Локальное фото 1", quadrants(20, 20), "p-1"),
                       galleryPhoto("Серверное фото", quadrants(20, 20), std::nullopt, "doc-9")};
    settings.deletePhoto = [&deleted](ClientGalleryPhoto photo) -> QCoro::Task<void> {
        // Records the server id first and falls back to the local one, so the expected entry doc-9
        // shows that the callback received the second photo.
        deleted.push_back(photo.serverDocumentId.value_or(photo.localPhotoId.value_or("")));
        co_return;
    };
    ClientPhotoGalleryDialog dialog(std::move(settings));
    dialog.show();
    // Moves away from the first photo, so that a deletion which ignored the current index would be
    // noticed.
    dialog.showPhoto(1);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("client-photo-gallery-delete")), Qt::LeftButton);
    // The operation is a coroutine and the dialog closes only after it, so the test waits for the
    // window to disappear instead of checking straight after the click.
    ASSERT_TRUE(testing::spinUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(deleted, std::vector<std::string>{"doc-9"});
    // Accepted sets a finished deletion apart from a dialog that was merely dismissed.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ClientPhotoGallery, APhotoThatDoesNotLoadShowsTheExplanation) {
    ClientPhotoGallerySettings settings;
    settings.photos = {brokenPhoto("Фото")};
    ClientPhotoGalleryDialog dialog(std::move(settings));
    dialog.resize(900, 500);
    dialog.show();
    auto* magnifier = dialog.findChild<ClientPhotoMagnifier*>(QStringLiteral("client-photo-magnifier"));
    // The image is null both before and after a failed load, so there is no change in it to wait
    // for; the pending events are run twice instead.
    testing::spinPending();
    testing::spinPending();
    EXPECT_TRUE(magnifier->image().isNull());
    // The failure text is painted: the view is not blank any more.
    const QImage painted = magnifier->grab().toImage();
    // Compares every second pixel of the middle row with the top left corner. One differing pixel
    // is enough, so the check does not depend on the font or the wording.
    bool inked = false;
    for (int x = 0; x < painted.width() && !inked; x += 2) {
        inked = painted.pixelColor(x, painted.height() / 2) != painted.pixelColor(0, 0);
    }
    EXPECT_TRUE(inked);
}

// A tile whose photo does not load shows the drawn broken-picture mark, not
// a desktop's warning icon.
TEST(ClientPhotoGallery, ATileThatDoesNotLoadShowsADrawnMarkInBothThemes) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Must be declared before the dialog. Both live on the stack and the dialog is a child of
        // the window, so destroying the window first would make Qt delete the dialog as well.
        QWidget window;
        registerAppPalette(&window, dark);
        ClientPhotoGallerySettings settings;
        settings.clientName = QStringLiteral("Петров Иван Сергеевич");
        settings.photos = {galleryPhoto("Локальное фото 1", quadrants(300, 400), "p-1"), brokenPhoto("Паспорт")};
        ClientPhotoGalleryDialog dialog(std::move(settings), &window);
        dialog.resize(900, 620);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        auto* tile = dialog.findChild<QToolButton*>(QStringLiteral("client-photo-gallery-tile-1"));
        ASSERT_NE(tile, nullptr);
        // The mark is set only once the load has failed, so the icon is null until the event loop
        // has run.
        ASSERT_TRUE(testing::spinUntil([&] { return !tile->icon().isNull(); }));
        EXPECT_TRUE(testing::showsDrawnIcon(tile));
        EXPECT_TRUE(testing::saveScreenshot(dialog, QStringLiteral("client_photo_gallery_broken_tile") +
                                                        (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    setAppDarkMode(false);
}

TEST(HoverPreviewPopover, PlacedRightOfTheChildOrLeftWhenThereIsNoRoom) {
    struct Case {
        QRect child;
        QSize overlay;
        QSize popup;
        int gap;
        QRect placed;
    };
    // Columns are child, overlay, popup size, gap and expected rectangle. In the first case x is
    // 100 + 200 + 12 = 312 and y is the child's middle less half the popup, 220 - 190 = 30. In the
    // second the right side would end at 1472, past 1200, so x becomes 900 - 12 - 360 = 528. In
    // the third y would be 20 - 190 = -170 and is raised to 0.
    const std::vector<Case> cases = {
        // Room on the right: 12 points after the child, centred on it.
        {{100, 200, 200, 40}, {1200, 800}, {360, 380}, 12, {312, 30, 360, 380}},
        // At the right edge: left of the child.
        {{900, 200, 200, 40}, {1200, 800}, {360, 380}, 12, {528, 30, 360, 380}},
        // The gap is limited to 24 and the popup kept inside vertically.
        {{100, 0, 200, 40}, {1200, 800}, {360, 380}, 100, {324, 0, 360, 380}},
        // A popup larger than the overlay is cut to it.
        {{10, 10, 20, 20}, {300, 200}, {360, 380}, 12, {0, 0, 300, 200}},
        // An overlay not laid out yet still gets a panel of one point.
        {{0, 0, 20, 20}, {0, 0}, {360, 380}, 12, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(hoverPopupRect(c.child, c.overlay, c.popup, c.gap), c.placed) << c.child.x();
}

// Factory that the popover calls to build its content. The label belongs to the parent it is
// given. The 340 by 360 picture plus 10 px of padding on each side matches the 360 by 380 popup
// size used below.
QWidget* photoPopup(QWidget* parent) {
    auto* card = new QLabel(parent);
    card->setObjectName(QStringLiteral("client-photo-hover-popup-7"));
    card->setPixmap(QPixmap::fromImage(quadrants(340, 360)));
    card->setStyleSheet(
        QStringLiteral("border: 1px solid #888; border-radius: 14px; padding: 10px; background: white;"));
    return card;
}

TEST(HoverPreviewPopover, OpensAfterTheDelayOfTheClockAndClosesWhenThePointerLeaves) {
    // Declared first so that it is destroyed last, after the window and the popover that was given
    // the clock.
    testing::FakeClock clock;
    QWidget window;
    window.resize(1000, 700);
    auto* cell = new QLabel(QStringLiteral("Петров Иван"));
    auto* hover = new HoverPreviewPopover(clock, cell,
                                          HoverPreviewSettings{QStringLiteral("client-photo-hover-7"), QSize(360, 380),
                                                               std::chrono::milliseconds(450), 12, photoPopup},
                                          &window);
    // The cell ends at 1000, the window's right edge, so the popup cannot fit there and goes left
    // to x = 800 - 12 - 360 = 428. The cell's middle is at 320, which puts the top at 320 - 190 =
    // 130.
    hover->setGeometry(800, 300, 200, 40);
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));

    // The three positions are the same point in popover, window and screen coordinates. Sending
    // the event directly means the real pointer does not matter.
    QEnterEvent enter(QPointF(5, 5), QPointF(805, 305), hover->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(hover, &enter);
    // One millisecond short of the delay, then exactly on it, which pins the opening to 450 ms.
    clock.advance(std::chrono::milliseconds(449));
    EXPECT_EQ(hover->popup(), nullptr);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_NE(hover->popup(), nullptr);
    EXPECT_EQ(hover->popup()->objectName(), QStringLiteral("client-photo-hover-popup-7"));
    // The cell touches the right edge: the popup opens on its left.
    EXPECT_EQ(hover->popup()->geometry(), QRect(800 - 12 - 360, 320 - 190, 360, 380));
    EXPECT_TRUE(testing::saveScreenshot(window, QStringLiteral("client_photo_hover_popup_light")));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(hover, &leave);
    // Closing has no delay: the clock is not advanced between the leave event and this check.
    EXPECT_EQ(hover->popup(), nullptr);

    // Leaving before the delay cancels the wait.
    QApplication::sendEvent(hover, &enter);
    clock.advance(std::chrono::milliseconds(200));
    QApplication::sendEvent(hover, &leave);
    // 200 + 500 ms is well past the 450 ms delay, so a wait that had not been cancelled would have
    // opened the popup by now.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(hover->popup(), nullptr);
}

TEST(ClientPhotoViews, Screenshots) {
    for (const bool dark : {false, true}) {
        // Set before the widgets are built, so they are created and painted with the colours of
        // this theme.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        QWidget window;
        registerAppPalette(&window, dark);
        ClientPhotoGallerySettings settings;
        settings.clientName = QStringLiteral("Петров Иван Сергеевич");
        settings.photos = {galleryPhoto("Локальное фото 1", quadrants(300, 400), "p-1"),
                           galleryPhoto("Серверное фото", quadrants(400, 300), std::nullopt, "doc-9")};
        settings.deletePhoto = [](ClientGalleryPhoto) -> QCoro::Task<void> { co_return; };
        ClientPhotoGalleryDialog dialog(std::move(settings), &window);
        dialog.resize(900, 620);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        auto* magnifier = dialog.findChild<ClientPhotoMagnifier*>(QStringLiteral("client-photo-magnifier"));
        // Without this wait the screenshot could be taken before the photo has been decoded.
        ASSERT_TRUE(testing::spinUntil([&] { return !magnifier->image().isNull(); }));
        EXPECT_TRUE(testing::saveScreenshot(dialog, QStringLiteral("client_photo_gallery") + suffix));
        // The magnifier has its final size only after the dialog is laid out, so the point is
        // taken from the current size, a third of the way in from the top left. No release is
        // sent; the zoom already applies on the press.
        sendMouse(magnifier, QEvent::MouseButtonPress, {magnifier->width() / 3.0, magnifier->height() / 3.0},
                  Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(testing::saveScreenshot(dialog, QStringLiteral("client_photo_gallery_zoomed") + suffix));
    }
    // Puts the application-wide mode back to light, because the loop ends in dark mode.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
