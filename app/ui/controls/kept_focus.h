#pragma once
// A rebuild of the parts around kept widgets that leaves the keyboard where
// it was: moving a kept widget between parents hides it for a moment, and
// Qt then hands the focus to the next widget of the window.

#include <functional>

class QWidget;

namespace nurv {

// Runs `rebuild`; when the widget with the keyboard sat under `root` and
// still does, it is shown with its new parents and takes the keyboard back.
void rebuildKeepingFocus(QWidget& root, const std::function<void()>& rebuild);

}  // namespace nurv
