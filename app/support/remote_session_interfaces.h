#pragma once
// What a remote support session needs of the WebRTC stack, of screen
// capture and of input injection, as small interfaces: the host program
// hands the real ones in; tests use recording fakes.

#include "support/remote_control_messages.h"
#include "support/remote_webrtc_interfaces.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The outcome of one injected command: injection never raises.
struct InjectionResult {
    bool accepted = false;
    std::optional<std::string> reason;
};

class RemoteInputInjector {
public:
    virtual ~RemoteInputInjector() = default;
    virtual bool isAvailable() const = 0;
    virtual InjectionResult inject(const RemoteInputCommand& command) = 0;
    // Releases held keys and buttons and closes the injector.
    virtual void releaseHeldInput() = 0;
};

// Runs a capture with a fresh nonce.
using RemoteCaptureOperation = std::function<QCoro::Task<RemoteCapture>(std::string nonce)>;

// The stack the host program handed in at the entry (none when it has
// none); sessions created without a factory use it.
void installRemoteWebRtcStack(std::shared_ptr<RemotePeerConnectionFactory> factory);
std::shared_ptr<RemotePeerConnectionFactory> installedRemoteWebRtcStack();

}  // namespace nurv
