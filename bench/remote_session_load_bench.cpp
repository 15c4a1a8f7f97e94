// The point computer's own event loop while a remote session sends its
// window: two peers of the real WebRTC stack on 127.0.0.1 in this process,
// the window's frames (1600x1000, 15 a second, a moving pattern) pushed on
// the event loop as the window capture pushes them. Prints the loop's delay
// (how late a 10 ms timer fires: what an input event waits, the window's own
// latency) without a session and during it, the frames the controller got
// and their size, and the process's CPU share. Run it pinned to the cores to
// measure, for example `taskset -c 2,3 bench_remote_session_load`. There
// is no plain side to compare: the figures are the loop's delays with and
// without a session.

#include "remote_peer_pair.h"
#include "webrtc/native_media_budget.h"
#include "webrtc/native_webrtc_stack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kFramesPerSecond = 15;
constexpr int kProbeMs = 10;
constexpr int kMeasureMs = 20000;
constexpr int kConnectLimitMs = 30000;

// How late each tick of a 10 ms timer fires over `ms` milliseconds, in ms.
std::vector<double> probeDelays(int ms) {
    std::vector<double> delays;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = kProbeMs;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        delays.push_back(std::max(0.0, static_cast<double>(now - expected * 1'000'000) / 1e6));
        expected = now / 1'000'000 + kProbeMs;
    });
    probe.start();
    nurv::bench::turnLoop(ms);
    return delays;
}

void printDelays(const char* label, std::vector<double> delays) {
    if (delays.empty()) return;
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double share) { return delays[static_cast<std::size_t>(share * (delays.size() - 1))]; };
    std::printf("%-22s loop delay ms: median %.2f, p95 %.2f, p99 %.2f, max %.2f (%zu ticks)\n", label, at(0.5),
                at(0.95), at(0.99), delays.back(), delays.size());
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    auto stack = std::make_shared<nurv::host::NativeWebRtcStack>(nurv::host::NativeWebRtcOptions{true});
    auto [host, controller, renderer] = nurv::bench::joinPeers(*stack);

    printDelays("without a session", probeDelays(kMeasureMs / 4));

    bool applied = false;
    std::shared_ptr<nurv::RemoteFrameStream> frames = nurv::bench::sendWindow(*stack, *host, kWidth, kHeight, &applied);
    // The window's pixels change every frame; a frame a tick, on the loop.
    std::vector<nurv::RemoteVideoFrame> pattern;
    for (int step = 0; step < kFramesPerSecond; ++step)
        pattern.push_back(nurv::bench::movingFrame(kWidth, kHeight, step));
    nurv::bench::FramePump pump(frames, pattern, kFramesPerSecond);

    // The offer and answer cross in memory; candidates follow as gathered.
    nurv::bench::crossOfferAndAnswer(host, controller);
    nurv::bench::turnLoop(kConnectLimitMs, [&] { return renderer->latestFrame().has_value(); });
    if (!renderer->latestFrame()) {
        std::fprintf(stderr, "remote_session_load: no frame reached the controller\n");
        return 1;
    }

    // Counts the controller's frames and sizes while the loop is probed.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer measured;
    measured.start();
    const int pushedBefore = pump.pushed();
    std::shared_ptr<const std::vector<std::uint8_t>> lastPixels;
    int shown = 0;
    int smallestWidth = kWidth;
    int largestWidth = 0;
    QTimer counter;
    counter.setInterval(5);
    QObject::connect(&counter, &QTimer::timeout, [&] {
        const std::optional<nurv::RemoteVideoFrame> frame = renderer->latestFrame();
        if (!frame || frame->pixels == lastPixels) return;
        lastPixels = frame->pixels;
        ++shown;
        smallestWidth = std::min(smallestWidth, frame->width);
        largestWidth = std::max(largestWidth, frame->width);
    });
    counter.start();
    printDelays("during the session", probeDelays(kMeasureMs));
    const double seconds = static_cast<double>(measured.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    counter.stop();
    pump.stop();
    std::printf("quality parameters applied: %s; usable cores: %d\n", applied ? "yes" : "no",
                nurv::host::usableCores());
    std::printf("frames pushed %.1f/s, shown at the controller %.1f/s, width %d..%d of %d\n",
                (pump.pushed() - pushedBefore) / seconds, shown / seconds, smallestWidth, largestWidth, kWidth);
    std::printf("process CPU: %.2f cores of the session's %.1f s (both peers, the pattern's push included)\n",
                cpu / seconds, seconds);
    frames->stopTracks();
    renderer->dispose();
    host->detachHandlers();
    controller->detachHandlers();
    host->close();
    controller->close();
    nurv::bench::turnLoop(200);
    return 0;
}
