#include "webrtc/native_desktop_capture.h"

#include <api/units/time_delta.h>
#include <modules/desktop_capture/desktop_capture_options.h>
#include <modules/desktop_capture/desktop_frame.h>

#include <cstring>
#include <stdexcept>

namespace nurv::host {

namespace {

constexpr int kFramesPerSecond = 15;

}  // namespace

NativeDesktopCapture::NativeDesktopCapture(rtc::scoped_refptr<NativeFrameSource> source)
    : source_(std::move(source)), thread_(rtc::Thread::Create()) {
    thread_->SetName("webrtc-desktop", nullptr);
    if (!thread_->Start()) throw std::runtime_error("desktop capture thread did not start");
    bool started = false;
    // The capturer lives and works on its own thread only.
    thread_->BlockingCall([this, &started] {
        capturer_ = webrtc::DesktopCapturer::CreateScreenCapturer(webrtc::DesktopCaptureOptions::CreateDefault());
        webrtc::DesktopCapturer::SourceList screens;
        if (!capturer_ || !capturer_->GetSourceList(&screens) || screens.empty() ||
            !capturer_->SelectSource(screens.front().id)) {
            capturer_.reset();
            return;
        }
        capturer_->Start(this);
        started = true;
    });
    if (!started) {
        thread_->Stop();
        throw std::runtime_error("no screen to capture");
    }
    thread_->PostTask([this] { captureNext(); });
}

NativeDesktopCapture::~NativeDesktopCapture() { stop(); }

void NativeDesktopCapture::stop() {
    if (stopped_.exchange(true)) return;
    thread_->BlockingCall([this] { capturer_.reset(); });
    thread_->Stop();
}

void NativeDesktopCapture::captureNext() {
    if (stopped_ || !capturer_) return;
    capturer_->CaptureFrame();
    thread_->PostDelayedTask([this] { captureNext(); }, webrtc::TimeDelta::Millis(1000 / kFramesPerSecond));
}

void NativeDesktopCapture::OnCaptureResult(webrtc::DesktopCapturer::Result result,
                                           std::unique_ptr<webrtc::DesktopFrame> frame) {
    if (result != webrtc::DesktopCapturer::Result::SUCCESS || !frame) return;
    // The capturer's pixels are BGRA bytes, the 0xffRRGGBB words of a frame.
    const int width = frame->size().width();
    const int height = frame->size().height();
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        std::memcpy(pixels->data() + static_cast<std::size_t>(row) * width * 4,
                    frame->data() + static_cast<std::size_t>(row) * frame->stride(),
                    static_cast<std::size_t>(width) * 4);
    }
    source_->deliver(RemoteVideoFrame{width, height, width * 4, std::move(pixels)});
}

}  // namespace nurv::host
