/*
 * Drives one terminal payment or refund from the start request to a single closing result.
 * cardPaymentRoute sends the start; the answers of starts, polls and cancels go through
 * stepTerminalPayment, which updates the state, arms the next poll or closes the session. Each
 * coroutine holds the session by shared_ptr and checks finished after its await, since the dialog
 * can be closed in between. The set of outside keys is shared by the sessions of the process, so a
 * later dialog for the same point and serial skips the register's terminal.
 */
#include "fiscal/card/terminal_payment.h"

#include <utility>

namespace nurv {

std::string kassaCardOutcomeName(KassaCardOutcome outcome) {
    switch (outcome) {
        case KassaCardOutcome::paid:
            return "paid";
        case KassaCardOutcome::manual:
            return "manual";
        case KassaCardOutcome::abandoned:
            return "abandoned";
    }
    return "abandoned";
}

// Point "p1" with serial "S7" gives "p1|S7"; a refund and a payment on the same device share the
// key.
std::string TerminalPaymentDialog::key() const {
    const std::string point = refund ? refund->pointId : payment ? payment->pointId : std::string();
    return point + "|" + deviceSerial;
}

std::string TerminalPaymentDialog::initialOperationId() const {
    return refund ? refund->operationId : payment ? payment->operationId : std::string();
}

std::int64_t TerminalPaymentDialog::amountKopecks() const {
    return refund ? refund->amountKopecks : payment ? payment->amountKopecks : 0;
}

std::set<std::string>& outsideTerminalKeys() {
    static std::set<std::string> keys;
    return keys;
}

void clearExternalCardOperations() { outsideTerminalKeys().clear(); }

// The receipt states count as paid even when the receipt failed: the money is taken, so offering
// another charge would take it twice.
bool isKassaPaidState(const std::string& state) {
    return state == "paid" || state == "printing" || state == "done" || state == "receipt_failed" ||
           state == "receipt_dismissed";
}

// The session must be owned by a shared_ptr before it is started, because cardPaymentRoute calls
// shared_from_this.
TerminalPaymentSession::TerminalPaymentSession(TerminalPaymentDialog config, Clock& clock)
    : config_(std::move(config)), clock_(clock) {
    state_.operationId = config_.initialOperationId();
}

TerminalPaymentSession::~TerminalPaymentSession() = default;

void TerminalPaymentSession::changed() {
    if (onChanged) onChanged();
}

void TerminalPaymentSession::initTerminalPaymentDialog() {
    // No request is sent for a known outside key; the start waits until the cashier confirms the
    // bank terminal's result with confirmOutsideTerminal.
    if (outsideTerminalKeys().count(config_.key()) != 0) {
        state_.externalMode = true;
        state_.starting = false;
        changed();
        return;
    }
    cardPaymentRoute(false);
}

QCoro::Task<KassaOperation> TerminalPaymentSession::startCall(std::string operationId, bool cardExternal) {
    if (config_.refund) {
        co_return co_await requestKassaOperation(
            config_.client->createKassaRefund(kassaRefundJson(config_.refund->forAttempt(operationId, cardExternal))));
    }
    co_return co_await requestKassaOperation(
        config_.client->createKassaOperation(kassaPaymentJson(config_.payment->forAttempt(operationId, cardExternal))));
}

// Clears what the last attempt left behind, but not autoResends, so the automatic resend happens
// at most once per session however often the cashier tries again.
void TerminalPaymentSession::cardPaymentRoute(bool cardExternal) {
    if (state_.finished) return;
    state_.starting = true;
    state_.errorText.reset();
    state_.operation.reset();
    state_.cancelling = false;
    state_.engaged = false;
    state_.pendingPolls = 0;
    pollTimer_.cancel();
    changed();
    static_cast<void>(runRoute(shared_from_this(), cardExternal));
}

QCoro::Task<void> TerminalPaymentSession::runRoute(std::shared_ptr<TerminalPaymentSession> self, bool cardExternal) {
    // Kept locally because a retry may change state_.operationId while this request is under way.
    const std::string sentId = self->state_.operationId;
    ++self->startsInFlight_;
    std::optional<KassaOperation> answer;
    std::exception_ptr failure;
    try {
        answer = co_await self->startCall(sentId, cardExternal);
    } catch (...) {
        // Stored and handled below, since co_await is not allowed inside a catch block.
        failure = std::current_exception();
    }
    --self->startsInFlight_;
    if (answer && answer->operationId.empty()) answer->operationId = sentId;
    if (self->state_.finished) {
        // Given up while the start was in flight: what it created is
        // cancelled unless the terminal already failed it.
        if (answer && self->cancelWhatStartCreates_ && answer->state != "payment_failed") {
            co_await cancelAfterAbandon(self->config_.client, answer->operationId);
        }
        co_return;
    }
    if (answer) {
        self->stepTerminalPayment(std::move(*answer));
        co_return;
    }
    const std::string code = kassaRefusalCode(failure);
    // The register refused because this device's cards go through an outside terminal. Nothing is
    // charged yet: the key is remembered and the view asks the cashier to take the card there. The
    // confirmation then starts again with the same operation id and cardExternal set.
    if (code == "kassa_card_external" && !cardExternal) {
        outsideTerminalKeys().insert(self->config_.key());
        self->state_.starting = false;
        self->state_.externalMode = true;
        self->changed();
        co_return;
    }
    // The opposite refusal: the key is forgotten and external mode ends, so the next try goes to
    // the register's terminal.
    if (code == "kassa_card_terminal") {
        outsideTerminalKeys().erase(self->config_.key());
        self->state_.externalMode = false;
    }
    self->state_.starting = false;
    self->state_.resending = false;
    self->state_.errorText = kassaFailureText(failure);
    self->changed();
}

QCoro::Task<void> TerminalPaymentSession::cancelAfterAbandon(KassaApiClient* client, std::string operationId) {
    try {
        co_await requestTerminalCancel(client, std::move(operationId));
    } catch (...) {
        // The dialog is gone; nothing is left to tell.
    }
}

// The order matters: the busy-terminal case is handled before the state is published, so the view
// does not flash a failure, and changed() runs before closing, so the last answer is seen once.
void TerminalPaymentSession::stepTerminalPayment(KassaOperation answer) {
    if (state_.finished) return;
    if (answer.operationId.empty()) answer.operationId = state_.operationId;
    const std::string card = answer.cardStatus.value_or("");
    // Stays set for the rest of the attempt. Once the terminal has taken the command, a later
    // "Timeout" is a real end and not a busy terminal, so it is not resent.
    if (card == "Processing" || card == "Finishing" || card == "Completed") state_.engaged = true;
    // Counts consecutive answers in which the command still waits; one different answer starts the
    // count again. terminalNotTaken turns it into time.
    if (answer.state == "awaiting_payment" && card == "Pending") {
        ++state_.pendingPolls;
    } else {
        state_.pendingPolls = 0;
    }
    if (answer.state == "payment_failed" && card == "Timeout" && !state_.engaged && !state_.cancelling &&
        state_.autoResends == 0) {
        // The terminal was busy and never took the command: one resend.
        state_.autoResends = 1;
        state_.resending = true;
        retryTerminalPayment();
        return;
    }
    state_.starting = false;
    state_.resending = false;
    state_.operation = answer;
    state_.connectionLost = false;
    changed();
    if (isKassaPaidState(answer.state)) {
        closeTerminalDialog({KassaCardOutcome::paid, answer});
        return;
    }
    // A failed payment closes the dialog only after a cancel was asked for; otherwise it stays
    // open so the cashier can read the reason and try again.
    if (state_.cancelling && answer.state == "payment_failed") {
        closeTerminalDialog({KassaCardOutcome::abandoned, answer});
        return;
    }
    if (answer.state == "awaiting_payment") armPoll();
}

void TerminalPaymentSession::armPoll() {
    pollTimer_.cancel();
    // Weak, so that a waiting timer does not keep a closed dialog's session alive.
    std::weak_ptr<TerminalPaymentSession> weak = weak_from_this();
    pollTimer_ = ScheduledCall(clock_, config_.pollInterval, [weak] {
        if (const std::shared_ptr<TerminalPaymentSession> self = weak.lock()) self->pollTerminalOperation();
    });
}

void TerminalPaymentSession::pollTerminalOperation() {
    if (!state_.operation || state_.finished) return;
    static_cast<void>(runPoll(shared_from_this()));
}

QCoro::Task<void> TerminalPaymentSession::runPoll(std::shared_ptr<TerminalPaymentSession> self) {
    std::optional<KassaOperation> answer;
    try {
        answer = co_await pollKassaOperation(self->config_.client, self->state_.operation->operationId);
    } catch (...) {
    }
    if (self->state_.finished) co_return;
    if (answer) {
        self->stepTerminalPayment(std::move(*answer));
        co_return;
    }
    // A lost poll says nothing about the money, so the operation is kept and asked about again
    // after the same interval.
    self->state_.connectionLost = true;
    self->changed();
    self->armPoll();
}

void TerminalPaymentSession::retryTerminalPayment() {
    if (state_.finished) return;
    // After a failed request the old id is sent again, since the server may have recorded it
    // before the connection broke. After an answered failure, that operation is over and a new id
    // is drawn.
    if (!state_.errorText && config_.newOperationId) state_.operationId = config_.newOperationId();
    cardPaymentRoute(state_.externalMode);
}

void TerminalPaymentSession::cancelTerminalOperation() {
    if (state_.finished || !state_.operation || state_.cancelling) return;
    state_.cancelling = true;
    changed();
    static_cast<void>(runCancel(shared_from_this()));
}

QCoro::Task<void> TerminalPaymentSession::runCancel(std::shared_ptr<TerminalPaymentSession> self) {
    std::optional<KassaOperation> answer;
    try {
        answer = co_await requestTerminalCancel(self->config_.client, self->state_.operation->operationId);
    } catch (...) {
    }
    if (self->state_.finished) co_return;
    if (answer) {
        self->stepTerminalPayment(std::move(*answer));
        co_return;
    }
    // cancelling stays set: the request may have arrived, and the poll that is already armed
    // brings the outcome.
    self->state_.connectionLost = true;
    self->changed();
}

void TerminalPaymentSession::abandon() {
    // A start under way may still create an operation nobody waits for; the flag tells runRoute to
    // cancel it when its answer comes.
    if (startsInFlight_ > 0) cancelWhatStartCreates_ = true;
    closeTerminalDialog({KassaCardOutcome::abandoned, std::nullopt});
}

// The first result wins; later calls do nothing, so onClosed runs at most once.
void TerminalPaymentSession::closeTerminalDialog(KassaCardResult result) {
    if (state_.finished) return;
    state_.finished = true;
    pollTimer_.cancel();
    // The dialog that owns this session may go away inside the callback.
    const std::shared_ptr<TerminalPaymentSession> keep = weak_from_this().lock();
    // Copied because the callback may destroy or replace onClosed while it runs.
    const std::function<void(const KassaCardResult&)> callback = onClosed;
    if (callback) callback(result);
}

}  // namespace nurv
