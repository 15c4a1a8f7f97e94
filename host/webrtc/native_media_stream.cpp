/*
 * Wraps a library media stream so that frames handed in by the application, or taken from the
 * desktop, leave as a video track. A local stream is built around a frame source: the track reads
 * from it, and pushFrame or the desktop capture feeds it. A stream wrapped without a source, as
 * for a remote peer, reports no frames taken and accepts none.
 */
#include "webrtc/native_media_stream.h"

#include <atomic>
#include <stdexcept>

namespace nurv::host {

NativeMediaStream::NativeMediaStream(std::shared_ptr<NativeStackCore> core,
                                     rtc::scoped_refptr<webrtc::MediaStreamInterface> stream,
                                     rtc::scoped_refptr<NativeFrameSource> source)
    : core_(std::move(core)), stream_(std::move(stream)), source_(std::move(source)) {}

NativeMediaStream::~NativeMediaStream() {
    // The stream's objects are released before the stack they belong to.
    desktop_.reset();
    source_ = nullptr;
    stream_ = nullptr;
}

std::shared_ptr<NativeMediaStream> NativeMediaStream::openFrameStream(std::shared_ptr<NativeStackCore> core) {
    static std::atomic<int> opened{0};
    // The number is raised atomically before use, so parallel calls get distinct ids: the first
    // stream is "capture-1" with track "screen-1".
    const std::string number = std::to_string(++opened);
    auto source = rtc::make_ref_counted<NativeFrameSource>();
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
        core->factory().CreateVideoTrack("screen-" + number, source.get());
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
        core->factory().CreateLocalMediaStream("capture-" + number);
    // The null checks stand before AddTrack, which is reached through the stream pointer.
    if (!track || !stream || !stream->AddTrack(track)) throw std::runtime_error("WebRTC did not create a video track");
    return std::make_shared<NativeMediaStream>(std::move(core), std::move(stream), std::move(source));
}

std::shared_ptr<NativeMediaStream> NativeMediaStream::openDesktopStream(std::shared_ptr<NativeStackCore> core) {
    std::shared_ptr<NativeMediaStream> stream = openFrameStream(std::move(core));
    // The capture shares the source the track already reads, so its frames take the path of
    // pushFrame.
    stream->desktop_ = std::make_unique<NativeDesktopCapture>(stream->source_);
    return stream;
}

std::string NativeMediaStream::streamId() const { return stream_->id(); }

int NativeMediaStream::audioTrackCount() const { return static_cast<int>(stream_->GetAudioTracks().size()); }

std::vector<std::string> NativeMediaStream::videoTrackIds() const {
    std::vector<std::string> ids;
    for (const auto& track : stream_->GetVideoTracks()) ids.push_back(track->id());
    return ids;
}

void NativeMediaStream::stopTracks() {
    // The producer stops before the source it feeds is ended; only then are the tracks disabled.
    if (desktop_) desktop_->stop();
    if (source_) source_->end();
    for (const auto& track : stream_->GetVideoTracks()) track->set_enabled(false);
}

void NativeMediaStream::pushFrame(const RemoteVideoFrame& frame) {
    // Without a source the frame is dropped silently.
    if (source_) source_->deliver(frame);
}

std::int64_t NativeMediaStream::framesTaken() const { return source_ ? source_->delivered() : 0; }

bool NativeMediaStream::acceptsFrames() const {
    return source_ && source_->state() == webrtc::MediaSourceInterface::kLive;
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> NativeMediaStream::firstVideoTrack() const {
    const auto tracks = stream_->GetVideoTracks();
    if (tracks.empty()) return nullptr;
    return tracks.front();
}

}  // namespace nurv::host
