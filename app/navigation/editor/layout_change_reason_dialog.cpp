#include "navigation/editor/layout_change_reason_dialog.h"

#include "core/base/text.h"
#include "navigation/editor/editor_dialog_frame.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

LayoutChangeReasonDialog::LayoutChangeReasonDialog(const std::string& prefill, QWidget* parent) : QDialog(parent) {
    const AppColors& c = currentAppColors();
    QVBoxLayout* column = prepareEditorDialog(*this, QStringLiteral("layout_change_reason_dialog"),
                                              QStringLiteral("Почему меняется общий интерфейс?"), 560);
    auto* label = new QLabel(QStringLiteral("Причина изменения"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.textSecondary.name()));
    column->addWidget(label);
    field_ = new QLineEdit(QString::fromStdString(prefill));
    field_->setObjectName(QStringLiteral("windows_layout_global_reason"));
    field_->setPlaceholderText(QStringLiteral("Например: удобнее для работы сотрудников на кассе"));
    field_->setMaxLength(500);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 8px; padding: 8px; }")
                              .arg(c.fieldFill.name(), c.text.name(), c.borderStrong.name()));
    column->addWidget(field_);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("windows_layout_global_reason_error"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = editorDialogButton(QStringLiteral("Отмена"), QStringLiteral("cancel_layout_reason"), false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* next =
        editorDialogButton(QStringLiteral("Продолжить"), QStringLiteral("continue_layout_reason"), true);
    connect(next, &QPushButton::clicked, this, [this] { submit(); });
    buttons->addWidget(next);
    column->addLayout(buttons);
}

void LayoutChangeReasonDialog::submit() {
    const std::string reason = trimText(field_->text().toStdString());
    if (utf16Length(reason) < 3) {
        error_->setText(QString::fromUtf8(kLayoutReasonTooShortError));
        error_->show();
        return;
    }
    result_ = reason;
    accept();
}

std::optional<std::string> askLayoutChangeReason(QWidget* parent, const std::string& prefill) {
    LayoutChangeReasonDialog dialog(prefill, parent);
    dialog.exec();
    return dialog.result();
}

}  // namespace nurv
