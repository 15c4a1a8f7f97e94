/*
 * Shows one partner's payout requests in a dialog and turns its buttons into coroutines that work
 * on a shared card. The card holds the data: an action changes it, then refresh() copies it into
 * the widgets and rebuilds the list. The constructor also hangs the confirmation, refusal and
 * payout dialogs on the card as callbacks, so the card can ask the user without knowing this view.
 * The dialog may be destroyed while an action waits, so the coroutines hold it by QPointer and
 * test that before touching it again.
 */
#include "partners/screens/partner_withdrawal_requests_view.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "core/base/text.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_payout_dialog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// This is the width of the content alone. Both places that size the dialog add 48 to it, which
// gives 798.
constexpr int kRequestsContentWidth = 750;
constexpr int kRequestsListHeight = 500;
// Counted in QString's UTF-16 units, not in UTF-8 bytes, so 500 Cyrillic letters fit although they
// take 1000 bytes as a std::string.
constexpr int kRejectionReasonLimit = 500;

QString requestsText(const std::string& text) { return QString::fromStdString(text); }

// Gives a field as plain text whatever its JSON type: a string without its quotes, a missing or
// null field as an empty text, anything else as JSON, so the number 12 becomes "12". The request
// must be a JSON object, because value() throws on other kinds.
std::string requestFieldText(const Json& request, const char* key) {
    const Json value = request.value(key, Json());
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The captions are Cyrillic literals passed as char pointers, so they have to be read as UTF-8; a
// Latin-1 conversion would garble them.
QPushButton* requestsButton(const char* text, const QString& key, AppButtonLook look) {
    return makeAppButton(QString::fromUtf8(text), key, look);
}

// Builds the widgets before the dialog itself exists, because BrandedDialog wants the body and the
// buttons in its constructor. Texts and visibility that depend on the card are left to refresh().
// The refresh and close buttons are not laid out here: the constructor hands them to the dialog as
// its button row.
PartnerWithdrawalRequestsWidgets makeRequestsWidgets() {
    const AppColors& colors = currentAppColors();
    PartnerWithdrawalRequestsWidgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    w.progress = new QProgressBar;
    w.progress->setObjectName(QStringLiteral("withdrawals-progress"));
    // An equal minimum and maximum of 0 turns the bar into Qt's endless busy indicator, as the
    // length of a request is not known.
    w.progress->setRange(0, 0);
    w.progress->setTextVisible(false);
    w.progress->setFixedHeight(3);
    layout->addWidget(w.progress);

    QVBoxLayout* own = nullptr;
    w.ownPanel = cashDialogColumn(own);
    own->addWidget(cashTextLabel(QStringLiteral("Доступную сумму проверит сервер с учётом остальных ожидающих заявок. "
                                                "Реквизиты сохраняются вместе с заявкой."),
                                 QStringLiteral("withdrawals-info"), colors.textSecondary, 13));
    w.blocked = cashTextLabel(QString(), QStringLiteral("partner-withdrawal-blocked"), colors.warning, 13, 600);
    own->addWidget(w.blocked);
    own->addWidget(
        cashTextLabel(QStringLiteral("Сумма к выплате, ₽"), QString(), colors.textSecondary, 12, 600));
    w.amount = new QLineEdit;
    w.amount->setObjectName(QStringLiteral("withdrawals-amount"));
    w.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    own->addWidget(w.amount);
    auto* buttons = new QHBoxLayout;
    w.request = requestsButton("Запросить выплату", QStringLiteral("withdrawals-request"), AppButtonLook::filled);
    // Its disabled form in the muted ink: the style's own greys white on grey.
    setAppButtonIcon(w.request, cashBanknoteIcon(colors.onPrimary, 18), AppButtonLook::filled);
    w.closeRejected = requestsButton("Закрыть отклонённую попытку", QStringLiteral("withdrawals-close-rejected"),
                                     AppButtonLook::outlined);
    buttons->addWidget(w.request);
    buttons->addWidget(w.closeRejected);
    buttons->addStretch(1);
    own->addLayout(buttons);
    layout->addWidget(w.ownPanel);

    w.message = cashTextLabel(QString(), QStringLiteral("withdrawals-message"), colors.danger, 13);
    layout->addWidget(w.message);

    auto* listBody = new QWidget;
    listBody->setObjectName(QStringLiteral("withdrawals-list"));
    w.list = new QVBoxLayout(listBody);
    w.list->setContentsMargins(0, 0, 0, 0);
    w.list->setSpacing(8);
    w.listScroll = cashScrollArea(listBody);
    w.listScroll->setMaximumHeight(kRequestsListHeight);
    layout->addWidget(w.listScroll, 1);
    w.more = requestsButton("Ещё заявки", QStringLiteral("withdrawals-more"), AppButtonLook::outlined);
    layout->addWidget(w.more, 0, Qt::AlignLeft);

    w.refresh = requestsButton("Обновить", QStringLiteral("withdrawals-refresh"), AppButtonLook::outlined);
    w.close = requestsButton("Закрыть", QStringLiteral("withdrawals-close"), AppButtonLook::text);
    return w;
}

// The action, then the view again with what it changed.
QCoro::Task<void> runRequestsAction(QPointer<PartnerWithdrawalRequestsView> view, QCoro::Task<void> action) {
    // A QCoro task starts when it is called, so the action has already run up to its first wait by
    // the time it arrives here. This first refresh therefore shows what it set before waiting, and
    // the second one shows the outcome. The pointer is tested again after the wait, since the
    // dialog may be gone by then.
    if (view) view->refresh();
    co_await std::move(action);
    if (view) view->refresh();
}

// Builds a folded block with one line per requisite. String values are shown as they are and
// others as JSON text. The index goes only into the object name, so it has to match the index of
// the request's card.
QWidget* requisitesBlock(const Json& requisites, int index) {
    const AppColors& colors = currentAppColors();
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("withdrawal-requisites-%1").arg(index));
    toggle->setText(QStringLiteral("Реквизиты этой заявки"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    layout->addWidget(toggle);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(16, 0, 0, 0);
    for (const auto& [key, value] : requisites.items()) {
        const std::string text =
            withdrawalRequisiteLabel(key) + ": " + (value.is_string() ? value.get<std::string>() : value.dump());
        QLabel* line = cashTextLabel(requestsText(text), QString(), colors.text, 13);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linesLayout->addWidget(line);
    }
    // An explicit hide() outlasts the show() of the card around it, so the lines stay folded until
    // the toggle opens them.
    lines->hide();
    layout->addWidget(lines);
    QObject::connect(toggle, &QToolButton::toggled, lines, [toggle, lines](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        lines->setVisible(open);
    });
    return block;
}

}  // namespace

// The widgets are made as an argument of the private constructor because the base class needs them
// before any member of this class is initialised; w_ could not serve there yet.
PartnerWithdrawalRequestsView::PartnerWithdrawalRequestsView(std::shared_ptr<PartnerWithdrawalRequestsState> card,
                                                             PaymentMethodCatalog methods, QWidget* parent)
    : PartnerWithdrawalRequestsView(std::move(card), std::move(methods), makeRequestsWidgets(), parent) {}

// The base class is initialised first, so its title may still read the parameter `card`; after
// that the pointer has been moved into card_, and the constructor's body has to use card_. The
// card must not be null.
PartnerWithdrawalRequestsView::PartnerWithdrawalRequestsView(std::shared_ptr<PartnerWithdrawalRequestsState> card,
                                                             PaymentMethodCatalog methods,
                                                             PartnerWithdrawalRequestsWidgets widgets, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Заявки на выплату · ") + requestsText(card->partner.name),
                                       QString(),
                                       cashBanknoteIcon(currentAppColors().primary, 24),
                                       widgets.body,
                                       {widgets.refresh, widgets.close},
                                       std::nullopt},
                    parent),
      card_(std::move(card)),
      methods_(std::move(methods)),
      w_(widgets) {
    setObjectName(QStringLiteral("partner-withdrawal-requests"));
    setWindowTitle(QStringLiteral("Заявки на выплату · ") + requestsText(card_->partner.name));
    setModal(true);
    // Keeps 24 pixels free on each side of the parent's window, within 280 and 798: a window of
    // 600 gives 552, one of 1000 gives 798, one of 300 gives 280. Without a parent the width is
    // left to whoever shows the dialog.
    if (parent != nullptr)
        setFixedWidth(std::max(280, std::min(kRequestsContentWidth + 48, parent->window()->width() - 48)));
    // The callbacks below are stored in the card, which is shared and can outlive this dialog.
    // They capture a QPointer instead of `this`, so a late call passes on a null context and not a
    // dangling one.
    QPointer<PartnerWithdrawalRequestsView> self(this);
    card_->confirmRequest = [self](std::string question) {
        return confirmWithdrawalRequest(QPointer<QWidget>(self.data()), std::move(question));
    };
    card_->askRejectionReason = [self] { return askWithdrawalRejectionReason(QPointer<QWidget>(self.data())); };
    // A local copy for the capture: naming methods_ in the lambda would capture `this` and undo
    // the protection that `self` gives.
    const PaymentMethodCatalog catalog = methods_;
    card_->showPayoutForm = [self, catalog](std::shared_ptr<PartnerPayoutFormState> form) {
        return showPartnerPayoutDialog(QPointer<QWidget>(self.data()), std::move(form), catalog);
    };
    const std::shared_ptr<PartnerWithdrawalRequestsState> state = card_;
    // The task is dropped on purpose. Dropping a QCoro task does not stop its coroutine, which
    // goes on by itself and refreshes the view when it ends.
    connect(w_.refresh, &QPushButton::clicked, this,
            [self, state] { static_cast<void>(runRequestsAction(self, loadPartnerWithdrawalRequests(state))); });
    // The extra `true` is the difference from the refresh button, which starts the same load
    // without it.
    connect(w_.more, &QPushButton::clicked, this,
            [self, state] { static_cast<void>(runRequestsAction(self, loadPartnerWithdrawalRequests(state, true))); });
    connect(w_.close, &QPushButton::clicked, this, [this] { reject(); });
    connect(w_.request, &QPushButton::clicked, this, [self] { static_cast<void>(submitWithdrawalRequestForm(self)); });
    connect(w_.closeRejected, &QPushButton::clicked, this,
            [self, state] { static_cast<void>(runRequestsAction(self, closeRejectedWithdrawalAttempt(state))); });
    // textEdited comes from the user's typing and not from setText(), so the amount that refresh()
    // writes into the field does not come back here.
    connect(w_.amount, &QLineEdit::textEdited, this,
            [state](const QString& text) { state->amount = text.toStdString(); });
    // The first page loads as the dialog opens.
    static_cast<void>(runRequestsAction(self, loadPartnerWithdrawalRequests(state)));
}

