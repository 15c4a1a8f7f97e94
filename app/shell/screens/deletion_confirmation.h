#pragma once
// The question before something is deleted: the title, the message, "Отмена"
// and a filled "Удалить" in the danger colour.

#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

namespace nurv {

class DeletionConfirmationDialog : public BrandedDialog {
    Q_OBJECT
public:
    DeletionConfirmationDialog(const std::string& title, const std::string& message, QWidget* parent = nullptr);
};

// True only when "Удалить" was chosen; false at once without a mounted
// screen context, and for a dialog closed without a result.
QCoro::Task<bool> confirmDeletion(QPointer<QWidget> context, std::string title, std::string message);

}  // namespace nurv
