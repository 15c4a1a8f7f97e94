#pragma once
// How the host program sets up the WebRTC stack. No header of the native
// library comes in here, so Qt sources can include it (the library's
// signal-slot header clashes with Qt's keywords).

namespace nurv::host {

struct NativeWebRtcOptions {
    // Gathers host candidates on 127.0.0.1 only: two peers on one machine
    // that must not reach any other address.
    bool loopbackOnly = false;
    // Gathers 127.0.0.1 beside the computer's other interfaces: the demo's
    // two windows on one computer with no other network still meet.
    bool includeLoopback = false;
};

}  // namespace nurv::host
