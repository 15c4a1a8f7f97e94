/*
 * Shows a partner's contact and payment fields in a dialog and lets staff change and save them,
 * while other viewers get the same fields as plain readable text. A shared form object holds the
 * real state: readFields copies the inputs into it, refresh copies it back out and sets what is
 * locked, visible or enabled, and the `refreshing_` flag stops the second from triggering the
 * first. Saving reads the fields, validates, sends, and closes the dialog as accepted only when
 * the form reports success. The opener turns that result into true or false.
 */
#include "partners/screens/partner_requisites_editor.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/open_partner_change_history.h"
#include "partners/screens/open_partner_requisites_editor.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "partners/states/partner_form_rules.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// The admin comment is for staff only. For other viewers the field is never built, so it is absent
// from the input and error maps that the later loops walk.
bool requisitesShownField(const PartnerRequisitesDialog& form, const std::string& key) {
    return form.staffView || key != "admin_comment";
}

QString requisitesInputText(QWidget* input) {
    if (auto* line = qobject_cast<QLineEdit*>(input)) return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) return lines->toPlainText();
    return {};
}

void setRequisitesInputText(QWidget* input, const QString& text) {
    // Skipping equal text matters because refresh runs after each keystroke in a line field.
    // Setting the text again would move the cursor to the end and clear the undo history.
    if (requisitesInputText(input) == text) return;
    if (auto* line = qobject_cast<QLineEdit*>(input)) line->setText(text);
    if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) lines->setPlainText(text);
}

// `readOnly` while a save runs; `shownOnly` for requisites the person may
// not change: then the field reads as text (no frame, no field background)
// and the Tab key passes it by, while a click still selects to copy.
void setRequisitesInputReadOnly(QWidget* input, bool readOnly, bool shownOnly) {
    if (auto* line = qobject_cast<QLineEdit*>(input)) line->setReadOnly(readOnly || shownOnly);
    if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) lines->setReadOnly(readOnly || shownOnly);
    // An unset property reads as false, so an editable field returns here on its first call and
    // keeps its default look. The style is touched only when the mode really changes, not on each
    // refresh.
    if (input->property("nurvShownOnly").toBool() == shownOnly) return;
    input->setProperty("nurvShownOnly", shownOnly);
    input->setFocusPolicy(shownOnly ? Qt::ClickFocus : Qt::StrongFocus);
    input->setStyleSheet(shownOnly ? QStringLiteral("background: transparent; border: none; padding-left: 0;")
                                   : QString());
}

// Contacts come first, then payment details. This is the order of the fields on screen.
std::vector<std::string> requisitesFieldKeys() {
    std::vector<std::string> keys(std::begin(kPartnerContactKeys), std::end(kPartnerContactKeys));
    keys.insert(keys.end(), std::begin(kPartnerRequisiteKeys), std::end(kPartnerRequisiteKeys));
    return keys;
}

}  // namespace

// Runs before the dialog's base class exists, because that constructor needs the finished body and
// buttons. It may therefore use only the form and must not touch the dialog. The history,
// close-rejected and save buttons are made for staff only, hence the null checks wherever they are
// used.
PartnerRequisitesEditor::Widgets PartnerRequisitesEditor::makeWidgets(const PartnerRequisitesDialog& form) {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    w.progress = partnerBusyBar(QStringLiteral("requisites-progress"));
    layout->addWidget(w.progress);
    if (form.partner.created_at) {
        // The local day of the connection, as the partner pages write dates.
        const std::string connected = formatPartnerDateTime(Json(*form.partner.created_at), *form.partner.created_at);
        // Keeps the part before the first space, which is the date without the time. If there is
        // no space, find returns npos and substr keeps the whole text.
        layout->addWidget(
            cashTextLabel(QStringLiteral("Подключён: ") + partnerQText(connected.substr(0, connected.find(' '))),
                          QStringLiteral("requisites-connected"), colors.textSecondary, 13));
    }
    layout->addWidget(cashTextLabel(
        QStringLiteral("Реквизиты сохраняются в каждой заявке на выплату и в подписанной версии договора."),
        QStringLiteral("requisites-note"), colors.textSecondary, 13));
    w.formBox = new QWidget;
    w.formBox->setObjectName(QStringLiteral("requisites-form"));
    auto* fields = new QVBoxLayout(w.formBox);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(4);
    for (const std::string& key : requisitesFieldKeys()) {
        if (!requisitesShownField(form, key)) continue;
        const QString name = partnerQText(key);
        fields->addWidget(partnerFieldCaption(partnerQText(partnerRequisitesFieldLabel(key))));
        QWidget* input = nullptr;
        if (key == "admin_comment") {
            auto* lines = new QPlainTextEdit;
            // Lets Tab move on to the next control, as it does in the line fields, where a plain
            // text box would insert a tab character.
            lines->setTabChangesFocus(true);
            // Room for three text lines plus 16 pixels: with a line spacing of 17 the height is 3
            // * 17 + 16 = 67.
            lines->setFixedHeight(3 * QFontMetrics(lines->font()).lineSpacing() + 16);
            input = lines;
        } else {
            input = new QLineEdit;
        }
        input->setObjectName(QStringLiteral("requisites-field-") + name);
        fields->addWidget(input);
        QLabel* error = partnerFieldMessage(QStringLiteral("requisites-error-") + name);
        fields->addWidget(error);
        // Input and message share one key, so refresh can find the error label of each input
        // directly.
        w.inputs[key] = input;
        w.errors[key] = error;
    }
    layout->addWidget(w.formBox);
    w.message = cashTextLabel(QString(), QStringLiteral("requisites-message"), colors.danger, 13);
    layout->addWidget(w.message);
    if (form.staffView) {
        w.history = makeAppButton(QStringLiteral("История изменений"), QStringLiteral("requisites-history"),
                                  AppButtonLook::text);
        w.history->setIcon(tintedIcon(appClockIcon(), colors.primary, 18));
        w.closeRejected = makeAppButton(QStringLiteral("Закрыть отклонённую попытку"),
                                        QStringLiteral("requisites-close-rejected"), AppButtonLook::outlined);
        w.actions = {w.history, w.closeRejected};
    }
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("requisites-close"), AppButtonLook::text);
    w.actions.push_back(w.close);
    if (form.staffView) {
        w.save = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("requisites-save"), AppButtonLook::filled);
        w.actions.push_back(w.save);
    }
    return w;
}

