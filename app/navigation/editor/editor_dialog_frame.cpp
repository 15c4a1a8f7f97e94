#include "navigation/editor/editor_dialog_frame.h"

#include "ui/theme/app_colors.h"

#include <QDialog>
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

}  // namespace nurv
