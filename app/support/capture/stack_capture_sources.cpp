#include "support/capture/stack_capture_sources.h"

#include "support/capture/capture_streams.h"
#include "support/capture/qt_screen_capture_sources.h"
#include "support/remote_control_messages.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace nurv {

namespace {

// The window's current pixels as a frame; none when they cannot be read.
std::optional<RemoteVideoFrame> grabWindowFrame(QWindow& window) {
    if (!window.isVisible() || window.screen() == nullptr) return std::nullopt;
    const QImage image = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const auto* bits = image.constBits();
    const auto size = static_cast<std::size_t>(image.sizeInBytes());
    RemoteVideoFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    frame.stride = static_cast<int>(image.bytesPerLine());
    frame.pixels = std::make_shared<const std::vector<std::uint8_t>>(bits, bits + size);
    return frame;
}

// Feeds a frame stream with grabs of its window until the stream stops
// taking frames, is released, or the window goes. Owned by the window.
class WindowFramePump final : public QObject {
public:
    WindowFramePump(QWindow* window, std::weak_ptr<RemoteFrameStream> stream)
        : QObject(window), window_(window), stream_(std::move(stream)) {
        timer_.setInterval(1000 / kWindowCaptureFramesPerSecond);
        connect(&timer_, &QTimer::timeout, this, &WindowFramePump::pushNext);
        timer_.start();
    }

private:
    void pushNext() {
        const std::shared_ptr<RemoteFrameStream> stream = stream_.lock();
        if (!stream || !stream->acceptsFrames() || window_.isNull()) {
            timer_.stop();
            deleteLater();
            return;
        }
        // A frame that cannot be read now is skipped; the next tick tries again.
        if (const std::optional<RemoteVideoFrame> frame = grabWindowFrame(*window_)) stream->pushFrame(*frame);
    }

    QPointer<QWindow> window_;
    std::weak_ptr<RemoteFrameStream> stream_;
    QTimer timer_;
};

QCoro::Task<std::shared_ptr<RemoteMediaStream>> openWindowStream(RemotePeerConnectionFactory& stack, QWindow& window) {
    // The first frame proves the pixels are readable before a stream exists.
    const std::optional<RemoteVideoFrame> first = grabWindowFrame(window);
    if (!first) throw RemoteProtocolError("the capture source could not be read");
    std::shared_ptr<RemoteFrameStream> stream = stack.openFrameCaptureStream();
    stream->pushFrame(*first);
    new WindowFramePump(&window, stream);
    co_return stream;
}

}  // namespace

StackCaptureSources::StackCaptureSources(std::shared_ptr<RemotePeerConnectionFactory> stack)
    : stack_(std::move(stack)) {}

QCoro::Task<std::vector<CaptureSource>> StackCaptureSources::listCaptureSources(CaptureSourceType type) {
    co_return listDesktopCaptureSources(type);
}

QCoro::Task<std::shared_ptr<RemoteMediaStream>> StackCaptureSources::getDisplayMedia(Json constraints) {
    const std::string sourceId = requestedCaptureSourceId(constraints);
    if (sourceId.rfind("screen:", 0) == 0) {
        // The stack captures the first screen of the display only.
        if (sourceId.rfind(kPrimaryScreenSourcePrefix, 0) != 0)
            throw RemoteProtocolError("only the primary screen can be captured");
        co_return stack_->openDesktopCaptureStream();
    }
    QWindow* window = captureSourceWindow(sourceId);
    if (window == nullptr) throw RemoteProtocolError("the capture source could not be read");
    co_return co_await openWindowStream(*stack_, *window);
}

}  // namespace nurv
