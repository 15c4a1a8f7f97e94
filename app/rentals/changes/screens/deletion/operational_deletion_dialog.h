#pragma once
// "Удалить безвозвратно?": what the server will remove with the record, a
// reason for the audit and the typed word. It returns the trimmed reason or
// nothing; a tap outside does not close it.

#include "rentals/changes/deletion/operational_deletion.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nurv {

class OperationalDeletionDialog : public BrandedDialog {
    Q_OBJECT
public:
    OperationalDeletionDialog(const QString& title, OperationalDeletionPreview preview, QWidget* parent = nullptr);
    // The trimmed reason once "Удалить безвозвратно" was chosen.
    const std::optional<std::string>& confirmation() const { return confirmation_; }
    struct Parts;

private:
    OperationalDeletionDialog(Parts parts, OperationalDeletionPreview preview, QWidget* parent);
    void follow();

    OperationalDeletionPreview preview_;
    QPlainTextEdit* reason_ = nullptr;
    QLabel* reasonError_ = nullptr;
    QLabel* counter_ = nullptr;
    QLineEdit* word_ = nullptr;
    QPushButton* confirm_ = nullptr;
    std::optional<std::string> confirmation_;
};

// Opens the dialog over the context's window; nothing when cancelled or
// without a context.
QCoro::Task<std::optional<std::string>> confirmOperationalDeletion(QPointer<QWidget> context, QString title,
                                                                   OperationalDeletionPreview preview);

}  // namespace nurv