// The card can still be held by an action in progress; this flag tells it that its dialog has
// gone.
PartnerWithdrawalRequestsView::~PartnerWithdrawalRequestsView() { card_->mounted = false; }

void PartnerWithdrawalRequestsView::reject() { BrandedDialog::reject(); }

// Copies the card into the widgets, one way. Nothing here listens to the card, so whoever changes
// it outside runRequestsAction() has to call this afterwards. The request cards are built anew
// each time, so pointers to their widgets must not be kept between calls.
void PartnerWithdrawalRequestsView::refresh() {
    const PartnerWithdrawalRequestsState& card = *card_;
    const bool blocked = withdrawalRequestBlocked(card);
    w_.progress->setVisible(card.busy);
    w_.ownPanel->setVisible(!card.staffView);
    w_.blocked->setVisible(blocked);
    // The readiness is dereferenced without a test of its own, so withdrawalRequestBlocked() may
    // be true only when the card has one.
    if (blocked) w_.blocked->setText(requestsText(withdrawalBlockedNotice(*card.readiness)));
    // The text is set only when it differs: setText() moves the cursor to the end, which would
    // disturb someone correcting the middle of the amount.
    if (w_.amount->text().toStdString() != card.amount) w_.amount->setText(requestsText(card.amount));
    // A saved request is sent again as it was saved, so the amount cannot be edited while one is
    // pending. Read-only, unlike disabled, still lets the user select and copy it.
    w_.amount->setReadOnly(card.pendingIntent.has_value() || card.busy || blocked);
    w_.request->setText(card.pendingIntent ? QStringLiteral("Повторить сохранённую заявку")
                                           : QStringLiteral("Запросить выплату"));
    w_.request->setEnabled(!card.busy && !blocked);
    w_.request->setVisible(!withdrawalRefusedForGood(card));
    w_.closeRejected->setVisible(card.pendingIntent.has_value());
    w_.closeRejected->setEnabled(!card.busy);
    w_.message->setText(card.error ? requestsText(*card.error) : QString());
    w_.message->setVisible(card.error.has_value());
    w_.more->setVisible(card.hasMore);
    w_.more->setEnabled(!card.busy);
    w_.refresh->setEnabled(!card.busy);
    rebuildList();
}

