/*
 * Collects and sends one payout to a partner. The form state is the source of truth: readFields()
 * copies the widgets into it after an edit, and refresh() writes it back and decides what is
 * enabled, editable and shown as an error. Once a payout is pending or being sent, readFields()
 * leaves the form alone, so a repeat works with the values first sent. submitPartnerPayoutForm()
 * ties these together and accepts the dialog on success, which showPartnerPayoutDialog() turns
 * into true.
 */
#include "partners/screens/partner_payout_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/screens/partner_dialog_parts.h"
#include "rentals/operations/rules/payment_method_choices.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace nurv {

namespace {

constexpr int kPayoutCommentLimit = 500;

QString payoutText(const std::string& text) { return QString::fromStdString(text); }

// A payout counts as pending while its intent has not been rejected or a body is kept for a retry.
// An intent that was rejected, with no retry body, gives false, and the fields open for editing
// again.
bool payoutPending(const PartnerPayoutFormState& form) {
    return (form.intent && !form.rejected) || form.retryBody.has_value();
}

// Cash, card and transfer as the organisation offers them, and the form's
// method when the organisation switched it off.
std::vector<PaymentMethodChoice> payoutMethodItems(const PaymentMethodCatalog& catalog, const std::string& current) {
    std::vector<PaymentMethodChoice> items = rentalPaymentMethodChoices(catalog);
    const bool listed = std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.code == current; });
    // Without this entry the lookup in makePayoutWidgets() would find nothing and fall back to the
    // first method, and the next readFields() would write that method into the form in place of
    // the saved one.
    if (!listed && !current.empty()) {
        const PaymentMethodCatalog& labels = catalog.active ? catalog : defaultPaymentMethodCatalog();
        items.push_back({current, catalogLabelForCode(labels, current)});
    }
    return items;
}

QLabel* payoutCaption(const char* text) {
    return cashTextLabel(QString::fromUtf8(text), QString(), currentAppColors().textSecondary, 12, 600);
}

// A field's refusal line: its room is kept, so that the fields below it
// stay where they are as the refusal comes and goes.
QLabel* payoutError(const QString& key) {
    QLabel* label = cashTextLabel(QString(), key, currentAppColors().danger, 12);
    label->hide();
    keepFieldRefusalRoom(label);
    return label;
}

// No value clears and hides the line; a value shows it, even an empty one.
void setErrorText(QLabel* label, const std::optional<std::string>& text) {
    label->setText(text ? payoutText(*text) : QString());
    label->setVisible(text.has_value());
}

// Runs before the base class exists, since the base takes the body and both buttons as arguments.
// No handler of the dialog is connected yet, so filling the fields here cannot write back into the
// form.
PartnerPayoutDialogWidgets makePayoutWidgets(const std::shared_ptr<PartnerPayoutFormState>& form,
                                             const PaymentMethodCatalog& methods) {
    const AppColors& colors = currentAppColors();
    PartnerPayoutDialogWidgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    layout->addWidget(cashTextLabel(
        QStringLiteral("Оформляй только фактическую выплату партнёру. Она попадёт в кассу выбранной точки одним "
                       "расходом."),
        QStringLiteral("payout-rule"), colors.textSecondary, 13));
    w.pendingNotice =
        cashTextLabel(QStringLiteral("Сохранённая выплата ожидает подтверждения. Повтор отправит исходную заявку."),
                      QStringLiteral("payout-pending-notice"), colors.warning, 13, 600);
    layout->addWidget(w.pendingNotice);

    layout->addWidget(payoutCaption("Точка выплаты"));
    w.point = new QComboBox;
    w.point->setObjectName(QStringLiteral("payout-point"));
    w.point->setPlaceholderText(QStringLiteral("Выбери точку"));
    // The id travels as the item's data, and the lookups and readFields() use it, so two points
    // with the same name stay distinct.
    for (const PartnerPayoutPoint& point : form->points) w.point->addItem(payoutText(point.name), payoutText(point.id));
    layout->addWidget(w.point);
    w.pointError = payoutError(QStringLiteral("payout-point-error"));
    layout->addWidget(w.pointError);

    layout->addWidget(payoutCaption("Фактически выплачено, ₽"));
    w.amount = new QLineEdit(payoutText(form->amount));
    w.amount->setObjectName(QStringLiteral("payout-amount"));
    // A hint for on-screen keyboards that does not restrict what is typed;
    // validatePartnerPayoutForm() judges the amount.
    w.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(w.amount);
    w.amountError = payoutError(QStringLiteral("payout-amount-error"));
    layout->addWidget(w.amountError);

    layout->addWidget(payoutCaption("Способ выплаты"));
    w.method = new QComboBox;
    w.method->setObjectName(QStringLiteral("payout-method"));
    for (const PaymentMethodChoice& item : payoutMethodItems(methods, form->paymentMethod))
        w.method->addItem(payoutText(item.label), payoutText(item.code));
    // findData() gives -1 for a method that is not listed, such as an empty one, and the first
    // item is chosen then.
    w.method->setCurrentIndex(std::max(0, w.method->findData(payoutText(form->paymentMethod))));
    layout->addWidget(w.method);

    layout->addWidget(payoutCaption("Основание / комментарий"));
    w.comment = new QPlainTextEdit(payoutText(form->comment));
    w.comment->setObjectName(QStringLiteral("payout-comment"));
    w.comment->setTabChangesFocus(true);
    const int line = QFontMetrics(w.comment->font()).lineSpacing();
    // Room for two to four lines plus 16 px: a line spacing of 17 gives a height between 50 and
    // 84.
    w.comment->setMinimumHeight(2 * line + 16);
    w.comment->setMaximumHeight(4 * line + 16);
    QPlainTextEdit* comment = w.comment;
    // Cuts overlong text, so a paste that makes 503 characters leaves 500. setPlainText() emits
    // textChanged again, and that inner call returns at the length check. It also puts the cursor
    // at the start, hence the move to the end. Being connected before the dialog's own handler, it
    // runs first, and the form receives the shortened text.
    QObject::connect(comment, &QPlainTextEdit::textChanged, comment, [comment] {
        const QString text = comment->toPlainText();
        if (text.size() <= kPayoutCommentLimit) return;
        comment->setPlainText(text.left(kPayoutCommentLimit));
        comment->moveCursor(QTextCursor::End);
    });
    layout->addWidget(w.comment);
    w.commentError = payoutError(QStringLiteral("payout-comment-error"));
    layout->addWidget(w.commentError);

    w.message = cashTextLabel(QString(), QStringLiteral("payout-message"), colors.danger, 13);
    w.message->hide();
    layout->addWidget(w.message);

    w.close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("payout-close"), AppButtonLook::text);
    // The caption is left empty because refresh() sets it according to whether the payout is
    // pending.
    w.confirm = makeAppButton(QString(), QStringLiteral("payout-confirm"), AppButtonLook::filled);
    return w;
}

}  // namespace

