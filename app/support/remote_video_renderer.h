#pragma once
// The controller's view of the point computer's video: the WebRTC stack
// renders decoded frames into it and the remote screen draws the latest one.
// No WebRTC or Gui types cross this interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// One decoded frame, 32-bit pixels in QImage::Format_RGB32 order (0xffRRGGBB
// per pixel), rows `stride` bytes apart.
struct RemoteVideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
};

class RemoteVideoRenderer {
public:
    virtual ~RemoteVideoRenderer() = default;
    // The latest frame; none before the first one arrived.
    virtual std::optional<RemoteVideoFrame> latestFrame() const = 0;
    // `onChange` runs on the event loop after each new frame or size change;
    // the number it returns identifies the listener for `unsubscribe`.
    virtual int subscribe(std::function<void()> onChange) = 0;
    virtual void unsubscribe(int listener) = 0;
    // The frames received so far, for the session's log; a renderer that
    // does not count says 0.
    virtual std::int64_t framesReceived() const { return 0; }
};

}  // namespace nurv
