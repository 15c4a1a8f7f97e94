#pragma once
// The cold-start measurement's marks: with NURV_FIRST_FRAME_MARK set, the
// host prints "first-frame" on standard output once the main window has
// painted for the first time, and "sign-in-form" once the login window's
// sign-in button has painted, so that a script can time exec -> first frame
// and exec -> a usable sign-in form. The host knows the button only by its
// object name, "login-window-submit".

class QWidget;

namespace nurv::host {

// Watches `window` when the variable is set; does nothing otherwise.
void watchFirstFrame(QWidget* window);

// Prints `mark` on its own line when the variable is set (the window was
// brought to the front, for a script that starts a second instance).
void markHostEvent(const char* mark);

}  // namespace nurv::host
