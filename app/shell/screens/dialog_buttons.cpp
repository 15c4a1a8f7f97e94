#include "shell/screens/dialog_buttons.h"

#include "ui/theme/app_colors.h"

namespace nurv {

QPushButton* makeFilledDangerButton(const QString& text, const QString& objectName) {
    const AppColors& colors = currentAppColors();
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                         "border-radius: 8px; padding: 8px 18px; font-weight: 600; }")
                              .arg(colors.danger.name(), colors.onPrimary.name()));
    return button;
}

QPushButton* makeOutlinedDialogButton(const QString& text, const QString& objectName) {
    const AppColors& colors = currentAppColors();
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                         "border-radius: 8px; padding: 7px 16px; font-weight: 600; }"
                                         "QPushButton:hover, QPushButton:focus { background: %3; }")
                              .arg(colors.primary.name(), colors.borderStrong.name(), colors.primaryTint.name()));
    return button;
}

std::unique_ptr<QDialog> makePlainDialog(const QString& objectName, const QString& title, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; } QDialog#%1 QLabel { color: %3; }")
                              .arg(objectName, colors.pageBackground.name(), colors.text.name()));
    return dialog;
}

QLabel* makeDialogMessage(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(currentAppColors().text.name()));
    return label;
}

}  // namespace nurv
