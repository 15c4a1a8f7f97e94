#pragma once
// The player of the wheel tick: a short click played for every step of the
// duration wheel, fast enough for quick wheel turns. Ticks are queued as PCM
// buffers on the sound device (at most 32 at a time); when the device cannot
// be used, a file copy of the tick is played instead, and when that fails as
// well the application stays silent. No failure reaches the caller.

#include "core/base/clock.h"
#include "core/files/pcm_wave.h"
#include "core/platform/tick_sound_device.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kTickSoundFileName = "wheel_tick.wav";
inline constexpr int kMaxTicksPerRequest = 24;
inline constexpr int kMaxQueuedTickBuffers = 32;
inline constexpr Duration kTickReleaseMargin = std::chrono::milliseconds(50);
inline constexpr Duration kTickReleaseRetry = std::chrono::milliseconds(12);
inline constexpr int kTickReleaseRetries = 20;
inline constexpr Duration kFallbackTickPause = std::chrono::milliseconds(8);

class WaveOutSoundPlayer {
public:
    // `loadTickAsset` gives the bytes of the tick asset (raising on
    // failure); `dataDirectory` the application data folder, asked only when
    // the fallback needs its file copy.
    WaveOutSoundPlayer(std::shared_ptr<TickSoundDevice> device, Clock& clock,
                       std::function<std::string()> loadTickAsset,
                       std::function<std::filesystem::path()> dataDirectory);
    WaveOutSoundPlayer(const WaveOutSoundPlayer&) = delete;
    WaveOutSoundPlayer& operator=(const WaveOutSoundPlayer&) = delete;

    // Loads the tick and opens the device; prepares the file copy when the
    // device is unusable. Never throws.
    void prepareTickSound();
    // Plays `count` ticks (limited to 24; 0 or less plays nothing) and
    // returns at once. Never throws.
    void playTickSound(int count = 1);

    bool waveOutUnusable() const { return waveOutUnusable_; }
    bool playSoundUnusable() const { return playSoundUnusable_; }
    int queuedBuffers() const { return queuedBuffers_; }
    int playSoundGeneration() const { return playSoundGeneration_; }
    // Why the tick could not be loaded, when it could not.
    const std::string& loadError() const { return loadError_; }

private:
    const PcmWave* tick();
    std::optional<std::filesystem::path> tickFile();
    bool openWaveOutDevice();
    bool queueTickBuffer();
    void releaseTickBuffer(TickBufferId id, int retriesLeft);
    void playTicks(int count);
    void playTicksWithPlaySound(int count);
    void playFallbackTick(int generation, int remaining);

    std::shared_ptr<TickSoundDevice> device_;
    Clock& clock_;
    std::function<std::string()> loadTickAsset_;
    std::function<std::filesystem::path()> dataDirectory_;

    std::optional<std::string> assetBytes_;
    bool tickTried_ = false;
    std::optional<PcmWave> tick_;
    std::string loadError_;
    bool fileTried_ = false;
    std::optional<std::filesystem::path> tickFile_;

    bool deviceOpen_ = false;
    bool waveOutUnusable_ = false;
    bool playSoundUnusable_ = false;
    int queuedBuffers_ = 0;
    int playSoundGeneration_ = 0;
    std::map<TickBufferId, ScheduledCall> releases_;
    ScheduledCall nextFallbackTick_;
};

// Creates KaristoNext in `dataDir` and keeps there a copy of the asset named
// wheel_tick.wav: an existing file of the asset's length is used as it is,
// anything else is replaced. Returns the file's path; raises on failure.
std::filesystem::path ensureTickSoundFile(const std::filesystem::path& dataDir, const std::string& assetBytes);

}  // namespace nurv
