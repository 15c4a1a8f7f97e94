#include "navigation/editor/editor_dialog_frame.h"

#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

QVBoxLayout* prepareEditorDialog(QDialog& dialog, const QString& objectName, const QString& title, int width) {
    const AppColors& c = currentAppColors();
    dialog.setObjectName(objectName);
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    dialog.setAutoFillBackground(true);
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, c.surface);
    colours.setColor(QPalette::WindowText, c.text);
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
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 8px; padding: 8px; }")
        .arg(QString::fromUtf8(widgetClass), c.fieldFill.name(), c.text.name(), c.borderStrong.name());
}

QLabel* editorDialogErrorLabel(const QString& objectName) {
    auto* error = new QLabel;
    error->setObjectName(objectName);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    error->hide();
    return error;
}

QPushButton* editorDialogButton(const QString& text, const QString& objectName, bool filled) {
    const AppColors& c = currentAppColors();
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    // Enter presses the filled button, never "Отмена".
    button->setAutoDefault(false);
    button->setDefault(filled);
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                "padding: 8px 16px; font-weight: 700; }")
                     .arg(c.primary.name(), c.onPrimary.name())
               : QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 8px 12px; "
                                "font-weight: 700; }")
                     .arg(c.primary.name()));
    return button;
}

QPushButton* addEditorDialogButtons(QDialog& dialog, QVBoxLayout* column, const QString& cancelKey,
                                    const QString& confirmText, const QString& confirmKey) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = editorDialogButton(QStringLiteral("Отмена"), cancelKey, false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* confirm = editorDialogButton(confirmText, confirmKey, true);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return confirm;
}

}  // namespace nurv
