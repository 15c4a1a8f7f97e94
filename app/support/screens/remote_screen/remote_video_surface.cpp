/*
 * Paints the shared state's latest frame, centred on black, and turns local mouse, wheel and key
 * events into calls on that state's input object. The pointer, wheel and key handlers ask usable()
 * first, and the pointer and wheel ones send the position in widget coordinates together with
 * geometryNow(), so the input has both sizes it needs to map the point. Frame and video size are
 * read afresh for each paint or event; the widget keeps no copy of them.
 */
#include "support/screens/remote_screen/remote_video_surface.h"

#include "support/controller/remote_screen_viewer_state.h"
#include "ui/theme/whole_keyboard.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace nurv {

namespace {

constexpr int kMousePointer = 1;

RemoteScreenPoint pointOf(const QPointF& position) { return {position.x(), position.y()}; }

}  // namespace

RemoteVideoSurface::RemoteVideoSurface(std::shared_ptr<RemoteScreenViewerState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("remote-support-video-input"));
    setAccessibleName(QStringLiteral("remote-support-controller"));
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking Qt reports moves only while a button is held, and plain hovering would not
    // reach the remote side.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to cover every pixel
    // itself; its black fill therefore comes before any early return.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMinimumSize(80, 60);
    markTakesWholeKeyboard(*this);
}

bool RemoteVideoSurface::event(QEvent* event) {
    // Claimed ahead of every shortcut of the window, each key comes here.
    if (event->type() == QEvent::ShortcutOverride && usable()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool RemoteVideoSurface::usable() const { return state_ && state_->videoUsableForInput(); }

// Reads state_ without a null check: call it only after usable() has returned true.
RemoteScreenGeometry RemoteVideoSurface::geometryNow() const {
    return RemoteScreenGeometry{{static_cast<double>(width()), static_cast<double>(height())}, state_->videoSize()};
}

// The smaller of the two ratios makes the whole picture fit, and the rest is split evenly. A 1600
// x 900 video on an 800 x 600 surface gives min(0.5, 0.667) = 0.5, so 800 x 450 at (0, 75).
QRectF RemoteVideoSurface::pictureRect() const {
    const RemoteScreenSize video = state_ ? state_->videoSize() : RemoteScreenSize{};
    if (video.width <= 0 || video.height <= 0 || width() <= 0 || height() <= 0) return {};
    const double scale = std::min(width() / video.width, height() / video.height);
    const double shownWidth = video.width * scale;
    const double shownHeight = video.height * scale;
    return {(width() - shownWidth) / 2, (height() - shownHeight) / 2, shownWidth, shownHeight};
}

void RemoteVideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!state_ || !state_->renderer()) return;
    const std::optional<RemoteVideoFrame> frame = state_->renderer()->latestFrame();
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0) return;
    // QImage reads the buffer without knowing its length, so the row width (4 bytes a pixel) and
    // the total size are checked first; a frame that fails leaves the surface black.
    const std::size_t needed = static_cast<std::size_t>(frame->stride) * static_cast<std::size_t>(frame->height);
    if (frame->stride < frame->width * 4 || frame->pixels->size() < needed) return;
    // The frame's bytes stay alive through `frame` while the image is drawn.
    const QImage image(frame->pixels->data(), frame->width, frame->height, frame->stride, QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(pictureRect(), image);
}

void RemoteVideoSurface::mousePressEvent(QMouseEvent* event) {
    if (!usable()) return;
    setFocus(Qt::MouseFocusReason);
    // buttons() holds every button now down, the new one included.
    state_->input().pointerDown(kMousePointer, event->buttons(), pointOf(event->position()), geometryNow());
    event->accept();
}

void RemoteVideoSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (!usable()) return;
    state_->input().pointerUp(kMousePointer, pointOf(event->position()), geometryNow());
    event->accept();
}

void RemoteVideoSurface::mouseMoveEvent(QMouseEvent* event) {
    if (!usable()) return;
    state_->input().pointerMove(pointOf(event->position()), geometryNow());
    event->accept();
}

// One notch of a common wheel towards the user arrives as -120 and is sent as 120. Horizontal
// turning is not forwarded.
void RemoteVideoSurface::wheelEvent(QWheelEvent* event) {
    if (!usable()) return;
    // Qt counts a turn away from the user as positive; the remote side
    // counts scrolling down as positive.
    const double dy = -static_cast<double>(event->angleDelta().y());
    state_->input().wheel(pointOf(event->position()), dy, geometryNow());
    event->accept();
}

void RemoteVideoSurface::forwardKey(QKeyEvent* event, bool press) {
    if (!usable()) {
        // An ignored key goes on to the parent widget.
        event->ignore();
        return;
    }
    RemoteKeyEventFacts facts;
    facts.press = press;
    facts.autoRepeat = event->isAutoRepeat();
    facts.key = event->key();
    facts.modifiers = event->modifiers();
    facts.text = event->text().toStdString();
    state_->input().key(facts);
    event->accept();
}

void RemoteVideoSurface::keyPressEvent(QKeyEvent* event) { forwardKey(event, true); }

void RemoteVideoSurface::keyReleaseEvent(QKeyEvent* event) { forwardKey(event, false); }

// On false Qt keeps the focus here and hands Tab to keyPressEvent like other keys.
bool RemoteVideoSurface::focusNextPrevChild(bool) { return false; }

}  // namespace nurv
