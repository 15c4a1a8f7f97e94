#pragma once
// The primary screen into a frame source: the native library's screen
// capturer runs on a thread of its own, 15 frames a second, until stopped.

#include "webrtc/native_frame_source.h"

#include <api/scoped_refptr.h>
#include <modules/desktop_capture/desktop_capturer.h>
#include <rtc_base/thread.h>

#include <atomic>
#include <memory>

namespace nurv::host {

class NativeDesktopCapture final : public webrtc::DesktopCapturer::Callback {
public:
    // std::runtime_error when there is no screen to capture (no display).
    explicit NativeDesktopCapture(rtc::scoped_refptr<NativeFrameSource> source);
    ~NativeDesktopCapture() override;
    NativeDesktopCapture(const NativeDesktopCapture&) = delete;
    NativeDesktopCapture& operator=(const NativeDesktopCapture&) = delete;

    // Ends the capture; the thread is gone when it returns.
    void stop();

private:
    void OnCaptureResult(webrtc::DesktopCapturer::Result result, std::unique_ptr<webrtc::DesktopFrame> frame) override;
    void captureNext();

    rtc::scoped_refptr<NativeFrameSource> source_;
    std::unique_ptr<rtc::Thread> thread_;
    std::unique_ptr<webrtc::DesktopCapturer> capturer_;
    std::atomic<bool> stopped_{false};
};

}  // namespace nurv::host
