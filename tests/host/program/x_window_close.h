#pragma once
// Closes a program's window on an X display as a window manager's close
// button does: the window is asked to delete itself (WM_DELETE_WINDOW).

#include <QByteArray>
#include <QString>

namespace nurv::host {

// Asks the shown top-level window titled `title` on `display` to close;
// false when there is no such window.
bool closeWindowAsTheDesktopDoes(const QByteArray& display, const QString& title);

}  // namespace nurv::host
