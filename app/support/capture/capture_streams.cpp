#include "support/capture/capture_streams.h"

#include "support/capture/window_identity_calls.h"
#include "support/remote_control_messages.h"

#include <exception>

namespace nurv {

namespace {

struct TrackCounts {
    int video = 0;
    int audio = 0;
};

TrackCounts countTracks(const std::shared_ptr<RemoteMediaStream>& stream) {
    TrackCounts counts;
    if (!stream) return counts;
    counts.video = static_cast<int>(stream->videoTrackIds().size());
    counts.audio = stream->audioTrackCount();
    return counts;
}

bool hasOneVideoNoAudio(const TrackCounts& counts) { return counts.video == 1 && counts.audio == 0; }

bool sameWindow(const WindowIdentity& a, const WindowIdentity& b) {
    return a.hwnd == b.hwnd && a.pid == b.pid && a.clientWidth == b.clientWidth && a.clientHeight == b.clientHeight;
}

DisplayMediaSources& requireMedia(DisplayMediaSources* media) {
    if (media == nullptr) throw RemoteProtocolError("the WebRTC capture sources are not available");
    return *media;
}

RemoteCapture captureResult(std::shared_ptr<RemoteMediaStream> stream, const TrackCounts& counts,
                            WindowIdentity identity) {
    RemoteCapture capture;
    capture.videoTracks = counts.video;
    capture.audioTracks = counts.audio;
    capture.clientWidth = static_cast<int>(identity.clientWidth);
    capture.clientHeight = static_cast<int>(identity.clientHeight);
    capture.stream = std::move(stream);
    capture.identity = std::move(identity);
    return capture;
}

}  // namespace

Json appWindowMediaConstraints(const std::string& sourceId, std::int64_t width, std::int64_t height) {
    Json mandatory = Json::object();
    mandatory["frameRate"] = 60.0;
    mandatory["minWidth"] = width;
    mandatory["maxWidth"] = width;
    mandatory["minHeight"] = height;
    mandatory["maxHeight"] = height;
    Json video = Json::object();
    video["deviceId"] = Json{{"exact", sourceId}};
    video["width"] = Json{{"exact", width}};
    video["height"] = Json{{"exact", height}};
    video["mandatory"] = std::move(mandatory);
    Json constraints = Json::object();
    constraints["audio"] = false;
    constraints["video"] = std::move(video);
    return constraints;
}

Json desktopMediaConstraints(const std::string& sourceId) {
    Json video = Json::object();
    video["deviceId"] = Json{{"exact", sourceId}};
    Json constraints = Json::object();
    constraints["audio"] = false;
    constraints["video"] = std::move(video);
    return constraints;
}

void stopCaptureStream(std::shared_ptr<RemoteMediaStream> stream) {
    if (!stream) return;
    try {
        stream->stopTracks();
    } catch (...) {
        // The stream is still released.
    }
    stream.reset();
}

QCoro::Task<RemoteCapture> captureAppWindowStream(CaptureDevices devices, std::string nonce) {
    AppWindowChannel* channel = devices.channel;
    const std::string expectedTitle = devices.expectedTitle ? *devices.expectedTitle : expectedMainWindowTitle();

    const WindowIdentity identity = co_await fetchWindowIdentity(channel);
    if (identity.title != expectedTitle || !isWindowExtent(identity.clientWidth) ||
        !isWindowExtent(identity.clientHeight))
        throw RemoteProtocolError("the application window identity is not capturable");

    WindowIdentity temporary;
    std::exception_ptr titleFailure;
    try {
        temporary = co_await setCaptureTitle(channel, nonce);
    } catch (...) {
        titleFailure = std::current_exception();
    }
    if (titleFailure) {
        co_await restoreCaptureTitleQuietly(channel);
        std::rethrow_exception(titleFailure);
    }
    if (!sameWindow(temporary, identity)) {
        co_await restoreCaptureTitleQuietly(channel);
        throw RemoteProtocolError("the application window changed while selecting capture");
    }

    // Failures of the listing, the request and the track check wait until
    // the title is back.
    std::shared_ptr<RemoteMediaStream> stream;
    TrackCounts counts;
    std::exception_ptr held;
    try {
        DisplayMediaSources& media = requireMedia(devices.media);
        const std::vector<CaptureSource> sources = co_await media.listCaptureSources(CaptureSourceType::window);
        std::vector<CaptureSource> matching;
        for (const CaptureSource& source : sources)
            if (source.type == CaptureSourceType::window && source.name == temporary.title) matching.push_back(source);
        if (matching.size() != 1)
            throw RemoteProtocolError("the application window capture source is not uniquely identifiable");
        Json constraints =
            appWindowMediaConstraints(matching.front().id, temporary.clientWidth, temporary.clientHeight);
        stream = co_await media.getDisplayMedia(std::move(constraints));
        counts = countTracks(stream);
        if (!hasOneVideoNoAudio(counts))
            throw RemoteProtocolError("window capture must contain one video track and no audio");
    } catch (...) {
        held = std::current_exception();
    }

    std::exception_ptr restoreFailure;
    try {
        const WindowIdentity restored = co_await restoreCaptureTitle(channel);
        if (!sameWindow(restored, identity) || restored.title != expectedTitle)
            throw RemoteProtocolError("the application title could not be safely restored");
    } catch (...) {
        restoreFailure = std::current_exception();
    }
    if (restoreFailure) {
        // The window may still carry the temporary title: no stream leaves.
        stopCaptureStream(std::move(stream));
        std::rethrow_exception(restoreFailure);
    }
    if (held) {
        stopCaptureStream(std::move(stream));
        std::rethrow_exception(held);
    }
    co_return captureResult(std::move(stream), counts, identity);
}

QCoro::Task<RemoteCapture> capturePrimaryDesktopStream(CaptureDevices devices, std::string nonce) {
    static_cast<void>(nonce);
    const std::optional<ScreenExtent> extent = devices.displayExtent ? devices.displayExtent() : primaryDisplayExtent();
    if (!extent || !isWindowExtent(extent->width) || !isWindowExtent(extent->height))
        throw RemoteProtocolError("the primary Windows desktop is not capturable");

    DisplayMediaSources& media = requireMedia(devices.media);
    const std::vector<CaptureSource> listed = co_await media.listCaptureSources(CaptureSourceType::screen);
    std::vector<CaptureSource> screens;
    for (const CaptureSource& source : listed)
        if (source.type == CaptureSourceType::screen) screens.push_back(source);
    if (screens.empty()) throw RemoteProtocolError("Windows returned no desktop capture source");
    const CaptureSource* chosen = &screens.front();
    for (const CaptureSource& source : screens) {
        if (source.id.rfind(kPrimaryScreenSourcePrefix, 0) == 0) {
            chosen = &source;
            break;
        }
    }

    std::shared_ptr<RemoteMediaStream> stream;
    std::exception_ptr failure;
    RemoteCapture capture;
    try {
        Json constraints = desktopMediaConstraints(chosen->id);
        stream = co_await media.getDisplayMedia(std::move(constraints));
        const TrackCounts counts = countTracks(stream);
        if (!hasOneVideoNoAudio(counts))
            throw RemoteProtocolError("desktop capture must contain one video track and no audio");
        const WindowIdentity main = co_await fetchWindowIdentity(devices.channel);
        WindowIdentity shown;
        shown.hwnd = main.hwnd;
        shown.pid = main.pid;
        shown.title = kRemoteDesktopCaptureTitle;
        shown.clientWidth = extent->width;
        shown.clientHeight = extent->height;
        capture = captureResult(stream, counts, std::move(shown));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        stopCaptureStream(std::move(stream));
        std::rethrow_exception(failure);
    }
    co_return capture;
}

}  // namespace nurv
