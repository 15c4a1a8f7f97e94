/*
 * Runs the editing, preview and signing of a partner agreement in one modal dialog. A shared state
 * object decides the stage: template fields until the draft is filled, then the full text with the
 * identity tick, then the QR, PIN and document once an agreement is prepared. The widgets for all
 * stages are built once, and refresh() shows, hides and fills them from the state. The main button
 * copies the inputs into the state, runs the step for the stage and refreshes. The steps hold the
 * state through a shared pointer, so it can outlive the dialog during a wait.
 */
#include "partners/screens/partner_agreement_editor_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/records/bike_qr_label.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Used both for the label's fixed size and for rendering the code, so that the two stay equal.
constexpr int kAgreementQrSide = 232;

// Reads a member as JSON first and checks its type after. A missing member, a null or a number
// thus gives an empty string, where asking for a string directly would throw on a wrong type.
std::string preparedMember(const Json& answer, const char* key) {
    const Json value = answer.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Covers the two kinds of input that makeWidgets() creates; anything else, a null pointer
// included, gives an empty string. A new kind of input needs its own branch here and in the
// constructor's edit handlers.
QString editorFieldText(QWidget* input) {
    if (auto* line = qobject_cast<QLineEdit*>(input)) return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) return lines->toPlainText();
    return {};
}

// The 16 is room beyond the text lines themselves. With a line spacing of 18, 3 lines give 70 and
// 20 lines give 376; longer text scrolls inside the box.
void setLinesHigh(QPlainTextEdit* edit, int lines) {
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(lines * line + 16);
}

}  // namespace

// Runs before the dialog object exists, because the base class wants the body and the buttons in
// its constructor. It therefore touches no member and returns everything in a Widgets value. Of
// the state it reads only the field texts; the other contents come from refresh().
PartnerAgreementEditorDialog::Widgets PartnerAgreementEditorDialog::makeWidgets(
    const PartnerAgreementEditorState& state) {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    QWidget* column = cashDialogColumn(layout);
    w.progress = partnerBusyBar(QStringLiteral("agreement-progress"));
    layout->addWidget(w.progress);
    w.intro = cashTextLabel(QString(), QStringLiteral("agreement-intro"), colors.textSecondary, 13);
    layout->addWidget(w.intro);

    w.fields = new QWidget;
    w.fields->setObjectName(QStringLiteral("agreement-fields"));
    auto* fields = new QVBoxLayout(w.fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(4);
    for (const AgreementTemplateField& field : agreementTemplateFields()) {
        const QString key = QString::fromUtf8(field.key);
        fields->addWidget(partnerFieldCaption(QString::fromUtf8(field.label)));
        QWidget* input = nullptr;
        // The requisites are the one field with several lines. Tab is made to leave the box, so
        // keyboard movement is the same as in the single-line fields.
        if (key == QStringLiteral("operator_requisites")) {
            auto* lines = new QPlainTextEdit(partnerQText(state.field(field.key)));
            lines->setTabChangesFocus(true);
            setLinesHigh(lines, 3);
            input = lines;
        } else {
            input = new QLineEdit(partnerQText(state.field(field.key)));
        }
        input->setObjectName(QStringLiteral("agreement-field-") + key);
        fields->addWidget(input);
        // Each refusal's room is kept, so that no field moves under the
        // pointer as the refusals come and go.
        QLabel* error = partnerFieldMessage(QStringLiteral("agreement-field-error-") + key);
        keepFieldRefusalRoom(error);
        fields->addWidget(error);
        // Both maps get the same keys. The code below looks up errors by a key taken from inputs,
        // and operator[] would silently insert a null label for a key that is absent.
        w.inputs[field.key] = input;
        w.errors[field.key] = error;
    }
    layout->addWidget(w.fields);

    w.fullTextCaption = partnerFieldCaption(QStringLiteral("Полный текст договора"));
    layout->addWidget(w.fullTextCaption);
    w.fullText = new QPlainTextEdit;
    w.fullText->setObjectName(QStringLiteral("agreement-full-text"));
    w.fullText->setTabChangesFocus(true);
    setLinesHigh(w.fullText, 20);
    layout->addWidget(w.fullText);
    w.identity = new QCheckBox(QStringLiteral("Личность и полномочия партнёра проверены; документ готов к подписанию"));
    w.identity->setObjectName(QStringLiteral("agreement-identity"));
    layout->addWidget(w.identity);

    w.prepared = new QWidget;
    w.prepared->setObjectName(QStringLiteral("agreement-prepared"));
    auto* prepared = new QVBoxLayout(w.prepared);
    prepared->setContentsMargins(0, 0, 0, 0);
    prepared->setSpacing(8);
    w.signingNote = cashTextLabel(QString(), QStringLiteral("agreement-signing-note"), colors.text, 14, 600);
    prepared->addWidget(w.signingNote);
    w.qr = new QLabel;
    w.qr->setObjectName(QStringLiteral("agreement-qr"));
    w.qr->setFixedSize(kAgreementQrSide, kAgreementQrSide);
    prepared->addWidget(w.qr, 0, Qt::AlignHCenter);
    w.pin = cashTextLabel(QString(), QStringLiteral("agreement-pin"), colors.text, 18, 700);
    // Lets the PIN be selected and copied with the mouse.
    w.pin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prepared->addWidget(w.pin, 0, Qt::AlignHCenter);
    w.expiry = cashTextLabel(QString(), QStringLiteral("agreement-expiry"), colors.textSecondary, 12);
    prepared->addWidget(w.expiry);
    prepared->addWidget(partnerDivider());
    w.documentText = partnerSelectableText(QString(), QStringLiteral("agreement-document-text"));
    prepared->addWidget(w.documentText);
    layout->addWidget(w.prepared);

    // Stands outside the blocks that are shown by stage, so a message can appear at any of them.
    w.status = cashTextLabel(QString(), QStringLiteral("agreement-status"), colors.danger, 13);
    layout->addWidget(w.status);

    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    // Only the column scrolls. The three buttons below are returned separately and go to the
    // dialog's own button row, so they stay in reach however long the document is.
    QScrollArea* scroll = cashScrollArea(column);
    scroll->setMinimumHeight(420);
    outer->addWidget(scroll);
    w.body = body;
    w.closeRejected = makeAppButton(QStringLiteral("Закрыть отклонённую попытку"),
                                    QStringLiteral("agreement-close-rejected"), AppButtonLook::outlined);
    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("agreement-close"), AppButtonLook::text);
    w.main = makeAppButton(QString(), QStringLiteral("agreement-main"), AppButtonLook::filled);
    return w;
}

