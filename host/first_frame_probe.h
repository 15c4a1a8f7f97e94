#pragma once
// The cold-start measurement's mark: with NURV_FIRST_FRAME_MARK set, the host
// prints "first-frame" on standard output once the main window has painted
// for the first time, so that a script can time exec -> first frame.

class QWidget;

namespace nurv::host {

// Watches `window` when the variable is set; does nothing otherwise.
void watchFirstFrame(QWidget* window);

}  // namespace nurv::host
