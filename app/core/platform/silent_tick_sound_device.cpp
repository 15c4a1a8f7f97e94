/*
 * Supplies one shared silent device, made at the first call, as the system's.
 */
#include "core/platform/silent_tick_sound_device.h"

namespace nurv {

std::shared_ptr<TickSoundDevice> systemTickSoundDevice() {
    static const std::shared_ptr<TickSoundDevice> device = std::make_shared<SilentTickSoundDevice>();
    return device;
}

}  // namespace nurv