// The state is copied into the second constructor, not moved: the order in which arguments are
// evaluated is not fixed, and makeWidgets() still has to read it.
PartnerAgreementEditorDialog::PartnerAgreementEditorDialog(std::shared_ptr<PartnerAgreementEditorState> state,
                                                           QWidget* parent)
    : PartnerAgreementEditorDialog(state, makeWidgets(*state), parent) {}

// The base class is initialised before the members. It reads the partner's name and the widget
// pointers from the parameters, and only afterwards are these moved into state_ and w_.
PartnerAgreementEditorDialog::PartnerAgreementEditorDialog(std::shared_ptr<PartnerAgreementEditorState> state,
                                                           Widgets widgets, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Партнёрский договор · подготовка и подпись"),
                                       partnerQText(state->partner.name),
                                       partnerStateIcon("document", currentAppColors().primary),
                                       widgets.body,
                                       {widgets.closeRejected, widgets.close, widgets.main},
                                       std::nullopt},
                    parent),
      state_(std::move(state)),
      w_(std::move(widgets)) {
    setObjectName(QStringLiteral("partner-agreement-editor"));
    setWindowTitle(QStringLiteral("Партнёрский договор · подготовка и подпись"));
    setModal(true);
    QPointer<PartnerAgreementEditorDialog> self(this);
    // Calls the base class's reject() by name, since this class's own does nothing. A close is
    // ignored while a step is running.
    connect(w_.close, &QPushButton::clicked, this, [this] {
        if (!state_->busy) BrandedDialog::reject();
    });
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // It receives a QPointer, so it can notice that the dialog has gone.
    connect(w_.main, &QPushButton::clicked, this, [self] { static_cast<void>(runPartnerAgreementEditorAction(self)); });
    // The state tells the outcome. If it is now closed, the dialog ends as accepted; otherwise it
    // stays open and shows what the state holds.
    connect(w_.closeRejected, &QPushButton::clicked, this, [this] {
        closeRejectedAgreementAttempt(*state_);
        if (state_->closed) {
            accept();
            return;
        }
        refresh();
    });
    // Once a request is stored, or while a step runs, the tick no longer changes the state.
    connect(w_.identity, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!state_->busy && !state_->storedRequest) state_->identityConfirmed = ticked;
    });
    // A field's refusal goes once the field is typed into: it spoke of the
    // text that was there.
    for (const auto& [key, input] : w_.inputs) {
        // Clears the refusal in the state as well as on the label; otherwise the next refresh()
        // would put the old message back. The key is copied into the handler because the loop
        // variable does not outlive the loop.
        const auto edited = [this, field = key] {
            std::erase_if(state_->fieldErrors, [&](const auto& error) { return error.first == field; });
            setPartnerMessage(w_.errors[field], "");
        };
        // Each input matches one of the two casts. QLineEdit has a signal for the user's typing
        // alone; QPlainTextEdit has only textChanged, which also fires when code sets the text.
        if (auto* line = qobject_cast<QLineEdit*>(input)) connect(line, &QLineEdit::textEdited, this, edited);
        if (auto* lines = qobject_cast<QPlainTextEdit*>(input))
            connect(lines, &QPlainTextEdit::textChanged, this, edited);
    }
    refresh();
}

