#pragma once
// The controller's renderer of the point computer's video: decoded frames
// of the source stream's video track become 32-bit frames that the remote
// screen reads; its listeners hear of each new frame on the event loop.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_stack_core.h"

#include <api/media_stream_interface.h>

#include <map>
#include <memory>

namespace nurv::host {

class NativeVideoRenderer final : public RemoteStreamRenderer {
public:
    explicit NativeVideoRenderer(std::shared_ptr<NativeStackCore> core);
    ~NativeVideoRenderer() override;

    std::optional<RemoteVideoFrame> latestFrame() const override;
    int subscribe(std::function<void()> onChange) override;
    void unsubscribe(int listener) override;
    std::int64_t framesReceived() const override;
    void setSource(std::shared_ptr<RemoteMediaStream> stream) override;
    void dispose() override;

private:
    class Sink;
    std::shared_ptr<NativeStackCore> core_;
    std::shared_ptr<Sink> sink_;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track_;
    std::shared_ptr<RemoteMediaStream> source_;
};

}  // namespace nurv::host
