#pragma once
// The shell's timer slots are the core's one-timer slot on the injected
// clock.

#include "core/async/timer_slot.h"

namespace nurv {

using ShellTimerSlot = TimerSlot;

}  // namespace nurv
