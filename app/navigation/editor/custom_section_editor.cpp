/*
 * Shows a modal form for a section's title, menu group and content and hands back the trimmed
 * texts once all three are filled in. The constructor builds the fields from the current texts or
 * from defaults, submit() checks them and stores the result, and showCustomSectionDialog() runs
 * the form and reads that result. Cancelling leaves the result empty.
 */
#include "navigation/editor/custom_section_editor.h"

#include "core/base/text.h"
#include "navigation/editor/editor_dialog_frame.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Compared with QString::size(), so it counts UTF-16 code units: a Cyrillic letter takes one, most
// emoji take two.
constexpr int kContentLimit = 4000;

QLineEdit* lineField(const char* key, const std::string& text, const QString& hint) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setObjectName(QString::fromUtf8(key));
    // The limit holds for typing and pasting, and also cuts a prefilled text: a 60-character title
    // opens with its first 48.
    field->setMaxLength(48);
    field->setPlaceholderText(hint);
    field->setStyleSheet(editorDialogFieldStyle("QLineEdit"));
    return field;
}

}  // namespace

CustomSectionEditor::CustomSectionEditor(const std::optional<CustomSectionInput>& current, QWidget* parent)
    : QDialog(parent) {
    QVBoxLayout* column =
        prepareEditorDialog(*this, QStringLiteral("custom_section_editor"),
                            current ? QStringLiteral("Изменить раздел") : QStringLiteral("Новый раздел"), 620);
    auto* note =
        new QLabel(QStringLiteral("Можно добавить текст, памятку или инструкцию. Рабочие кнопки и действия "
                                  "программы создаются только разработчиком."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textMuted.name()));
    column->addWidget(note);
    column->addWidget(editorDialogLabel(QStringLiteral("Название")));
    title_ = lineField("custom_layout_title", current ? current->title : std::string(), QString());
    column->addWidget(title_);
    column->addWidget(editorDialogLabel(QStringLiteral("Группа в меню")));
    group_ = lineField("custom_layout_group", current ? current->group : std::string(kDefaultCustomSectionGroup),
                       QStringLiteral("Например: Памятки"));
    column->addWidget(group_);
    column->addWidget(editorDialogLabel(QStringLiteral("Содержание")));
    content_ = new QPlainTextEdit(QString::fromStdString(current ? current->content : std::string()));
    content_->setObjectName(QStringLiteral("custom_layout_body"));
    content_->setPlaceholderText(QStringLiteral("Напишите понятную инструкцию обычным текстом"));
    content_->setStyleSheet(editorDialogFieldStyle("QPlainTextEdit"));
    // The box is sized from its font, four to eight lines plus 24 pixels: a line spacing of 16
    // gives 88 to 152 pixels.
    const int line = QFontMetrics(content_->font()).lineSpacing();
    content_->setMinimumHeight(line * 4 + 24);
    content_->setMaximumHeight(line * 8 + 24);
    // The content keeps to its limit as it is typed or pasted.
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = content_->toPlainText();
        // setPlainText() emits textChanged again, but the nested call finds exactly kContentLimit
        // units and stops, so the handler runs at most once more.
        if (text.size() > kContentLimit) content_->setPlainText(text.left(kContentLimit));
    });
    column->addWidget(content_);
    error_ = editorDialogErrorLabel(QStringLiteral("custom_layout_error"));
    column->addWidget(error_);

    QPushButton* confirm =
        addEditorDialogButtons(*this, column, QStringLiteral("cancel_custom_layout_section"),
                               QStringLiteral("Сохранить"), QStringLiteral("save_custom_layout_section"));
    // The button leads to submit() and not straight to accept(), so the dialog stays open while a
    // field is empty.
    connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
}

void CustomSectionEditor::submit() {
    // Trimming comes before the check, so a field holding just spaces counts as empty.
    CustomSectionInput texts{trimText(title_->text().toStdString()), trimText(group_->text().toStdString()),
                             trimText(content_->toPlainText().toStdString())};
    if (texts.title.empty() || texts.group.empty() || texts.content.empty()) {
        error_->setText(QString::fromUtf8(kCustomSectionFieldsMissingError));
        error_->show();
        return;
    }
    // Stored before accept(), which ends exec(); the caller reads result() right after that.
    result_ = std::move(texts);
    accept();
}

std::optional<CustomSectionInput> showCustomSectionDialog(QWidget* parent,
                                                          const std::optional<CustomSectionInput>& current) {
    ScreenDialog<CustomSectionEditor> dialog(parent, current);
    dialog.exec();
    if (!dialog.answered()) return std::nullopt;
    return dialog->result();
}

}  // namespace nurv
