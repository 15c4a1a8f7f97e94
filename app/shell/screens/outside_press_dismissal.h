#pragma once
// A dialog that a press outside it closes: a press on the window the dialog
// stands over rejects the dialog and goes no further, so the screen behind
// is not touched by the same press.

#include <QCoroTask>
#include <QDialog>

namespace nurv {

// Makes the dialog non-modal (a modal one would never hear the press) and
// watches the presses on its parent's window for as long as it exists.
void closeOnPressOutside(QDialog* dialog);

// Shows the dialog (which the caller hands over) closable by a press
// outside it; completes with its result code when it closes and removes it
// afterwards.
QCoro::Task<int> showDismissibleDialog(QDialog* dialog);

}  // namespace nurv
