/*
 * Asks a yes/no question in the shared dialog frame and returns true just for a press of the
 * confirm button. The custom section delete question is the same dialog with its own texts.
 */
#include "navigation/editor/layout_confirm_dialog.h"

#include "navigation/editor/editor_dialog_frame.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

bool confirmLayoutChange(QWidget* parent, const std::string& title, const std::string& text,
                         const std::string& confirmLabel) {
    ScreenDialog<QDialog> dialog(parent);
    QVBoxLayout* column =
        prepareEditorDialog(*dialog, QStringLiteral("layout_confirm_dialog"), QString::fromStdString(title), 480);
    auto* body = new QLabel(QString::fromStdString(text));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    column->addWidget(body);
    // Starts as false and is set by the confirm button alone, so cancelling or closing the window
    // answers no.
    bool confirmed = false;
    QPushButton* confirm =
        addEditorDialogButtons(*dialog, column, QStringLiteral("cancel_layout_confirm"),
                               QString::fromStdString(confirmLabel), QStringLiteral("confirm_layout_action"));
    // Capturing locals by reference works because exec() below blocks until the dialog ends, while
    // both are still alive.
    QObject::connect(confirm, &QPushButton::clicked, dialog.get(), [&] {
        confirmed = true;
        dialog->accept();
    });
    dialog.exec();
    return dialog.answered() && confirmed;
}

bool confirmCustomSectionDelete(QWidget* parent, const std::string& title) {
    return confirmLayoutChange(parent, "Удалить «" + title + "»?",
                               "Удалится только созданный информационный раздел. Рабочие данные программы не "
                               "затрагиваются.",
                               "Удалить");
}

}  // namespace nurv
