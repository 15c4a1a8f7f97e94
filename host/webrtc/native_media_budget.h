#pragma once
// Keeps a remote session's media work within a share of the machine that
// leaves it usable to the person at it: the library's own threads run at
// the normal priority of a desktop program (the library asks for real-time
// scheduling, which a privileged process gets and then holds every core it
// runs on), and the video encoder works on fewer cores than the process may
// use.

#include <api/task_queue/task_queue_factory.h>
#include <api/video_codecs/video_encoder.h>
#include <api/video_codecs/video_encoder_factory.h>

#include <chrono>
#include <functional>
#include <memory>

namespace webrtc {
class FieldTrialsView;
}

namespace nurv::host {

// The cores this process may run on (its affinity, not the machine's count).
int usableCores();

// The cores the video encoder is told it has: one on a machine of two
// cores or fewer, one less than the usable cores otherwise.
int encoderCores(int usable);

// The library's default task queues, each moved to normal scheduling before
// its first task (a low priority queue also yields to the rest).
std::unique_ptr<webrtc::TaskQueueFactory> makeNormalPriorityTaskQueueFactory(const webrtc::FieldTrialsView* trials);

// `encoder`, told it has at most encoderCores(usable()) cores; while it
// encodes it reads usable() again at most once a second of `now` and starts
// the encoder anew (its codec, callback and rates kept) when the count
// changed, so a process moved to fewer cores mid-session stops running more
// encoder threads than it has cores.
std::unique_ptr<webrtc::VideoEncoder> makeCoreBoundVideoEncoder(
    std::unique_ptr<webrtc::VideoEncoder> encoder, std::function<int()> usable,
    std::function<std::chrono::steady_clock::time_point()> now);

// The library's built-in video encoders, each given at most encoderCores()
// of the usable cores, read again as they encode.
std::unique_ptr<webrtc::VideoEncoderFactory> makeCoreBoundVideoEncoderFactory();

}  // namespace nurv::host
