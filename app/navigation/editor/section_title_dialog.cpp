/*
 * Asks for a new menu title in a small modal window and hands back the trimmed text. The
 * constructor builds the field and buttons, and the confirm button stores the text before closing;
 * askSectionTitle runs the dialog and turns a cancel or an empty text into no value.
 */
#include "navigation/editor/section_title_dialog.h"

#include "core/base/text.h"
#include "navigation/editor/editor_dialog_frame.h"
#include "ui/dialogs/screen_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

SectionTitleDialog::SectionTitleDialog(const std::string& currentTitle, QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column =
        prepareEditorDialog(*this, QStringLiteral("section_title_dialog"), QStringLiteral("Название в меню"), 480);
    column->addWidget(editorDialogLabel(QStringLiteral("Понятное название раздела")));
    field_ = new QLineEdit(QString::fromStdString(currentTitle));
    field_->setObjectName(QStringLiteral("windows_layout_section_title"));
    // Qt also cuts a current title longer than 48 characters down to this limit.
    field_->setMaxLength(48);
    field_->setStyleSheet(editorDialogFieldStyle("QLineEdit"));
    column->addWidget(field_);
    QPushButton* confirm =
        addEditorDialogButtons(*this, column, QStringLiteral("cancel_layout_section_title"),
                               QStringLiteral("Применить"), QStringLiteral("apply_layout_section_title"));
    connect(confirm, &QPushButton::clicked, this, [this] {
        // Stored before accept(), so the text is already there when exec() returns.
        result_ = trimText(field_->text().toStdString());
        accept();
    });
}

std::optional<std::string> askSectionTitle(QWidget* parent, const std::string& currentTitle) {
    ScreenDialog<SectionTitleDialog> dialog(parent, currentTitle);
    dialog.exec();
    // A title of spaces only trims to an empty string and counts as no answer.
    if (!dialog.answered() || !dialog->result() || dialog->result()->empty()) return std::nullopt;
    return dialog->result();
}

}  // namespace nurv
