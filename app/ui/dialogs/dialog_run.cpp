/*
 * Opens a dialog and awaits its result code; delete-on-close is switched off first, and
 * deleteLater replaces it once the dialog has finished.
 */
#include "ui/dialogs/dialog_run.h"

#include "ui/dialogs/wrapped_text_fit.h"

#include <QCoroSignal>

namespace nurv {

QCoro::Task<int> runDialogUntilFinished(QPointer<QDialog> dialog) {
    if (dialog.isNull()) co_return 0;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    fitDialogToWrappedText(dialog.data());
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    co_return result;
}

}  // namespace nurv
