#pragma once
// The shown top-level window that holds the shell: the window a dialog opens
// over when no window is active (a row menu just closed, a section built
// anew under it, the person switched away while a request ran), so that it
// opens there instead of silently not at all.

class QWidget;

namespace nurv {

// The shown window holding the application's shell; none when it is hidden.
QWidget* shownShellWindow();

}  // namespace nurv
