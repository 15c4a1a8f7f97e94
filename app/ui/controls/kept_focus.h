#pragma once
// A rebuild of the parts around kept widgets that leaves the keyboard where
// it was. Moving a kept widget between parents hides it for a moment, and
// Qt then hands the focus to the next widget of the window (a key typed
// next would reach that one). The widget that rebuilds holds a KeptFocus and
// asks it, from its focusNextPrevChild, whether to decline such a move.
// The scrolled parts under the rebuilt widget keep their places too
// (KeptScrollPlaces).

#include <functional>

class QWidget;

namespace nurv {

class KeptFocus {
public:
    // Runs `rebuild`; meanwhile `declinesFocusMove` holds. When the widget
    // with the keyboard sat under `root` and still does, it is shown with
    // its new parents and keeps the keyboard.
    void rebuild(QWidget& root, const std::function<void()>& rebuild);
    // True while a rebuild runs: the root's focusNextPrevChild returns true
    // without moving the keyboard.
    bool declinesFocusMove() const { return depth_ > 0; }

private:
    int depth_ = 0;
};

}  // namespace nurv
