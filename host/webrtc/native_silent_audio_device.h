#pragma once
// The voice engine's audio device: a session carries no sound, so nothing
// plays or records. It answers every question of the engine without
// opening a device; it is made and released on the library's worker
// thread, where the engine uses it.

#include <modules/audio_device/include/audio_device.h>
#include <modules/audio_device/include/audio_device_default.h>

#include <atomic>

namespace nurv::host {

class NativeSilentAudioDevice : public webrtc::webrtc_impl::AudioDeviceModuleDefault<webrtc::AudioDeviceModule> {
public:
    int32_t Init() override {
        ++initializations_;
        return 0;
    }
    // How often the engine initialised it: once the factory took it.
    int initializations() const { return initializations_; }

private:
    std::atomic<int> initializations_{0};
};

}  // namespace nurv::host
