#include "support/capture/qt_screen_capture_sources.h"

#include "support/capture/stack_capture_sources.h"
#include "support/remote_control_messages.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace nurv {

namespace {

// The probe's proof that a source is readable: it carries no frames.
class GrabbedFrameStream final : public RemoteMediaStream {
public:
    explicit GrabbedFrameStream(std::string id) : id_(std::move(id)) {}
    std::string streamId() const override { return id_; }
    int audioTrackCount() const override { return 0; }
    std::vector<std::string> videoTrackIds() const override {
        if (stopped_) return {};
        return {id_ + "/video"};
    }
    void stopTracks() override { stopped_ = true; }

private:
    std::string id_;
    bool stopped_ = false;
};

std::string screenSourceId(int index) { return "screen:" + std::to_string(index) + ":0"; }
std::string windowSourceId(WId id) { return "window:" + std::to_string(static_cast<quint64>(id)) + ":0"; }

}  // namespace

std::vector<CaptureSource> listDesktopCaptureSources(CaptureSourceType type) {
    std::vector<CaptureSource> sources;
    if (type == CaptureSourceType::screen) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i)
            sources.push_back({screenSourceId(i), screens[i]->name().toStdString(), CaptureSourceType::screen});
    } else {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible())
                sources.push_back(
                    {windowSourceId(window->winId()), window->title().toStdString(), CaptureSourceType::window});
    }
    return sources;
}

std::string requestedCaptureSourceId(const Json& constraints) {
    const Json* id = nullptr;
    if (constraints.is_object() && constraints.contains("video") && constraints["video"].is_object() &&
        constraints["video"].contains("deviceId") && constraints["video"]["deviceId"].is_object() &&
        constraints["video"]["deviceId"].contains("exact"))
        id = &constraints["video"]["deviceId"]["exact"];
    if (id == nullptr || !id->is_string()) throw RemoteProtocolError("the capture request names no source");
    return id->get<std::string>();
}

QWindow* captureSourceWindow(const std::string& sourceId) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && windowSourceId(window->winId()) == sourceId) return window;
    return nullptr;
}

QCoro::Task<std::vector<CaptureSource>> QtScreenCaptureSources::listCaptureSources(CaptureSourceType type) {
    co_return listDesktopCaptureSources(type);
}

QCoro::Task<std::shared_ptr<RemoteMediaStream>> QtScreenCaptureSources::getDisplayMedia(Json constraints) {
    const std::string sourceId = requestedCaptureSourceId(constraints);
    QPixmap frame;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        if (screenSourceId(i) == sourceId) frame = screens[i]->grabWindow(0);
    if (QWindow* window = captureSourceWindow(sourceId); window != nullptr && window->screen() != nullptr)
        frame = window->screen()->grabWindow(window->winId());
    if (frame.isNull()) throw RemoteProtocolError("the capture source could not be read");
    co_return std::make_shared<GrabbedFrameStream>(sourceId);
}

std::shared_ptr<DisplayMediaSources> displayMediaSources() {
    std::shared_ptr<RemotePeerConnectionFactory> stack = installedRemoteWebRtcStack();
    if (!stack) return nullptr;
    return std::make_shared<StackCaptureSources>(std::move(stack));
}

}  // namespace nurv
