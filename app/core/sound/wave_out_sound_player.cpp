#include "core/sound/wave_out_sound_player.h"

#include "core/files/app_data_directory.h"
#include "core/files/atomic_file.h"

#include <algorithm>

namespace nurv {

namespace fs = std::filesystem;

fs::path ensureTickSoundFile(const fs::path& dataDir, const std::string& assetBytes) {
    const fs::path folder = mainDatabaseDirectory(dataDir);
    fs::create_directories(folder);
    const fs::path file = folder / kTickSoundFileName;
    std::error_code error;
    if (fs::is_regular_file(file, error) && fs::file_size(file, error) == assetBytes.size() && !error) return file;
    writeFileAtomically(file, assetBytes);
    return file;
}

WaveOutSoundPlayer::WaveOutSoundPlayer(std::shared_ptr<TickSoundDevice> device, Clock& clock,
                                       std::function<std::string()> loadTickAsset,
                                       std::function<fs::path()> dataDirectory)
    : device_(std::move(device)),
      clock_(clock),
      loadTickAsset_(std::move(loadTickAsset)),
      dataDirectory_(std::move(dataDirectory)) {}

// Loaded once; a failure stays a failure for the life of the player.
const PcmWave* WaveOutSoundPlayer::tick() {
    if (!tickTried_) {
        tickTried_ = true;
        try {
            assetBytes_ = loadTickAsset_();
            tick_ = parsePcmWave(*assetBytes_);
        } catch (const std::exception& error) {
            // what-for-log: the load failure is logged, never shown
            loadError_ = error.what();
        } catch (...) {
            loadError_ = "unknown error";
        }
    }
    return tick_ ? &*tick_ : nullptr;
}

// Prepared once, like the tick itself.
std::optional<fs::path> WaveOutSoundPlayer::tickFile() {
    if (!fileTried_) {
        fileTried_ = true;
        try {
            tick();  // loads the asset bytes, if they can be loaded at all
            if (assetBytes_) tickFile_ = ensureTickSoundFile(dataDirectory_(), *assetBytes_);
        } catch (...) {
            tickFile_.reset();
        }
    }
    return tickFile_;
}

void WaveOutSoundPlayer::prepareTickSound() {
    try {
        if (tick() == nullptr || !openWaveOutDevice()) waveOutUnusable_ = true;
        if (waveOutUnusable_ && !tickFile()) playSoundUnusable_ = true;
    } catch (...) {
        waveOutUnusable_ = true;
    }
}

bool WaveOutSoundPlayer::openWaveOutDevice() {
    if (waveOutUnusable_) return false;
    if (deviceOpen_) return true;
    const PcmWave* wave = tick();
    if (wave != nullptr && device_ && device_->open(*wave)) {
        deviceOpen_ = true;
        return true;
    }
    waveOutUnusable_ = true;
    return false;
}

bool WaveOutSoundPlayer::queueTickBuffer() {
    if (!deviceOpen_) return false;
    const std::optional<TickBufferId> id = device_->queueBuffer(tick_->samples);
    if (!id) return false;
    const int before = queuedBuffers_++;
    // The device plays the queued buffers one after another: this one is
    // done after those before it, plus a margin.
    const Duration delay =
        Duration(static_cast<Duration::rep>(tick_->durationMicros()) * (before + 1)) + kTickReleaseMargin;
    releases_.insert_or_assign(
        *id, ScheduledCall(clock_, delay, [this, id = *id] { releaseTickBuffer(id, kTickReleaseRetries); }));
    return true;
}

void WaveOutSoundPlayer::releaseTickBuffer(TickBufferId id, int retriesLeft) {
    if (deviceOpen_ && !device_->releaseBuffer(id)) {
        if (retriesLeft > 0) {
            releases_.insert_or_assign(id, ScheduledCall(clock_, kTickReleaseRetry, [this, id, retriesLeft] {
                                           releaseTickBuffer(id, retriesLeft - 1);
                                       }));
        } else {
            // The device may still read it: the buffer stays with the device
            // and keeps counting, so a stuck device holds at most 32 buffers.
            releases_.erase(id);
        }
        return;
    }
    releases_.erase(id);
    queuedBuffers_ = std::max(0, queuedBuffers_ - 1);
}

void WaveOutSoundPlayer::playTickSound(int count) {
    if (count <= 0) return;
    try {
        playTicks(std::clamp(count, 1, kMaxTicksPerRequest));
    } catch (...) {
        // Sound is never worth a failure of the caller.
    }
}

void WaveOutSoundPlayer::playTicks(int count) {
    if (!waveOutUnusable_ && openWaveOutDevice()) {
        for (int left = count; left > 0 && queuedBuffers_ < kMaxQueuedTickBuffers; --left) {
            if (!queueTickBuffer()) {
                waveOutUnusable_ = true;
                break;
            }
        }
        // Ticks beyond the queue limit are dropped.
        if (!waveOutUnusable_) return;
    }
    playTicksWithPlaySound(count);
}

void WaveOutSoundPlayer::playTicksWithPlaySound(int count) {
    if (playSoundUnusable_) return;
    playFallbackTick(++playSoundGeneration_, count);
}

void WaveOutSoundPlayer::playFallbackTick(int generation, int remaining) {
    if (generation != playSoundGeneration_ || playSoundUnusable_ || remaining <= 0) return;
    const std::optional<fs::path> file = tickFile();
    if (!file || !device_ || !device_->playFile(*file)) {
        playSoundUnusable_ = true;
        return;
    }
    if (remaining > 1) {
        nextFallbackTick_ = ScheduledCall(
            clock_, kFallbackTickPause, [this, generation, remaining] { playFallbackTick(generation, remaining - 1); });
    }
}

}  // namespace nurv
