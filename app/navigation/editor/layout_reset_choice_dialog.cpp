/*
 * Offers two ways back to the default interface, each as a large button that answers the dialog
 * with one click. The chosen scope is stored in result_ before the dialog accepts, and
 * chooseLayoutResetScope() passes it on; cancelling leaves it empty.
 */
#include "navigation/editor/layout_reset_choice_dialog.h"

#include "navigation/editor/editor_dialog_frame.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

LayoutResetChoiceDialog::LayoutResetChoiceDialog(QWidget* parent) : QDialog(parent) {
    const AppColors& c = currentAppColors();
    QVBoxLayout* column = prepareEditorDialog(*this, QStringLiteral("layout_reset_choice"),
                                              QStringLiteral("Вернуться к интерфейсу по умолчанию"), 520);
    // One row per choice: object name, title, subtitle and the scope to return. The loop below
    // builds a button from each row, so a further choice needs just another row.
    const struct {
        const char* key;
        const char* title;
        const char* subtitle;
        LayoutResetScope scope;
    } options[] = {
        {"reset_windows_layout_personal", "Только для меня", "Удалить личную компоновку и показывать общий вид",
         LayoutResetScope::personal},
        {"reset_windows_layout_global", "Для всех", "Опубликовать подписанную заводскую компоновку для всех",
         LayoutResetScope::global},
    };
    for (const auto& option : options) {
        auto* button = new QPushButton(QString::fromUtf8(option.title) + QStringLiteral("\n") +
                                       QString::fromUtf8(option.subtitle));
        button->setObjectName(QString::fromUtf8(option.key));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: %1; color: %2; "
                                             "border: 1px solid %3; border-radius: 10px; padding: 10px 14px; }"
                                             "QPushButton:hover { background: %4; }")
                                  .arg(c.surfaceSubtle.name(), c.text.name(), c.border.name(), c.primaryTint.name()));
        // Copied so that the click handler can hold it by value: the options array is local to the
        // constructor and is gone by the time a button is pressed.
        const LayoutResetScope scope = option.scope;
        connect(button, &QPushButton::clicked, this, [this, scope] {
            result_ = scope;
            accept();
        });
        column->addWidget(button);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The cancel button is made singly, since addEditorDialogButtons() would also add a confirm
    // button, and here the options themselves confirm.
    QPushButton* cancel = editorDialogButton(QStringLiteral("Отмена"), QStringLiteral("cancel_layout_reset"), false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}

std::optional<LayoutResetScope> chooseLayoutResetScope(QWidget* parent) {
    ScreenDialog<LayoutResetChoiceDialog> dialog(parent);
    dialog.exec();
    // Without an answer the caller gets none and can tell a dismissed dialog from either scope.
    if (!dialog.answered()) return std::nullopt;
    return dialog->result();
}

}  // namespace nurv
