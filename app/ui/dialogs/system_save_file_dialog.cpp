/*
 * Asks where to save a file and remembers the chosen folder for the next time. The folder lives in
 * one static string shared by the save dialogs of the process: saveDialogStartFolder reads it and
 * rememberSaveFolder writes it after an accepted choice, so a cancelled dialog leaves it as it
 * was.
 */
#include "ui/dialogs/system_save_file_dialog.h"

#include "ui/dialogs/screen_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace nurv {

namespace {

QString& lastSaveFolder() {
    static QString folder;
    return folder;
}

}  // namespace

QString saveDialogStartFolder() {
    const QString last = lastSaveFolder();
    // The remembered folder may have been removed or unmounted since, so it is checked at each
    // use.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void rememberSaveFolder(const QString& chosenPath) {
    if (chosenPath.isEmpty()) return;
    // The file need not exist yet: "/data/out/a.csv" gives "/data/out".
    lastSaveFolder() = QFileInfo(chosenPath).absolutePath();
}

std::optional<std::string> SystemSaveFileDialog::askSavePath(const std::string& title, const std::string& proposedName,
                                                             const std::string& extension) {
    const QString ext = QString::fromStdString(extension);
    // For "csv" this makes "CSV (*.csv)".
    const QString filter = ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    ScreenDialog<QFileDialog> dialog(
        window_.data(),
        std::make_unique<QFileDialog>(nullptr, QString::fromStdString(title), saveDialogStartFolder(), filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "report" comes back as "report.csv".
    dialog->setDefaultSuffix(ext);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->selectFile(QString::fromStdString(proposedName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    rememberSaveFolder(files.front());
    return files.front().toStdString();
}

std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> choosePathThrough(
    SaveFileDialog& dialog) {
    // The dialog is captured by reference, so it must outlive the returned function.
    return [&dialog](const std::string& title, const std::string& name, const std::string& extension) {
        return dialog.askSavePath(title, name, extension);
    };
}

}  // namespace nurv
