#pragma once
// The sound output under the tick player: a wave-out style device that plays
// queued PCM buffers one after another, and the play-a-file fallback. Each
// call returns at once; the player owns the timing and the bookkeeping.

#include "core/files/pcm_wave.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

using TickBufferId = std::uint64_t;

class TickSoundDevice {
public:
    virtual ~TickSoundDevice() = default;

    // Opens the system's default output for the format of `wave`; false
    // when there is no usable device.
    virtual bool open(const PcmWave& wave) = 0;
    // Hands the device its own copy of the samples to play after the ones
    // queued before; nothing when the device refused (it then keeps nothing).
    virtual std::optional<TickBufferId> queueBuffer(const std::string& samples) = 0;
    // Takes a buffer back once it has been played: false while the device
    // still reads it (the buffer then stays with the device).
    virtual bool releaseBuffer(TickBufferId id) = 0;

    // The fallback: starts playing a WAV file without waiting for it;
    // false when that is not possible.
    virtual bool playFile(const std::filesystem::path& file) = 0;
};

// The device of this machine: the default audio output through Qt
// Multimedia.
std::shared_ptr<TickSoundDevice> systemTickSoundDevice();

}  // namespace nurv
