#include "webrtc/native_video_renderer.h"

#include "webrtc/event_loop_post.h"
#include "webrtc/native_media_stream.h"

#include <api/video/i420_buffer.h>
#include <api/video/video_frame.h>
#include <api/video/video_sink_interface.h>
#include <libyuv/convert_argb.h>

#include <atomic>
#include <mutex>

namespace nurv::host {

// Receives frames on the library's decoding thread; keeps the latest one and
// tells the listeners once per burst of frames.
class NativeVideoRenderer::Sink final : public rtc::VideoSinkInterface<webrtc::VideoFrame>,
                                        public std::enable_shared_from_this<Sink> {
public:
    void OnFrame(const webrtc::VideoFrame& frame) override {
        const rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
        ++received_;
        if (!i420) return;
        RemoteVideoFrame converted;
        converted.width = i420->width();
        converted.height = i420->height();
        converted.stride = converted.width * 4;
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(converted.stride) *
                                                                  static_cast<std::size_t>(converted.height));
        // libyuv's ARGB is 0xAARRGGBB per little-endian word, the order of
        // QImage::Format_RGB32, with opaque alpha.
        libyuv::I420ToARGB(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(), i420->DataV(),
                           i420->StrideV(), pixels->data(), converted.stride, converted.width, converted.height);
        converted.pixels = std::move(pixels);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            latest_ = std::move(converted);
        }
        if (notifyPending_.exchange(true)) return;
        postToEventLoop([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->notify();
        });
    }

    std::int64_t received() const { return received_; }

    std::optional<RemoteVideoFrame> latest() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return latest_;
    }

    void dropLatest() {
        const std::lock_guard<std::mutex> lock(mutex_);
        latest_.reset();
    }

    // Event loop only.
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;

private:
    void notify() {
        notifyPending_ = false;
        const auto current = listeners;
        for (const auto& [id, listener] : current) {
            if (listeners.count(id) != 0 && listener) listener();
        }
    }

    mutable std::mutex mutex_;
    std::optional<RemoteVideoFrame> latest_;
    std::atomic<bool> notifyPending_{false};
    std::atomic<std::int64_t> received_{0};
};

NativeVideoRenderer::NativeVideoRenderer(std::shared_ptr<NativeStackCore> core)
    : core_(std::move(core)), sink_(std::make_shared<Sink>()) {}

NativeVideoRenderer::~NativeVideoRenderer() { setSource(nullptr); }

std::optional<RemoteVideoFrame> NativeVideoRenderer::latestFrame() const { return sink_->latest(); }

int NativeVideoRenderer::subscribe(std::function<void()> onChange) {
    const int id = sink_->nextListener++;
    sink_->listeners[id] = std::move(onChange);
    return id;
}

void NativeVideoRenderer::unsubscribe(int listener) { sink_->listeners.erase(listener); }

std::int64_t NativeVideoRenderer::framesReceived() const { return sink_->received(); }

void NativeVideoRenderer::setSource(std::shared_ptr<RemoteMediaStream> stream) {
    if (track_) track_->RemoveSink(sink_.get());
    track_ = nullptr;
    source_ = std::move(stream);
    const auto* native = dynamic_cast<const NativeMediaStream*>(source_.get());
    if (native == nullptr) return;
    track_ = native->firstVideoTrack();
    if (track_) track_->AddOrUpdateSink(sink_.get(), rtc::VideoSinkWants());
}

void NativeVideoRenderer::dispose() {
    setSource(nullptr);
    sink_->listeners.clear();
    // The last frame (about 3.5 MiB at 1280x720) goes too: a renderer still
    // held after its session holds no picture.
    sink_->dropLatest();
}

}  // namespace nurv::host
