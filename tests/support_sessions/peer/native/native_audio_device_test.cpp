// The stack's voice engine takes the silent audio device, made on the
// library's worker thread: a session carries no sound, so nothing asks the
// computer for a playout or recording device and nothing is logged about
// one.

#include "webrtc/native_webrtc_stack.h"

#include <rtc_base/logging.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The library's warnings and errors while it is installed.
class LibraryLog final : public rtc::LogSink {
public:
    LibraryLog() { rtc::LogMessage::AddLogToStream(this, rtc::LS_WARNING); }
    ~LibraryLog() override { rtc::LogMessage::RemoveLogToStream(this); }
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;
    void OnLogMessage(const std::string& message) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(message);
    }
    std::vector<std::string> lines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(NativeAudioDeviceTest, TheVoiceEngineTakesTheSilentDeviceAndAsksForNoOther) {
    const LibraryLog log;
    {
        host::NativeWebRtcStack stack{host::NativeWebRtcOptions{true}};
        // The library starts with the first object asked of it.
        std::shared_ptr<RemoteStreamRenderer> renderer = stack.createRemoteVideoRenderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(stack.silentAudioInitializations(), 1);
        renderer->dispose();
    }
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("playout"), std::string::npos) << line;
        EXPECT_EQ(line.find("recording"), std::string::npos) << line;
        EXPECT_EQ(line.find("audio_device"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace nurv::testing
