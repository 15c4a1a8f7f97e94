/*
 * Holds one optional deadline on the monotonic clock: opening sets it, and the first check at or
 * past it clears it, letting requests through again.
 */
#include "core/net/offline_window.h"

#include "core/base/errors.h"

namespace nurv {

void OfflineWindow::open() { until_ = clock_->monotonic() + length; }

bool OfflineWindow::isOpen() {
    if (!until_) return false;
    if (clock_->monotonic() < *until_) return true;
    until_.reset();
    return false;
}

void OfflineWindow::throwIfOffline() {
    if (isOpen()) throw ApiOfflineError();
}

}  // namespace nurv
