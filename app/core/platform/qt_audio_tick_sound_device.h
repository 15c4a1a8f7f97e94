#pragma once
// The tick sound output through Qt Multimedia: an audio sink on the default
// output pulls the queued tick buffers; the file fallback plays the WAV copy
// as a sound effect.

#include "core/platform/tick_buffer_queue.h"
#include "core/platform/tick_sound_device.h"

#include <memory>

class QAudioSink;
class QSoundEffect;

namespace nurv {

class QtAudioTickSoundDevice final : public TickSoundDevice {
public:
    QtAudioTickSoundDevice();
    ~QtAudioTickSoundDevice() override;

    bool open(const PcmWave& wave) override;
    std::optional<TickBufferId> queueBuffer(const std::string& samples) override;
    bool releaseBuffer(TickBufferId id) override;
    bool playFile(const std::filesystem::path& file) override;

private:
    std::unique_ptr<TickBufferQueue> queue_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace nurv
