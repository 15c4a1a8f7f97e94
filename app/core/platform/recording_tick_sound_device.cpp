/*
 * Records calls and answers from its public settings; releases are refused by a count kept for
 * each buffer id.
 */
#include "core/platform/recording_tick_sound_device.h"

namespace nurv {

bool RecordingTickSoundDevice::open(const PcmWave&) {
    ++openCalls;
    return openSucceeds;
}

std::optional<TickBufferId> RecordingTickSoundDevice::queueBuffer(const std::string& samples) {
    if (!queueSucceeds) return std::nullopt;
    queued.push_back(samples);
    const TickBufferId id = ++lastId_;
    held.insert(id);
    return id;
}

bool RecordingTickSoundDevice::releaseBuffer(TickBufferId id) {
    releaseCalls.push_back(id);
    // With busyReleases at 2, the counts 0 and 1 are refused and the third call for the id gives
    // the buffer back.
    if (refusals_[id]++ < busyReleases) return false;
    held.erase(id);
    return true;
}

bool RecordingTickSoundDevice::playFile(const std::filesystem::path& file) {
    if (!playFileSucceeds) return false;
    playedFiles.push_back(file);
    return true;
}

}  // namespace nurv