// The state may still be held by a running step; the flag tells such a holder that the dialog is
// gone.
PartnerAgreementEditorDialog::~PartnerAgreementEditorDialog() { state_->mounted = false; }

void PartnerAgreementEditorDialog::reject() {
    // Closable only by its own buttons: Escape does nothing.
}

// Copies into the state only what the current stage lets the user edit: the fields before the
// draft is filled, the full text and the tick after it. Once a request is stored or an agreement
// prepared, the text stays as it was. While busy nothing is copied, so a running step does not
// have its input changed under it.
void PartnerAgreementEditorDialog::readFields() {
    const PartnerAgreementEditorState& state = *state_;
    if (state.busy) return;
    if (!state.draftFilled)
        for (const auto& [key, input] : w_.inputs) state_->setField(key, editorFieldText(input).toStdString());
    if (state.draftFilled && !state.storedRequest && !state.preparedAgreement) {
        state_->agreementText = w_.fullText->toPlainText().toStdString();
        state_->identityConfirmed = w_.identity->isChecked();
    }
}

// Sets every stage's widgets from the state, so it can be called after any change and as often as
// needed. It writes the state's text over the editor's, so edits must first be taken in by
// readFields().
void PartnerAgreementEditorDialog::refresh() {
    const AppColors& colors = currentAppColors();
    const PartnerAgreementEditorState& state = *state_;
    const bool prepared = state.preparedAgreement.has_value();
    const bool stored = state.storedRequest.has_value();
    w_.progress->setVisible(state.busy);
    w_.intro->setVisible(!prepared);
    w_.intro->setText(state.draftFilled
                          ? QStringLiteral("Проверь условия перед выдачей QR. Подписанную версию нельзя переписать.")
                          : QStringLiteral("Проект по согласованным условиям. Заполни реквизиты и сроки, затем "
                                           "просмотри весь документ."));
    w_.fields->setVisible(!prepared && !state.draftFilled);
    for (const auto& [key, input] : w_.inputs) {
        input->setEnabled(!state.busy);
        const std::optional<std::string> error = state.fieldError(key);
        setPartnerMessage(w_.errors[key], error.value_or(""));
    }
    const bool previewShown = !prepared && state.draftFilled;
    w_.fullTextCaption->setVisible(previewShown);
    w_.fullText->setVisible(previewShown);
    w_.identity->setVisible(previewShown);
    // Setting the text resets the cursor and the undo history, so it is done only when the text
    // really differs.
    if (w_.fullText->toPlainText().toStdString() != state.agreementText)
        w_.fullText->setPlainText(partnerQText(state.agreementText));
    w_.fullText->setReadOnly(state.busy || stored);
    {
        // Keeps this write from the state from coming back through the toggled handler as if the
        // user had ticked the box.
        const QSignalBlocker block(w_.identity);
        w_.identity->setChecked(state.identityConfirmed);
    }
    w_.identity->setEnabled(!state.busy && !stored);

    w_.prepared->setVisible(prepared);
    if (prepared) {
        const Json& answer = *state.preparedAgreement;
        const bool signedNow = state.signedByServer();
        w_.signingNote->setText(signedNow ? QStringLiteral("Подписание подтверждено сервером")
                                          : QStringLiteral("Партнёр сканирует QR, вводит PIN и подтверждает полный "
                                                           "текст договора."));
        w_.signingNote->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                                          .arg((signedNow ? colors.success : colors.text).name()));
        // The code is rendered again only when its address changes, as refresh() also runs for
        // many other reasons.
        const std::string signingUrl = preparedMember(answer, "signing_url");
        if (signingUrl != shownQr_) {
            shownQr_ = signingUrl;
            w_.qr->setPixmap(QPixmap::fromImage(renderQrCode(signingUrl, kAgreementQrSide, QrCorrection::low)));
        }
        // After signing, the QR, the PIN and the expiry line disappear, while the document text
        // stays readable.
        w_.qr->setVisible(!signedNow);
        w_.pin->setVisible(!signedNow);
        w_.expiry->setVisible(!signedNow);
        w_.pin->setText(QStringLiteral("PIN: ") + partnerQText(preparedMember(answer, "pin")));
        const std::string expires = preparedMember(answer, "expires_at");
        w_.expiry->setText(QStringLiteral("Доступ до ") + partnerQText(formatPartnerDateTime(Json(expires), expires)) +
                           QStringLiteral(". Истёкший QR заменяется подготовкой новой версии."));
        const Json document = answer.value("document", Json::object());
        w_.documentText->setText(partnerQText(preparedMember(document, "text")));
    }
    setPartnerMessage(w_.status, state.message);

    // Offered only between a stored request and a prepared agreement; with an agreement in hand
    // there is no open attempt to close.
    w_.closeRejected->setVisible(stored && !prepared);
    w_.closeRejected->setEnabled(!state.busy);
    w_.close->setEnabled(!state.busy);
    w_.main->setEnabled(!state.busy);
    // The order of these cases must match runPartnerAgreementEditorAction(). A prepared agreement
    // is tested first there too, so the caption names the step that a click will run.
    if (prepared) {
        w_.main->setText(QStringLiteral("Проверить подпись"));
    } else if (state.draftFilled) {
        w_.main->setText(stored ? QStringLiteral("Проверить подготовку")
                                : QStringLiteral("Показать QR для подписания"));
    } else {
        w_.main->setText(QStringLiteral("Просмотреть договор"));
    }
    // Comes last, when the visibility and texts of the new stage are already set.
    growToContent();
}

