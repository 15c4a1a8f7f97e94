#pragma once
// The toolkit's save-file dialog over a window, with a filter for the one
// extension; the window is modal-locked while it is open. It opens in the
// folder a file was last saved to in this run, else in the documents folder.

#include "core/platform/save_file_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class SystemSaveFileDialog final : public SaveFileDialog {
public:
    explicit SystemSaveFileDialog(QWidget* window) : window_(window) {}
    std::optional<std::string> askSavePath(const std::string& title, const std::string& proposedName,
                                           const std::string& extension) override;

private:
    QPointer<QWidget> window_;
};

// The folder the save dialogs open in: the one last saved to while it still
// exists, else the person's documents folder (the home folder without one).
QString saveDialogStartFolder();
// Remembers the folder of a path just chosen in a save dialog.
void rememberSaveFolder(const QString& chosenPath);

// A `CsvExportHooks::choosePath` that asks through `dialog`.
std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> choosePathThrough(
    SaveFileDialog& dialog);

}  // namespace nurv