// Can run inside the click of a button that it removes: a click on a card starts
// runRequestsAction(), whose first refresh leads here before the click has been fully handled.
void PartnerWithdrawalRequestsView::rebuildList() {
    const AppColors& colors = currentAppColors();
    clearLayoutWidgets(w_.list);
    const PartnerWithdrawalRequestsState& card = *card_;
    if (card.requests.empty()) {
        // While a load is running an empty list does not yet mean that there are no requests, so
        // the notice waits until the card is idle.
        if (!card.busy) {
            QLabel* empty = cashTextLabel(QStringLiteral("Заявок пока нет."), QStringLiteral("withdrawals-empty"),
                                          colors.textSecondary, 13);
            w_.list->addWidget(empty);
            empty->show();
        }
        w_.list->addStretch(1);
        fitListHeight();
        return;
    }
    QPointer<PartnerWithdrawalRequestsView> self(this);
    const std::shared_ptr<PartnerWithdrawalRequestsState> state = card_;
    for (std::size_t i = 0; i < card.requests.size(); ++i) {
        const Json& request = card.requests[i];
        const int index = static_cast<int>(i);
        QVBoxLayout* layout = nullptr;
        QFrame* frame = partnerCard(QStringLiteral("withdrawal-request-%1").arg(index), layout);
        layout->addWidget(cashTextLabel(requestsText(formatRubleOrDash(request.value("amount", Json())) + " · " +
                                                     withdrawalStateLabel(request.value("state", Json()))),
                                        QString(), colors.text, 14, 600));
        layout->addWidget(cashTextLabel(requestsText(formatPartnerDateTime(request.value("occurred_at", Json()),
                                                                           requestFieldText(request, "occurred_at"))),
                                        QStringLiteral("withdrawal-request-time-%1").arg(index), colors.textSecondary,
                                        12));
        const std::string comment = requestFieldText(request, "resolution_comment");
        if (!comment.empty()) layout->addWidget(cashTextLabel(requestsText(comment), QString(), colors.text, 13));
        const Json requisites = request.value("requisites", Json());
        // A missing, null or non-object value gives no block at all, and requisitesBlock() can
        // rely on getting an object.
        if (requisites.is_object()) layout->addWidget(requisitesBlock(requisites, index));
        // Payout and refusal are offered to the operator alone and just for pending requests. A
        // request without a state compares as null and gets no buttons.
        if (card.staffView && request.value("state", Json()) == Json("pending")) {
            auto* row = new QHBoxLayout;
            QPushButton* pay = requestsButton("Подтвердить фактическую выплату",
                                              QStringLiteral("withdrawal-pay-%1").arg(index), AppButtonLook::filled);
            QPushButton* refuse =
                requestsButton("Отклонить", QStringLiteral("withdrawal-reject-%1").arg(index), AppButtonLook::danger);
            pay->setEnabled(!card.busy);
            refuse->setEnabled(!card.busy);
            // The lambda copies the request itself, not the reference: a later load may replace
            // card.requests while the payout is still under way. The frame is the connection's
            // context, so the connection ends together with the card.
            connect(pay, &QPushButton::clicked, frame, [self, state, request] {
                static_cast<void>(runRequestsAction(self, payWithdrawalRequest(state, request)));
            });
            connect(refuse, &QPushButton::clicked, frame, [self, state, request] {
                static_cast<void>(runRequestsAction(self, rejectWithdrawalRequest(state, request)));
            });
            row->addWidget(pay);
            row->addWidget(refuse);
            row->addStretch(1);
            layout->addLayout(row);
        }
        w_.list->addWidget(frame);
        // Shown now, so that the list's height counts it at once.
        frame->show();
    }
    // The stretch takes the spare height, so a few short cards stay at the top and do not spread
    // out.
    w_.list->addStretch(1);
    fitListHeight();
}

