/*
 * Asks for existing files through a ScreenDialog, which owns the file dialog and copes with the
 * opener going while it runs.
 */
#include "ui/dialogs/system_open_file_dialog.h"

#include "ui/dialogs/screen_dialog.h"

#include <QFileDialog>

#include <memory>

namespace nurv {

QStringList chooseFilesToOpen(QWidget* opener, const QString& caption, const QString& filter, bool several) {
    ScreenDialog<QFileDialog> dialog(opener, std::make_unique<QFileDialog>(nullptr, caption, QString(), filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    // A vanished opener or dialog also comes back as Rejected, so the dialog is read below only
    // while it still exists.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

QString chooseFileToOpen(QWidget* opener, const QString& caption, const QString& filter) {
    const QStringList files = chooseFilesToOpen(opener, caption, filter, false);
    return files.isEmpty() ? QString() : files.front();
}

}  // namespace nurv
