#pragma once
// A device that accepts every buffer and file and plays nothing: the sound
// output where no audio output is available.

#include "core/platform/tick_sound_device.h"

namespace nurv {

class SilentTickSoundDevice final : public TickSoundDevice {
public:
    bool open(const PcmWave&) override { return true; }
    std::optional<TickBufferId> queueBuffer(const std::string&) override { return ++lastId_; }
    bool releaseBuffer(TickBufferId) override { return true; }
    bool playFile(const std::filesystem::path&) override { return true; }

private:
    TickBufferId lastId_ = 0;
};

}  // namespace nurv