// The pointer is copied and not moved, because the second argument dereferences it and the order
// in which arguments are evaluated is not fixed.
PartnerRequisitesEditor::PartnerRequisitesEditor(std::shared_ptr<PartnerRequisitesDialog> dialog, QWidget* parent)
    : PartnerRequisitesEditor(dialog, makeWidgets(*dialog), parent) {}

// The base class is initialised before the members, so `dialog` is still valid for the title and
// is moved into `form_` afterwards. The constructor body must use `form_`.
PartnerRequisitesEditor::PartnerRequisitesEditor(std::shared_ptr<PartnerRequisitesDialog> dialog, Widgets widgets,
                                                 QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Реквизиты · ") + partnerQText(dialog->partner.name), QString(),
                                       appCardIcon(), widgets.body, widgets.actions, std::nullopt},
                    parent),
      form_(std::move(dialog)),
      w_(std::move(widgets)) {
    setObjectName(QStringLiteral("partner-requisites-editor"));
    setWindowTitle(QStringLiteral("Реквизиты · ") + partnerQText(form_->partner.name));
    setModal(true);
    for (const auto& [key, input] : w_.inputs) {
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            // textEdited fires only for the user's own typing, so the setText calls in refresh do
            // not come back here. Refreshing after each edit keeps the message under the field
            // current.
            connect(line, &QLineEdit::textEdited, this, [this] {
                readFields();
                refresh();
            });
        } else if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) {
            // QPlainTextEdit has no signal for user edits alone. textChanged also fires when
            // refresh sets the text, and readFields ignores that call through `refreshing_`.
            connect(lines, &QPlainTextEdit::textChanged, this, [this] { readFields(); });
        }
    }
    QPointer<PartnerRequisitesEditor> self(this);
    connect(w_.close, &QPushButton::clicked, this, [this] {
        if (!form_->busy) BrandedDialog::reject();
    });
    if (w_.save)
        connect(w_.save, &QPushButton::clicked, this, [self] { static_cast<void>(runPartnerRequisitesSave(self)); });
    if (w_.closeRejected)
        connect(w_.closeRejected, &QPushButton::clicked, this, [self] {
            QCoro::Task<void> closing = closeRejectedRequisitesAttempt(self->form());
            static_cast<void>(closing);
            if (self.isNull()) return;
            if (self->form()->closedWith == true) {
                self->accept();
                return;
            }
            self->refresh();
        });
    if (w_.history)
        connect(w_.history, &QPushButton::clicked, this, [self] {
            if (self.isNull()) return;
            static_cast<void>(openPartnerChangeHistoryDialog(QPointer<QWidget>(self.data()), self->form()->client,
                                                             self->form()->partner));
        });
    // The first refresh fills the empty inputs from the form and applies the locks before the
    // dialog is shown.
    refresh();
}

