// The super-administrator's window's memory over sessions one after another:
// each session joins two peers of the real WebRTC stack on 127.0.0.1 in this
// process, sends the point's window (1280x720, 15 frames a second, a moving
// pattern) until the controller's renderer has shown frames for two seconds,
// and ends as the controller's session ends (the renderer let go of its
// source and disposed, both peers closed, every hold dropped), the heap's
// freed pages handed back as the window hands them back. Prints the resident
// memory after the first session and after the tenth; fails when the tenth
// holds more than 20 MiB over the first (what a session leaves held on the
// controller's side adds up with each).

#include "core/platform/freed_memory.h"
#include "remote_peer_pair.h"
#include "webrtc/native_webrtc_stack.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFramesPerSecond = 15;
constexpr int kSessions = 10;
constexpr int kShownMs = 2000;
constexpr int kConnectLimitMs = 30000;
constexpr double kAllowedGrowthMiB = 20.0;

// A figure of /proc/self/status ("VmRSS:" in kB, "Threads:").
double statusFigure(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key(name);
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
    }
    return 0.0;
}

double residentMiB() { return statusFigure("VmRSS:") / 1024.0; }

// One session; false when no frame reached the controller.
bool runSession(nurv::host::NativeWebRtcStack& stack, const std::vector<nurv::RemoteVideoFrame>& pattern) {
    auto [host, controller, renderer] = nurv::bench::joinPeers(stack);
    std::shared_ptr<nurv::RemoteFrameStream> frames = nurv::bench::sendWindow(stack, *host, kWidth, kHeight);
    nurv::bench::FramePump pump(frames, pattern, kFramesPerSecond);
    nurv::bench::crossOfferAndAnswer(host, controller);
    nurv::bench::turnLoop(kConnectLimitMs, [&] { return renderer->latestFrame().has_value(); });
    const bool shown = renderer->latestFrame().has_value();
    if (shown) nurv::bench::turnLoop(kShownMs);
    pump.stop();
    // The end, in the controller's order, then the point's.
    renderer->setSource(nullptr);
    renderer->dispose();
    controller->detachHandlers();
    controller->close();
    frames->stopTracks();
    host->detachHandlers();
    host->close();
    renderer.reset();
    controller.reset();
    host.reset();
    frames.reset();
    nurv::bench::turnLoop(300);
    nurv::returnFreedHeapMemory();
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    auto stack = std::make_shared<nurv::host::NativeWebRtcStack>(nurv::host::NativeWebRtcOptions{true});
    std::vector<nurv::RemoteVideoFrame> pattern;
    for (int step = 0; step < kFramesPerSecond; ++step)
        pattern.push_back(nurv::bench::movingFrame(kWidth, kHeight, step));
    nurv::bench::turnLoop(100);
    std::printf("before the first session: %.1f MiB resident\n", residentMiB());
    double afterFirst = 0.0;
    // The second session still sets up what every later one reuses (up to
    // about 17 MiB on this stack); its figure shows the growth per session.
    double afterSecond = 0.0;
    double afterLast = 0.0;
    for (int session = 1; session <= kSessions; ++session) {
        if (!runSession(*stack, pattern)) {
            std::fprintf(stderr, "remote_session_memory: no frame reached the controller in session %d\n", session);
            return 1;
        }
        const double resident = residentMiB();
        std::printf("after session %2d: %.1f MiB resident, %.0f threads\n", session, resident,
                    statusFigure("Threads:"));
        if (session == 1) afterFirst = resident;
        if (session == 2) afterSecond = resident;
        afterLast = resident;
    }
    const double growth = afterLast - afterFirst;
    std::printf("after %d sessions: %.1f MiB over the first session's %.1f MiB (allowed %.0f)\n", kSessions, growth,
                afterFirst, kAllowedGrowthMiB);
    std::printf("from the second session to the tenth: %.1f MiB\n", afterLast - afterSecond);
    if (growth > kAllowedGrowthMiB) {
        std::fprintf(stderr, "remote_session_memory: %.1f MiB held after %d sessions\n", growth, kSessions);
        return 1;
    }
    return 0;
}
