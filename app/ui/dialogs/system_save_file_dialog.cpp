#include "ui/dialogs/system_save_file_dialog.h"

#include <QFileDialog>

namespace nurv {

std::optional<std::string> SystemSaveFileDialog::askSavePath(const std::string& title, const std::string& proposedName,
                                                             const std::string& extension) {
    const QString ext = QString::fromStdString(extension);
    const QString filter = ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    QFileDialog dialog(window_, QString::fromStdString(title), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ext);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.selectFile(QString::fromStdString(proposedName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return files.front().toStdString();
}

std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> choosePathThrough(
    SaveFileDialog& dialog) {
    return [&dialog](const std::string& title, const std::string& name, const std::string& extension) {
        return dialog.askSavePath(title, name, extension);
    };
}

}  // namespace nurv
