/*
 * Asks the user for a short reason and gives back its trimmed text. The widgets are built first
 * and handed to the branded frame, and the dialog keeps pointers to the field and its error label.
 * The continue button and the field's submit both lead to tryContinue, which either shows the
 * error or stores the text and accepts. promptTextInput wraps this in a coroutine that opens the
 * dialog, waits for it to finish and then disposes of it.
 */
#include "ui/dialogs/text_entry_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/lines_text_field.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// The widgets the dialog keeps, made before its frame is.
struct TextEntryDialog::Parts {
    // Refers to the same button objects as cancel and proceed below; those pointers let the
    // constructor connect them without a search.
    BrandedDialogParts frame;
    LinesTextField* field = nullptr;
    QLabel* error = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* proceed = nullptr;
};

namespace {

// Counted after trimming, in QString's UTF-16 units.
constexpr int kTextEntryMinimumLength = 3;

TextEntryDialog::Parts buildTextEntryParts(const QString& title, const QString& message) {
    const AppColors& colors = currentAppColors();
    TextEntryDialog::Parts parts;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* prompt = new QLabel(message);
    prompt->setObjectName(QStringLiteral("textEntryMessage"));
    prompt->setWordWrap(true);
    // Plain text keeps markup characters in the message from being read as rich text.
    prompt->setTextFormat(Qt::PlainText);
    prompt->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textSecondary.name()));
    column->addWidget(prompt);
    auto* caption = new QLabel(QStringLiteral("Причина"));
    caption->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px; font-weight: 600;")
                               .arg(colors.textSecondary.name()));
    column->addSpacing(6);
    column->addWidget(caption);
    parts.field = new LinesTextField(2, 4, kTextEntryMaxLength);
    parts.field->setObjectName(QStringLiteral("textEntryField"));
    column->addWidget(parts.field);
    parts.error = new QLabel;
    parts.error->setObjectName(QStringLiteral("textEntryError"));
    parts.error->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: 12px;").arg(colors.danger.name()));
    parts.error->setWordWrap(true);
    // Hidden until a refused text, so it takes no room in the column before that.
    parts.error->setVisible(false);
    column->addWidget(parts.error);
    parts.cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("textEntryCancel"), AppButtonLook::text);
    parts.proceed =
        makeAppButton(QStringLiteral("Продолжить"), QStringLiteral("textEntryContinue"), AppButtonLook::filled);
    parts.frame =
        BrandedDialogParts{title, QString(), appDocumentIcon(), content, {parts.cancel, parts.proceed}, std::nullopt};
    return parts;
}

}  // namespace

std::optional<QString> acceptedReasonText(const QString& typed) {
    const QString trimmed = typed.trimmed();
    // "  ab " trims to 2 characters and gives none, while " abc " gives "abc".
    if (trimmed.size() < kTextEntryMinimumLength) return std::nullopt;
    return trimmed;
}

// Delegates so that the parts exist before the base class is constructed from their frame, and so
// that their pointers are still at hand in the private constructor's body.
TextEntryDialog::TextEntryDialog(const QString& title, const QString& message, QWidget* parent)
    : TextEntryDialog(buildTextEntryParts(title, message), parent) {}

TextEntryDialog::TextEntryDialog(Parts parts, QWidget* parent)
    : BrandedDialog(parts.frame, parent), field_(parts.field), error_(parts.error) {
    setObjectName(QStringLiteral("textEntryDialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // Without a parent the width is worked out as for a window that holds the full dialog width
    // plus an edge on both sides. The result is capped at kTextEntryDialogWidth, so a wide window
    // does not stretch the dialog.
    const int windowWidth =
        parent != nullptr ? parent->window()->width() : kTextEntryDialogWidth + 2 * kBrandedDialogEdge;
    setFixedWidth(std::min(kTextEntryDialogWidth, widthFor(windowWidth)));
    parts.proceed->setDefault(true);
    connect(parts.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(parts.proceed, &QPushButton::clicked, this, &TextEntryDialog::tryContinue);
    connect(field_, &LinesTextField::submitted, this, &TextEntryDialog::tryContinue);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // Editing after a refusal clears the error; the text is not checked again until the next
        // attempt to continue.
        if (error_->isHidden()) return;
        error_->setVisible(false);
    });
    field_->setFocus();
}

void TextEntryDialog::tryContinue() {
    const std::optional<QString> text = acceptedReasonText(field_->text());
    if (!text) {
        error_->setText(QStringLiteral("Кратко укажите причину"));
        error_->setVisible(true);
        // The dialog grows by the error line instead of squeezing the field.
        growToContent();
        return;
    }
    // Stored before accept(), because accept() emits finished and whoever waits for it may read
    // the text at once.
    entered_ = *text;
    accept();
}

// The parameters are taken by value because the coroutine outlives the call: references could
// dangle once it is suspended.
QCoro::Task<std::optional<QString>> promptTextInput(QPointer<QWidget> context, QString message, QString title) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<TextEntryDialog> dialog = new TextEntryDialog(title, message, context->window());
    // The dialog has to survive its closing, as its result and text are read after finished.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The window is the parent and may have deleted the dialog during the wait.
    if (!dialog) co_return std::nullopt;
    std::optional<QString> entered;
    if (dialog->result() == QDialog::Accepted) entered = dialog->enteredText();
    // This code may be running inside the dialog's own finished signal, where a direct delete
    // would destroy the object beneath its caller.
    dialog->deleteLater();
    co_return entered;
}

}  // namespace nurv
