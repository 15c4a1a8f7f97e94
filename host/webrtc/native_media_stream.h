#pragma once
// Media streams of the native library: a remote one as the peer connection
// announced it, or a local one whose video track the application feeds
// with frames.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_desktop_capture.h"
#include "webrtc/native_frame_source.h"
#include "webrtc/native_stack_core.h"

#include <api/media_stream_interface.h>

#include <memory>
#include <string>

namespace nurv::host {

class NativeMediaStream final : public RemoteFrameStream {
public:
    NativeMediaStream(std::shared_ptr<NativeStackCore> core, rtc::scoped_refptr<webrtc::MediaStreamInterface> stream,
                      rtc::scoped_refptr<NativeFrameSource> source = nullptr);
    ~NativeMediaStream() override;

    // A new local stream with one video track fed by pushFrame.
    static std::shared_ptr<NativeMediaStream> openFrameStream(std::shared_ptr<NativeStackCore> core);
    // A new local stream of the primary screen; std::runtime_error when
    // there is no screen.
    static std::shared_ptr<NativeMediaStream> openDesktopStream(std::shared_ptr<NativeStackCore> core);

    std::string streamId() const override;
    int audioTrackCount() const override;
    std::vector<std::string> videoTrackIds() const override;
    void stopTracks() override;
    void pushFrame(const RemoteVideoFrame& frame) override;
    bool acceptsFrames() const override;
    std::int64_t framesTaken() const override;

    // The first video track; none when the stream has none.
    rtc::scoped_refptr<webrtc::VideoTrackInterface> firstVideoTrack() const;

private:
    std::shared_ptr<NativeStackCore> core_;
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream_;
    rtc::scoped_refptr<NativeFrameSource> source_;
    std::unique_ptr<NativeDesktopCapture> desktop_;
};

}  // namespace nurv::host