// The form is copied and not moved: the order in which arguments are evaluated is unspecified, and
// makePayoutWidgets() must still find it filled.
PartnerPayoutDialog::PartnerPayoutDialog(std::shared_ptr<PartnerPayoutFormState> form,
                                         const PaymentMethodCatalog& methods, QWidget* parent)
    : PartnerPayoutDialog(form, methods, makePayoutWidgets(form, methods), parent) {}

PartnerPayoutDialog::PartnerPayoutDialog(std::shared_ptr<PartnerPayoutFormState> form,
                                         const PaymentMethodCatalog& /*methods*/, PartnerPayoutDialogWidgets widgets,
                                         QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Выплата · ") + payoutText(form->partnerName),
                                       QString(),
                                       cashBanknoteIcon(currentAppColors().primary, 24),
                                       widgets.body,
                                       {widgets.close, widgets.confirm},
                                       std::nullopt},
                    parent),
      form_(std::move(form)),
      w_(widgets) {
    setObjectName(QStringLiteral("partner-payout-dialog"));
    setWindowTitle(QStringLiteral("Выплата · ") + payoutText(form_->partnerName));
    setModal(true);
    // Done before the handlers are connected, so restoring the saved point does not count as an
    // edit.
    if (form_->pointId) w_.point->setCurrentIndex(w_.point->findData(payoutText(*form_->pointId)));
    // The submit coroutine gets a guarded pointer, because the dialog may be destroyed while it
    // waits.
    QPointer<PartnerPayoutDialog> self(this);
    connect(w_.close, &QPushButton::clicked, this, [this] { reject(); });
    connect(w_.confirm, &QPushButton::clicked, this, [self] { static_cast<void>(submitPartnerPayoutForm(self)); });
    for (QObject* field : {static_cast<QObject*>(w_.point), static_cast<QObject*>(w_.method)})
        connect(static_cast<QComboBox*>(field), &QComboBox::currentIndexChanged, this, [this] {
            readFields();
            refresh();
        });
    // textEdited fires for the person's typing and not for setText(), so refresh() can rewrite the
    // amount without coming back here.
    connect(w_.amount, &QLineEdit::textEdited, this, [this] {
        readFields();
        refresh();
    });
    // This signal also fires for changes made by code, which causes no loop because refresh()
    // never sets the comment's text.
    connect(w_.comment, &QPlainTextEdit::textChanged, this, [this] {
        readFields();
        refresh();
    });
    refresh();
}

PartnerPayoutDialog::~PartnerPayoutDialog() {
    // The form outlives the dialog in a running submit: it must not close a
    // dialog that is gone.
    form_->mounted = false;
}

