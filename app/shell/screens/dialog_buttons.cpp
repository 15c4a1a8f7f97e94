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

QLabel* makeDialogMessage(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(currentAppColors().text.name()));
    return label;
}

}  // namespace nurv