// The form is shared and can outlive the dialog, for instance in a save that is still running, so
// it is marked as no longer on screen.
PartnerRequisitesEditor::~PartnerRequisitesEditor() { form_->mounted = false; }

// QDialog sends the Escape key here, so a running save cannot be dismissed that way either.
void PartnerRequisitesEditor::reject() {
    if (form_->busy) return;
    BrandedDialog::reject();
}

void PartnerRequisitesEditor::readFields() {
    const PartnerRequisitesDialog& form = *form_;
    // While any of these hold, the form is the source of truth and the inputs only mirror it. In
    // particular, an unsettled save in `pendingBody` must not have its field values changed
    // underneath it.
    if (refreshing_ || form.busy || form.loading || form.pendingBody || !form.staffView) return;
    for (const auto& [key, input] : w_.inputs) form_->setField(key, requisitesInputText(input).toStdString());
}

void PartnerRequisitesEditor::refresh() {
    const PartnerRequisitesDialog& form = *form_;
    const bool saved = form.pendingBody.has_value();
    // Filling the fields from the form must not copy half-filled fields back.
    const QScopedValueRollback<bool> filling(refreshing_, true);
    w_.progress->setVisible(form.loading || form.busy);
    w_.formBox->setVisible(!form.loading);
    for (const auto& [key, input] : w_.inputs) {
        setRequisitesInputText(input, partnerQText(form.field(key)));
        // A pending or running save locks the fields for a while but keeps their look. A viewer
        // who is not staff gets the permanent text-like form.
        setRequisitesInputReadOnly(input, saved || form.busy, !form.staffView);
        // Messages stay hidden until the first attempt to save, so a newly opened form does not
        // greet the user with errors.
        const std::optional<std::string> error =
            fieldErrorsShown_ ? validateRequisiteField(form, key) : std::optional<std::string>();
        setPartnerMessage(w_.errors[key], error.value_or(""));
    }
    // An error takes precedence over an ordinary message, and with neither the label gets an empty
    // text.
    const std::string message = form.error ? *form.error : form.message.value_or("");
    setPartnerMessage(w_.message, message);
    const bool busy = form.busy || form.loading;
    if (w_.history) w_.history->setEnabled(!busy);
    if (w_.closeRejected) {
        // Closing a rejected attempt makes sense only while a saved request body exists. The same
        // condition renames the save button below to a check of that save.
        w_.closeRejected->setVisible(saved);
        w_.closeRejected->setEnabled(!busy);
    }
    w_.close->setEnabled(!busy);
    if (w_.save) {
        w_.save->setText(saved ? QStringLiteral("Проверить сохранение") : QStringLiteral("Сохранить"));
        w_.save->setEnabled(!busy);
    }
    // Comes last because the messages and buttons set above can change the height that the content
    // needs.
    growToContent();
}

QCoro::Task<void> runPartnerRequisitesSave(QPointer<PartnerRequisitesEditor> editor) {
    if (editor.isNull()) co_return;
    // This copy keeps the form alive across the wait below, even if the dialog is destroyed
    // meanwhile.
    const std::shared_ptr<PartnerRequisitesDialog> form = editor->form();
    if (form->busy || form->loading) co_return;
    editor->readFields();
    // Has to be set before validation, so that the refresh in the failing branch shows the
    // messages under the fields.
    editor->showFieldErrors(true);
    if (!validatePartnerRequisites(*form).empty()) {
        editor->refresh();
        co_return;
    }
    // A QCoro task starts running when it is called, so the refresh that follows already shows any
    // busy state set before its first suspension. Awaiting it directly would leave the buttons and
    // fields looking idle during the save.
    QCoro::Task<void> save = savePartnerRequisites(form);
    editor->refresh();
    co_await std::move(save);
    // The dialog may have been destroyed during the wait, so the pointer is checked again before
    // use.
    if (editor.isNull()) co_return;
    // An optional without a value does not equal true, so an unfinished or failed save falls
    // through to the refresh and leaves the dialog open.
    if (form->closedWith == true) {
        editor->accept();
        co_return;
    }
    editor->refresh();
}

QCoro::Task<bool> openPartnerRequisitesEditor(QPointer<QWidget> parent, const PartnerRentalsApiClient* client,
                                              PartnerProfile partner, bool staffView) {
    if (parent.isNull()) co_return false;
    auto form = makePartnerRequisitesDialog(client, std::move(partner), staffView);
    // Called before the editor is built, because the editor's constructor already fills its inputs
    // from this form.
    loadPartnerRequisites(*form);
    auto editor = std::make_unique<PartnerRequisitesEditor>(form);
    const int result = co_await runPartnerDialog(parent, std::move(editor), 560);
    // The dialog accepts itself only after the form reports true, so simply closing it gives
    // false.
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