void PartnerWithdrawalRequestsView::fitListHeight() {
    // The list takes the height of its cards, up to 500.
    QWidget* content = w_.listScroll->widget();
    content->adjustSize();
    // Cards of 180 pixels in total give a minimum of 180 and no scrolling; 900 pixels give 500,
    // which is also the maximum, and the rest scrolls. The minimum is set before growToContent(),
    // so that the dialog is sized with the new value.
    w_.listScroll->setMinimumHeight(std::min(kRequestsListHeight, content->sizeHint().height()));
    growToContent();
}

// Repeats the conditions that disable the button, because this function can also be called without
// it. The card is taken from the view before the first wait and used alone from then on. The
// question to the user is not asked here: the card has its own callback for it, set in the view's
// constructor.
QCoro::Task<void> submitWithdrawalRequestForm(QPointer<PartnerWithdrawalRequestsView> view) {
    if (view.isNull()) co_return;
    const std::shared_ptr<PartnerWithdrawalRequestsState> card = view->card();
    if (card->busy || withdrawalRequestBlocked(*card)) co_return;
    co_await runRequestsAction(view, submitOwnWithdrawalRequest(card));
}

// The dialog is built without a parent and handed to runPartnerDialog() together with the context.
// The buttons are connected before that, as the pointer is empty once moved. Any result other than
// Accepted counts as a refusal.
QCoro::Task<bool> confirmWithdrawalRequest(QPointer<QWidget> context, std::string question) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    layout->addWidget(
        cashTextLabel(requestsText(question), QStringLiteral("withdrawal-confirm-text"), colors.text, 14));
    QPushButton* cancel = requestsButton("Отмена", QStringLiteral("withdrawal-confirm-cancel"), AppButtonLook::text);
    QPushButton* send =
        requestsButton("Отправить заявку", QStringLiteral("withdrawal-confirm-send"), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Запросить выплату?"),
                                                                           QString(),
                                                                           cashBanknoteIcon(colors.primary, 24),
                                                                           body,
                                                                           {cancel, send},
                                                                           std::nullopt},
                                                        QStringLiteral("withdrawal-confirm"), nullptr);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(send, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    const int result = co_await runPartnerDialog(context, std::move(dialog));
    co_return result == QDialog::Accepted;
}

