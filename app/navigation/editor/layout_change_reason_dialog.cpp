/*
 * Asks for the reason of a layout change and returns it trimmed, or nothing if the dialog was
 * dismissed. The confirm button calls submit(), which either shows the error line and keeps the
 * dialog open or stores the reason and accepts; askLayoutChangeReason() then reads it.
 */
#include "navigation/editor/layout_change_reason_dialog.h"

#include "core/base/text.h"
#include "navigation/editor/editor_dialog_frame.h"
#include "ui/dialogs/screen_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

LayoutChangeReasonDialog::LayoutChangeReasonDialog(const std::string& prefill, QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column = prepareEditorDialog(*this, QStringLiteral("layout_change_reason_dialog"),
                                              QStringLiteral("Почему меняется общий интерфейс?"), 560);
    column->addWidget(editorDialogLabel(QStringLiteral("Причина изменения")));
    field_ = new QLineEdit(QString::fromStdString(prefill));
    field_->setObjectName(QStringLiteral("windows_layout_global_reason"));
    field_->setPlaceholderText(QStringLiteral("Например: удобнее для работы сотрудников на кассе"));
    field_->setMaxLength(500);
    field_->setStyleSheet(editorDialogFieldStyle("QLineEdit"));
    column->addWidget(field_);
    error_ = editorDialogErrorLabel(QStringLiteral("windows_layout_global_reason_error"));
    column->addWidget(error_);

    QPushButton* confirm =
        addEditorDialogButtons(*this, column, QStringLiteral("cancel_layout_reason"), QStringLiteral("Продолжить"),
                               QStringLiteral("continue_layout_reason"));
    connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
}

void LayoutChangeReasonDialog::submit() {
    const std::string reason = trimText(field_->text().toStdString());
    // The length is not taken from reason.size(), which counts UTF-8 bytes: "да" has 4 bytes and
    // would pass, though it is two characters long and has to be refused.
    if (utf16Length(reason) < 3) {
        error_->setText(QString::fromUtf8(kLayoutReasonTooShortError));
        error_->show();
        return;
    }
    // Has to be set before accept() ends exec(), since the caller reads result() next.
    result_ = reason;
    accept();
}

std::optional<std::string> askLayoutChangeReason(QWidget* parent, const std::string& prefill) {
    ScreenDialog<LayoutChangeReasonDialog> dialog(parent, prefill);
    dialog.exec();
    if (!dialog.answered()) return std::nullopt;
    return dialog->result();
}

}  // namespace nurv