// Runs the one step that fits the stage. The state is held by its own shared pointer across the
// wait, and the busy check turns away a second start. Inputs are read before the branch, so the
// step works on what is on screen.
QCoro::Task<void> runPartnerAgreementEditorAction(QPointer<PartnerAgreementEditorDialog> dialog) {
    if (dialog.isNull()) co_return;
    const std::shared_ptr<PartnerAgreementEditorState> state = dialog->state();
    if (state->busy) co_return;
    dialog->readFields();
    if (state->preparedAgreement) {
        // The task starts when it is created and runs to its first wait. Refreshing between the
        // start and the co_await shows what the step has already changed in the state, instead of
        // leaving the old view up until it ends.
        QCoro::Task<void> check = checkAgreementSignature(state);
        dialog->refresh();
        co_await std::move(check);
    } else if (state->draftFilled) {
        QCoro::Task<void> prepare = prepareAgreementForSigning(state);
        dialog->refresh();
        co_await std::move(prepare);
    } else {
        // This step has no wait in it, so the refresh at the end is enough.
        previewPartnerAgreement(*state);
    }
    // The dialog may have been destroyed during the wait, so the pointer is tested again.
    if (!dialog.isNull()) dialog->refresh();
}

// Shows the dialog while the draft is still loading, and finishes when both are done.
QCoro::Task<void> showPartnerAgreementEditor(QPointer<QWidget> parent,
                                             std::shared_ptr<PartnerAgreementEditorState> state) {
    if (parent.isNull()) co_return;
    auto dialog = std::make_unique<PartnerAgreementEditorDialog>(state);
    // Taken before the dialog is moved away, because the unique pointer is empty afterwards.
    QPointer<PartnerAgreementEditorDialog> shown(dialog.get());
    QCoro::Task<void> load = loadAgreementDraft(state);
    QCoro::Task<int> run = runPartnerDialog(parent, std::move(dialog), 720);
    // The load is awaited first, so the draft appears in the dialog as soon as it arrives.
    // Awaiting the dialog first would delay that refresh until it had been closed.
    co_await std::move(load);
    if (!shown.isNull()) shown->refresh();
    co_await std::move(run);
}

}  // namespace nurv
