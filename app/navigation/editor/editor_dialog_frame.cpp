/*
 * Supplies the shared parts from which the editor's small dialogs are assembled.
 * prepareEditorDialog() comes first, as it installs the column the other parts are added to, and
 * addEditorDialogButtons() comes last, as it appends the closing row. Colours are read when a part
 * is built and written into its style, so parts built earlier keep the colours they got.
 */
#include "navigation/editor/editor_dialog_frame.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

// The dialog must not have a layout yet, because the column installs itself as the dialog's layout
// and Qt accepts just one. The width is set and the height left open, so wrapped text can make the
// dialog taller.
QVBoxLayout* prepareEditorDialog(QDialog& dialog, const QString& objectName, const QString& title, int width) {
    const AppColors& c = currentAppColors();
    dialog.setObjectName(objectName);
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    // A window of its own: the theme of the active mode (fields, buttons,
    // scroll bars), on the surface colour.
    applyActiveTheme(&dialog);
    dialog.setAutoFillBackground(true);
    // Taken after the theme is applied, so the surface colour goes on top of whatever the theme
    // has set.
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, c.surface);
    dialog.setPalette(colours);
    dialog.setFixedWidth(width);
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(c.text.name()));
    column->addWidget(heading);
    return column;
}

QLabel* editorDialogLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(currentAppColors().textSecondary.name()));
    return label;
}

QString editorDialogFieldStyle(const char* widgetClass) {
    const AppColors& c = currentAppColors();
    // The class name becomes the selector: "QLineEdit" gives a rule that starts with "QLineEdit {"
    // and leaves other widget classes alone.
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 8px; padding: 8px; }")
        .arg(QString::fromUtf8(widgetClass), c.fieldFill.name(), c.text.name(), c.borderStrong.name());
}

QLabel* editorDialogErrorLabel(const QString& objectName) {
    auto* error = new QLabel;
    error->setObjectName(objectName);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    // A hidden label takes no room in the column. Whoever reports an error has to set the text and
    // also call show().
    error->hide();
    return error;
}

QPushButton* editorDialogButton(const QString& text, const QString& objectName, bool filled) {
    // Enter presses the filled button, never "Отмена".
    return makeAppButton(text, objectName, filled ? AppButtonLook::filled : AppButtonLook::text);
}

QPushButton* addEditorDialogButtons(QDialog& dialog, QVBoxLayout* column, const QString& cancelKey,
                                    const QString& confirmText, const QString& confirmKey) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = editorDialogButton(QStringLiteral("Отмена"), cancelKey, false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    // Returned without a connection, because callers check their input or record an answer before
    // they accept the dialog.
    QPushButton* confirm = editorDialogButton(confirmText, confirmKey, true);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return confirm;
}

}  // namespace nurv
