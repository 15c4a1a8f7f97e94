/*
 * Fits a dialog to its window within given limits.
 */
#include "shell/screens/dialog_frame_size.h"

#include <algorithm>

namespace nurv {

QSize dialogFrameSize(const QWidget* over, const DialogSizeLimits& limits) {
    if (over == nullptr) return limits.greatest;
    const QSize room = over->window()->size() - QSize(2 * kDialogWindowInset, 2 * kDialogWindowInset);
    // With kWideDialogLimits, a 1000x600 window gives 952x552; a 700x1000 one gives 652x952,
    // clamped to 760x760.
    return {std::clamp(room.width(), limits.least.width(), limits.greatest.width()),
            std::clamp(room.height(), limits.least.height(), limits.greatest.height())};
}

}  // namespace nurv
