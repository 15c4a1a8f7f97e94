#pragma once
// A widget that takes the whole keyboard while it has the focus (the remote
// screen's input surface, whose keys belong to another computer): the
// application's own key shortcuts leave every key to it, and it claims
// every key ahead of the window's shortcuts.

class QWidget;

namespace nurv {

void markTakesWholeKeyboard(QWidget& widget);
// The focus widget is marked, shown, and no popup holds the keyboard.
bool focusTakesWholeKeyboard();

}  // namespace nurv