QCoro::Task<std::optional<std::string>> askWithdrawalRejectionReason(QPointer<QWidget> context) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("withdrawal-reject-reason"));
    reason->setTabChangesFocus(true);
    // Room for three lines and 16 pixels around them: with a line spacing of 17 that is 67.
    reason->setMaximumHeight(3 * reason->fontMetrics().lineSpacing() + 16);
    // Cuts the text to its first 500 units, so a paste of 620 loses the last 120. setPlainText()
    // emits textChanged again, but that second call finds exactly 500 and returns, which ends the
    // recursion. It also puts the cursor at the start, hence the move to the end.
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason, [reason] {
        const QString text = reason->toPlainText();
        if (text.size() <= kRejectionReasonLimit) return;
        reason->setPlainText(text.left(kRejectionReasonLimit));
        reason->moveCursor(QTextCursor::End);
    });
    layout->addWidget(reason);
    QLabel* error = cashTextLabel(QString(), QStringLiteral("withdrawal-reject-error"), colors.danger, 12);
    error->hide();
    layout->addWidget(error);
    QPushButton* cancel = requestsButton("Отмена", QStringLiteral("withdrawal-reject-cancel"), AppButtonLook::text);
    QPushButton* submit =
        requestsButton("Отклонить заявку", QStringLiteral("withdrawal-reject-submit"), AppButtonLook::danger);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Причина отказа"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_MessageBoxWarning),
                                             body,
                                             {cancel, submit},
                                             colors.danger},
                          QStringLiteral("withdrawal-reject-dialog"), nullptr);
    // Shared between the submit slot and this coroutine: the slot goes away with the dialog, while
    // the answer is read after the dialog has finished.
    auto answer = std::make_shared<std::optional<std::string>>();
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // A refused reason leaves the dialog open with the error below the field. The answer is stored
    // before accept(), so an accepted dialog has one. Trimming comes before the check, so a reason
    // of spaces alone is checked as an empty text.
    QObject::connect(submit, &QPushButton::clicked, raw, [raw, reason, error, answer] {
        const std::string trimmed = trimText(reason->toPlainText().toStdString());
        if (const std::optional<std::string> refused = withdrawalRejectionReasonError(trimmed)) {
            error->setText(requestsText(*refused));
            error->show();
            return;
        }
        *answer = trimmed;
        raw->accept();
    });
    const int result = co_await runPartnerDialog(context, std::move(dialog));
    if (result != QDialog::Accepted) co_return std::nullopt;
    std::optional<std::string> reasonText = *answer;
    co_return reasonText;
}

QCoro::Task<void> showPartnerWithdrawalRequests(QPointer<QWidget> context,
                                                std::shared_ptr<PartnerWithdrawalRequestsState> card,
                                                PaymentMethodCatalog methods) {
    // The view gets no parent, so its constructor skips its own width rule and the 798 passed
    // below is used. Its first load has already started when the dialog is shown.
    auto view = std::make_unique<PartnerWithdrawalRequestsView>(std::move(card), std::move(methods));
    co_await runPartnerDialog(context, std::move(view), kRequestsContentWidth + 48);
}

}  // namespace nurv
