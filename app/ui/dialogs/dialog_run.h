#pragma once
// Running a dialog as one awaited step: shown window-modally, kept while it
// closes and awaited until it finishes. The dialog is deleted on a later turn
// of the event loop, so the caller may still read it right after the await.
// Its height follows its wrapped texts at its width (ui/dialogs/wrapped_text_fit.h).

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

namespace nurv {

// The dialog's result code; 0 when it was gone before it finished.
QCoro::Task<int> runDialogUntilFinished(QPointer<QDialog> dialog);

}  // namespace nurv
