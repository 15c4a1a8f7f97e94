// The save dialog opens in the documents folder, then in the folder a file
// was last saved to while that folder exists.

#include "ui/dialogs/system_save_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace nurv {
namespace {

QString documentsOrHome() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Asks for a path as the exports do; the open dialog's folder is noted and
// `chosen` is picked in it (nothing chosen when empty: the dialog is cancelled).
struct SaveRun {
    QString openedIn;
    std::optional<std::string> answer;
};

SaveRun saveThrough(QWidget& window, const QString& chosen) {
    SaveRun run;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        run.openedIn = QDir(dialog->directory()).absolutePath();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    SystemSaveFileDialog dialog(&window);
    run.answer = dialog.askSavePath("Сохранить PDF", "report.pdf", "pdf");
    return run;
}

TEST(SystemSaveFileDialogTest, OpensInDocumentsThenWhereTheLastFileWentWhileThatFolderExists) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(saveThrough(window, {}).openedIn, QDir(documentsOrHome()).absolutePath());

    auto folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder->isValid());
    const QString target = folder->filePath(QStringLiteral("report.pdf"));
    const SaveRun saved = saveThrough(window, target);
    ASSERT_TRUE(saved.answer.has_value());
    EXPECT_EQ(QFileInfo(QString::fromStdString(*saved.answer)).absoluteFilePath(),
              QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(saveThrough(window, {}).openedIn, QDir(folder->path()).absolutePath());
    // A cancelled dialog keeps the folder; a folder gone since gives the documents folder again.
    EXPECT_EQ(saveThrough(window, {}).openedIn, QDir(folder->path()).absolutePath());
    folder.reset();
    EXPECT_EQ(saveThrough(window, {}).openedIn, QDir(documentsOrHome()).absolutePath());
    EXPECT_EQ(QDir::currentPath(), cwd);
}

}  // namespace
}  // namespace nurv