void PartnerPayoutDialog::readFields() {
    const bool pending = payoutPending(*form_);
    if (pending || form_->busy) return;
    // With nothing chosen the data is an invalid QVariant, which becomes an empty pointId.
    const QVariant point = w_.point->currentData();
    // make_tuple copies the old values, whereas the tie below refers to the current ones, so the
    // comparison sees what this call changed.
    const auto was = std::make_tuple(form_->pointId, form_->amount, form_->paymentMethod, form_->comment);
    form_->pointId = point.isValid() ? std::optional(point.toString().toStdString()) : std::nullopt;
    // A withdrawal request fixes the amount, so the form's own value stands.
    if (!form_->withdrawalRequest) form_->amount = w_.amount->text().toStdString();
    form_->paymentMethod = w_.method->currentData().toString().toStdString();
    form_->comment = w_.comment->toPlainText().toStdString();
    // The server's refusal spoke of the payout as it was sent: once the
    // person changes it, the refusal goes with its cause.
    if (form_->rejected && was != std::tie(form_->pointId, form_->amount, form_->paymentMethod, form_->comment))
        form_->error.reset();
}

void PartnerPayoutDialog::refresh() {
    const AppColors& colors = currentAppColors();
    const PartnerPayoutFormState& form = *form_;
    const bool pending = payoutPending(form);
    w_.pendingNotice->setVisible(pending);
    w_.point->setEnabled(!pending && !form.busy);
    // A saved point that is no longer offered shows nothing chosen.
    const int pointIndex = form.pointId ? w_.point->findData(payoutText(*form.pointId)) : -1;
    if (w_.point->currentIndex() != pointIndex) {
        // Setting the index emits currentIndexChanged, whose handler would read the fields into
        // the form and enter refresh() again from within itself.
        const QSignalBlocker block(w_.point);
        w_.point->setCurrentIndex(pointIndex);
    }
    w_.amount->setReadOnly(pending || form.withdrawalRequest.has_value());
    // setText() moves the cursor to the end, so it is called only when the texts differ; while the
    // person types they are already equal.
    if (w_.amount->text().toStdString() != form.amount) w_.amount->setText(payoutText(form.amount));
    w_.method->setEnabled(!pending && !form.busy);
    w_.comment->setReadOnly(pending);
    // The form is checked on each refresh, but the field errors stay hidden until the first
    // attempt to confirm switches them on.
    const PartnerPayoutFormErrors errors = validatePartnerPayoutForm(form);
    setErrorText(w_.pointError, fieldErrorsShown_ ? errors.point : std::nullopt);
    setErrorText(w_.amountError, fieldErrorsShown_ ? errors.amount : std::nullopt);
    setErrorText(w_.commentError, fieldErrorsShown_ ? errors.comment : std::nullopt);
    setErrorText(w_.message, form.error);
    w_.close->setEnabled(!form.busy);
    w_.confirm->setEnabled(!form.busy);
    w_.confirm->setText(pending ? QStringLiteral("Проверить и повторить")
                                : QStringLiteral("Подтвердить фактическую выплату"));
    w_.confirm->setIcon(form.busy ? tintedIcon(appRefreshIcon(), colors.onPrimary, 18)
                                  : cashBanknoteIcon(colors.onPrimary, 18));
}

// Escape and the window's close button also end up here, so disabling the close button alone would
// not keep the dialog open while a payout is being sent.
void PartnerPayoutDialog::reject() {
    if (form_->busy) return;
    BrandedDialog::reject();
}

QCoro::Task<void> submitPartnerPayoutForm(QPointer<PartnerPayoutDialog> dialog) {
    if (dialog.isNull()) co_return;
    const std::shared_ptr<PartnerPayoutFormState> form = dialog->form();
    // A second click during a running submit ends here, before it can send the payout again.
    if (form->busy) co_return;
    // The fields are read first because the check below and the submit both work from the form.
    // For a pending payout this changes nothing.
    dialog->readFields();
    dialog->showFieldErrors(true);
    if (validatePartnerPayoutForm(*form).any()) {
        dialog->refresh();
        co_return;
    }
    // The submit starts at the call, so the refresh() after it can already show the busy state;
    // the shared form stays valid even if the dialog goes away during the wait.
    QCoro::Task<void> submit = submitPayoutForm(form);
    dialog->refresh();
    co_await std::move(submit);
    if (dialog.isNull()) co_return;
    // Another outcome leaves the dialog open, and the refresh() below shows the form's error or
    // its pending state.
    if (form->closedWith == true) {
        dialog->accept();
        co_return;
    }
    dialog->refresh();
}

QCoro::Task<bool> showPartnerPayoutDialog(QPointer<QWidget> context, std::shared_ptr<PartnerPayoutFormState> form,
                                          PaymentMethodCatalog methods) {
    auto dialog = std::make_unique<PartnerPayoutDialog>(std::move(form), methods);
    const int result = co_await runPartnerDialog(context, std::move(dialog));
    // Closing the dialog gives false, and so does a context that is already gone, for which
    // runPartnerDialog() returns 0.
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
