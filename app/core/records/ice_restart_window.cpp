#include "core/records/ice_restart_window.h"

namespace nurv {

void IceRestartWindow::begin() {
    inProgress_ = true;
    timer_ = ScheduledCall(clock_, kLength, [this]() { inProgress_ = false; });
}

void IceRestartWindow::clear() {
    inProgress_ = false;
    timer_.cancel();
}

}  // namespace nurv
