/*
 * Two modal dialogs each turn a JSON record into a small form state, let the widgets edit that
 * state and build a new record from it. The conversions and the save check work on plain values
 * without widgets; the two coroutines own the widgets. A coroutine first builds its fields and
 * then wraps them in a dialog, because the refresh step needs the save button before the dialog
 * exists. Every edit writes into the shared state and runs refresh, which shows the errors and
 * decides whether "Готово" can be pressed. Any outcome but Accepted returns nothing, so the caller
 * keeps its old record.
 */
#include "fiscal/screens/receipt_settings_dialogs.h"

#include "core/base/text.h"
#include "fiscal/settings/register_receipt_settings.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

namespace nurv {

namespace receipt_dialog_parts {

// A value of another type comes back as its JSON text, so a number 7712 fills the field as "7712".
// A missing key, null and data that is not an object all give an empty string.
std::string textOf(const Json& data, const char* key) {
    if (!data.is_object()) return {};
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The stored JSON type decides: 5 is taken, while 5.0 and "5" give none.
std::optional<std::int64_t> integerOf(const Json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// The dialog's content column, its "Готово" and "Отмена"; the dialog is made
// over them once the fields stand.
struct SettingsDialog {
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QString title;
    QString objectName;
};

// The buttons are made here, ahead of the dialog, so that the callers' refresh can enable or
// disable "Готово" while the fields are still being laid out. The content widget has no parent
// until finishDialog hands it over.
SettingsDialog settingsDialog(const QString& title, const QString& objectName, const QString& saveKey,
                              const QString& cancelKey) {
    SettingsDialog made;
    made.content = new QWidget;
    made.column = new QVBoxLayout(made.content);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(8);
    made.save = makeAppButton(QStringLiteral("Готово"), saveKey, AppButtonLook::filled);
    made.cancel = makeAppButton(QStringLiteral("Отмена"), cancelKey, AppButtonLook::outlined);
    made.title = title;
    made.objectName = objectName;
    return made;
}

// The dialog over the context's window, 520 pixels wide.
QPointer<QDialog> finishDialog(const SettingsDialog& made, QWidget* context) {
    // The guarded pointer turns null if the dialog is destroyed together with its parent window
    // while the coroutine is waiting.
    QPointer<QDialog> dialog(
        makeBrandedDialog(context, made.title, made.objectName, made.content, {made.cancel, made.save}));
    dialog->setFixedWidth(520);
    // The two buttons only set the dialog's result code; the callers compare it with
    // QDialog::Accepted to tell saving from cancelling.
    QObject::connect(made.cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(made.save, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    return dialog;
}

// The limit is set before the caller fills the field, and it also holds for setText, which cuts a
// longer text. The key becomes the object name, by which the field can be found.
QLineEdit* labelledField(SettingsDialog& made, const QString& label, const QString& key, int maxLength) {
    made.column->addWidget(new QLabel(label, made.content));
    auto* field = new QLineEdit(made.content);
    field->setObjectName(key);
    field->setMaxLength(maxLength);
    made.column->addWidget(field);
    return field;
}

// The colour is read from the theme once, when the line is built. The caller's first refresh
// decides whether the line is shown.
QLabel* errorLine(SettingsDialog& made, const QString& key) {
    auto* line = new QLabel(made.content);
    line->setObjectName(key);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().danger.name()));
    made.column->addWidget(line);
    return line;
}

// No message hides the line instead of leaving it blank, so the layout gives its space to the
// other fields.
void showError(QLabel* line, const std::optional<std::string>& message) {
    line->setText(toQString(message.value_or("")));
    line->setVisible(message.has_value());
}

// A drop-down over a code table; a code outside it shows no selection.
QComboBox* codeChoice(SettingsDialog& made, const QString& label, const QString& key,
                      const std::vector<ReceiptCode>& codes, std::optional<std::int64_t> current) {
    made.column->addWidget(new QLabel(label, made.content));
    auto* choice = new QComboBox(made.content);
    choice->setObjectName(key);
    for (const ReceiptCode& code : codes)
        choice->addItem(QString::fromUtf8(code.label), QVariant::fromValue(code.code));
    // Adding items to an empty combo box selects the first one. Without this reset a record with
    // no code would look as if the first code had been chosen.
    choice->setCurrentIndex(-1);
    // The match is by code, not by position: in a table of 1, 4 and 10 a current 4 selects index
    // 1, and 7 leaves the selection empty.
    if (current)
        for (int i = 0; i < choice->count(); ++i)
            if (choice->itemData(i).toLongLong() == *current) choice->setCurrentIndex(i);
    made.column->addWidget(choice);
    return choice;
}

}  // namespace receipt_dialog_parts

using namespace receipt_dialog_parts;

CashierIdentityFormState cashierIdentityFormState(const Json& data) {
    return CashierIdentityFormState{toQString(textOf(data, "name")), toQString(textOf(data, "inn"))};
}

// The result starts as a copy of the record, so keys the form doesn't edit survive. Data that is
// not an object is replaced by a new object with just the two fields.
Json cashierIdentityResult(const Json& data, const CashierIdentityFormState& state) {
    Json result = data.is_object() ? data : Json::object();
    result["name"] = normalizedCashierName(state.name.toStdString());
    const std::string number = cashierTaxNumberDigits(state.taxNumber.toStdString());
    // A cleared number is written as null rather than skipped; skipping would keep the old number
    // from the copied record.
    result["inn"] = number.empty() ? Json(nullptr) : Json(number);
    return result;
}

ReceiptLineEditorState receiptLineEditorState(const Json& data) {
    return ReceiptLineEditorState{toQString(textOf(data, "line")), integerOf(data, "subject"), integerOf(data, "vat"),
                                  integerOf(data, "method")};
}

// The validator returns a message on failure, hence the negation. The codes are tested for
// presence, not for value, so a code of 0 counts as chosen.
bool canSaveReceiptLine(const ReceiptLineEditorState& state) {
    return !validateReceiptLineText(state.line.toStdString()) && state.subject && state.vat && state.method;
}

Json receiptLineResult(const Json& data, const ReceiptLineEditorState& state) {
    Json result = data.is_object() ? data : Json::object();
    result["line"] = normalizedReceiptLineText(state.line.toStdString());
    // A code without a value leaves the record's own entry as it was. After an accepted dialog all
    // three are set, because canSaveReceiptLine requires them.
    if (state.subject) result["subject"] = *state.subject;
    if (state.vat) result["vat"] = *state.vat;
    if (state.method) result["method"] = *state.method;
    return result;
}

QCoro::Task<std::optional<Json>> buildKassaCashierDialog(QPointer<QWidget> context, Json data) {
    // Checked before anything is built, since the content widget has no owner until the dialog
    // takes it.
    if (context.isNull()) co_return std::nullopt;
    SettingsDialog made =
        settingsDialog(QStringLiteral("Общий кассир для всех касс"), QStringLiteral("kassa-cashier-dialog"),
                       QStringLiteral("kassa-cashier-save"), QStringLiteral("kassa-cashier-cancel"));
    // The signal handlers and the coroutine share this state, so it lives until the last of them
    // is gone.
    auto state = std::make_shared<CashierIdentityFormState>(cashierIdentityFormState(data));
    QLineEdit* name = labelledField(made, QStringLiteral("Должность и фамилия, как в чеке"),
                                    QStringLiteral("kassa-cashier-name"), 64);
    name->setPlaceholderText(QStringLiteral("Например: ИП Иванов И. И."));
    name->setText(state->name);
    QLabel* nameError = errorLine(made, QStringLiteral("kassa-cashier-name-error"));
    QLineEdit* inn =
        // Twelve digits, with room for the blanks people type between them.
        labelledField(made, QStringLiteral("ИНН кассира (необязательно)"), QStringLiteral("kassa-cashier-inn"), 20);
    inn->setInputMethodHints(Qt::ImhDigitsOnly);
    inn->setText(state->taxNumber);
    QLabel* innError = errorLine(made, QStringLiteral("kassa-cashier-inn-error"));
    auto* note = new QLabel(QStringLiteral("Печатается в каждом чеке и в отчётах смены всех касс, пока общий кассир "
                                           "включён. Выключите его — в чеке снова будет сотрудник смены."),
                            made.content);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    made.column->addWidget(note);
    QPushButton* save = made.save;
    // An empty name shows no message, so a fresh form doesn't open with an error, but the button
    // still follows the validator's verdict on it.
    const std::function<void()> refresh = [state, nameError, innError, save] {
        const std::optional<std::string> nameMessage = validateCashierName(state->name.toStdString());
        const std::optional<std::string> innMessage = validateCashierTaxNumber(state->taxNumber.toStdString());
        showError(nameError, state->name.isEmpty() ? std::nullopt : nameMessage);
        showError(innError, innMessage);
        save->setEnabled(!nameMessage && !innMessage);
    };
    // The content widget is the context of the connection, so the handler is dropped when the
    // widget is destroyed.
    QObject::connect(name, &QLineEdit::textChanged, made.content, [state, refresh](const QString& text) {
        state->name = text;
        refresh();
    });
    QObject::connect(inn, &QLineEdit::textChanged, made.content, [state, refresh](const QString& text) {
        state->taxNumber = text;
        refresh();
    });
    // The fields were filled before the handlers were connected, so no signal has set the error
    // lines and the button yet.
    refresh();
    name->setFocus();
    QPointer<QDialog> dialog = finishDialog(made, context.data());
    // The result below is read from the state and not from the fields, because the widgets may be
    // gone once the dialog has finished.
    const int result = co_await runDialogUntilFinished(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return cashierIdentityResult(data, *state);
}

QCoro::Task<std::optional<Json>> receiptLineDialog(QPointer<QWidget> context, std::string title, Json data) {
    if (context.isNull()) co_return std::nullopt;
    SettingsDialog made =
        settingsDialog(QStringLiteral("Строка чека: ") + toQString(title), QStringLiteral("receipt-line-dialog"),
                       QStringLiteral("receipt-line-save"), QStringLiteral("receipt-line-cancel"));
    auto state = std::make_shared<ReceiptLineEditorState>(receiptLineEditorState(data));
    QLineEdit* line =
        labelledField(made, QStringLiteral("Что напечатать в чеке"), QStringLiteral("receipt-line-text"), 128);
    line->setText(state->line);
    QLabel* lineError = errorLine(made, QStringLiteral("receipt-line-text-error"));
    QComboBox* subject = codeChoice(made, QStringLiteral("Признак предмета расчёта"),
                                    QStringLiteral("receipt-line-subject"), ReceiptSubjectCodes(), state->subject);
    QComboBox* vat =
        codeChoice(made, QStringLiteral("НДС"), QStringLiteral("receipt-line-vat"), ReceiptVatCodes(), state->vat);
    QComboBox* method = codeChoice(made, QStringLiteral("Способ расчёта"), QStringLiteral("receipt-line-method"),
                                   ReceiptPaymentWayCodes(), state->method);
    QPushButton* save = made.save;
    const std::function<void()> refresh = [state, lineError, save] {
        // Only the text has an error line; a code not yet chosen shows just as a disabled
        // "Готово".
        showError(lineError, state->line.isEmpty() ? std::nullopt : validateReceiptLineText(state->line.toStdString()));
        save->setEnabled(canSaveReceiptLine(*state));
    };
    QObject::connect(line, &QLineEdit::textChanged, made.content, [state, refresh](const QString& text) {
        state->line = text;
        refresh();
    });
    // The pointer to member lets one handler serve all three drop-downs. The inner lambda copies
    // what it uses, because this helper's own references end with the coroutine. The activated
    // signal comes from the user's choice only, not from setCurrentIndex.
    const auto follow = [&](QComboBox* choice, std::optional<std::int64_t> ReceiptLineEditorState::*code) {
        QObject::connect(choice, &QComboBox::activated, made.content, [state, refresh, choice, code](int index) {
            if (index >= 0) (*state).*code = choice->itemData(index).toLongLong();
            refresh();
        });
    };
    follow(subject, &ReceiptLineEditorState::subject);
    follow(vat, &ReceiptLineEditorState::vat);
    follow(method, &ReceiptLineEditorState::method);
    refresh();
    line->setFocus();
    QPointer<QDialog> dialog = finishDialog(made, context.data());
    const int result = co_await runDialogUntilFinished(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return receiptLineResult(data, *state);
}

}  // namespace nurv
