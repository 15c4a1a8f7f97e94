#pragma once
// The terminal payment dialog's state machine: the start request on the
// register, the poll every 500 ms while the terminal waits for the card, one
// automatic resend when the terminal was busy, the switch to a terminal
// outside the register, and the one end with a KassaCardResult. The view
// (the dialog) only reads the state and calls the actions below.

#include "core/base/clock.h"
#include "fiscal/api/kassa_api_client.h"
#include "fiscal/api/kassa_operation_wait.h"
#include "fiscal/api/kassa_requests.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace nurv {

enum class KassaCardOutcome { paid, manual, abandoned };

std::string kassaCardOutcomeName(KassaCardOutcome outcome);

struct KassaCardResult {
    KassaCardOutcome outcome = KassaCardOutcome::abandoned;
    std::optional<KassaOperation> operation;
};

struct TerminalPaymentDialog {
    std::optional<KassaPaymentRequest> payment;
    std::optional<KassaRefundRequest> refund;  // a card refund instead of a payment
    std::string deviceSerial;
    KassaApiClient* client = nullptr;
    // Keeps the client alive as long as the session: a start still in flight
    // when the dialog is given up is cancelled after the dialog has ended.
    std::shared_ptr<KassaApiClient> clientOwner;
    std::function<std::string()> newOperationId;
    std::string title;
    std::string abandonLabel = "Не оформлять";
    Duration pollInterval = std::chrono::milliseconds(500);
    Duration notTakenAfter = std::chrono::seconds(10);

    bool isRefund() const { return refund.has_value(); }
    std::string key() const;
    std::string initialOperationId() const;
    std::int64_t amountKopecks() const;
};

struct TerminalPaymentDialogState {
    std::string operationId;
    std::optional<KassaOperation> operation;
    std::optional<std::string> errorText;
    bool starting = true;
    bool connectionLost = false;
    bool cancelling = false;
    bool engaged = false;
    int autoResends = 0;
    bool resending = false;
    int pendingPolls = 0;
    bool externalMode = false;
    bool finished = false;
};

// The dialog keys (point key + "|" + serial) whose terminal payments the
// server sends to a terminal outside the register; lives as long as the
// process.
std::set<std::string>& outsideTerminalKeys();
// Forgets them all: the next login asks the register afresh.
void clearExternalCardOperations();

// True for the states in which the money is taken: paid and the receipt
// states after it.
bool isKassaPaidState(const std::string& state);

class TerminalPaymentSession : public std::enable_shared_from_this<TerminalPaymentSession> {
public:
    TerminalPaymentSession(TerminalPaymentDialog config, Clock& clock);
    ~TerminalPaymentSession();

    const TerminalPaymentDialog& config() const { return config_; }
    const TerminalPaymentDialogState& state() const { return state_; }

    // Called after every change of the state, and once with the result.
    std::function<void()> onChanged;
    std::function<void(const KassaCardResult&)> onClosed;

    // When the dialog opens: external mode for a known outside key, else the
    // start on the register's terminal.
    void initTerminalPaymentDialog();
    void cardPaymentRoute(bool cardExternal);
    void retryTerminalPayment();
    // The view's buttons.
    void cancelTerminalOperation();
    void confirmOutsideTerminal() { cardPaymentRoute(true); }
    void takeByHand() { closeTerminalDialog({KassaCardOutcome::manual, std::nullopt}); }
    void abandon();
    void closeTerminalDialog(KassaCardResult result);

    // One answer of a start, a poll or a cancel.
    void stepTerminalPayment(KassaOperation answer);

private:
    static QCoro::Task<void> runRoute(std::shared_ptr<TerminalPaymentSession> self, bool cardExternal);
    static QCoro::Task<void> runPoll(std::shared_ptr<TerminalPaymentSession> self);
    static QCoro::Task<void> runCancel(std::shared_ptr<TerminalPaymentSession> self);
    static QCoro::Task<void> cancelAfterAbandon(KassaApiClient* client, std::string operationId);
    QCoro::Task<KassaOperation> startCall(std::string operationId, bool cardExternal);
    void pollTerminalOperation();
    void armPoll();
    void changed();

    TerminalPaymentDialog config_;
    Clock& clock_;
    TerminalPaymentDialogState state_;
    ScheduledCall pollTimer_;
    int startsInFlight_ = 0;
    bool cancelWhatStartCreates_ = false;
};

}  // namespace nurv
