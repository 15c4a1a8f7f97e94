/*
 * Factories for dialog widgets that read the active colours once, at the time of the call, so the
 * colours set here do not follow a later palette change by themselves.
 */
#include "shell/screens/dialog_buttons.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

namespace nurv {

QPushButton* makeFilledDangerButton(const QString& text, const QString& objectName) {
    QPushButton* button = makeAppButton(text, objectName, AppButtonLook::danger);
    button->setDefault(false);
    return button;
}

QPushButton* makeOutlinedDialogButton(const QString& text, const QString& objectName) {
    return makeAppButton(text, objectName, AppButtonLook::outlined);
}

// With a parent given, both the parent and the returned pointer own the dialog, so the caller must
// release or destroy it before the parent goes.
std::unique_ptr<QDialog> makePlainDialog(const QString& objectName, const QString& title, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // A window of its own: it takes the application's theme itself.
    applyActiveTheme(dialog.get());
    // Appended, because assigning alone would drop any sheet the theme has just set; the
    // #objectName selector keeps these rules to this dialog.
    dialog->setStyleSheet(dialog->styleSheet() +
                          QStringLiteral("QDialog#%1 { background: %2; } QDialog#%1 QLabel { color: %3; }")
                              .arg(objectName, colors.pageBackground.name(), colors.text.name()));
    return dialog;
}

QLabel* makeDialogMessage(const QString& text, const QString& objectName) {
    // Created without a parent, so the caller has to place it in a layout or widget that will own
    // it.
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(currentAppColors().text.name()));
    return label;
}

}  // namespace nurv
