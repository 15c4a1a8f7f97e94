#pragma once
// A device for tests: records every call and fails where it is told to.

#include "core/platform/tick_sound_device.h"

#include <map>
#include <set>
#include <vector>

namespace nurv {

class RecordingTickSoundDevice final : public TickSoundDevice {
public:
    // What the device does.
    bool openSucceeds = true;
    bool queueSucceeds = true;
    bool playFileSucceeds = true;
    // Buffers that refuse this many release calls before they are given back.
    int busyReleases = 0;

    // What it saw.
    int openCalls = 0;
    std::vector<std::string> queued;  // samples, in order
    std::vector<TickBufferId> releaseCalls;
    std::vector<std::filesystem::path> playedFiles;
    std::set<TickBufferId> held;  // buffers the device still has

    bool open(const PcmWave& wave) override;
    std::optional<TickBufferId> queueBuffer(const std::string& samples) override;
    bool releaseBuffer(TickBufferId id) override;
    bool playFile(const std::filesystem::path& file) override;

private:
    TickBufferId lastId_ = 0;
    std::map<TickBufferId, int> refusals_;
};

}  // namespace nurv
