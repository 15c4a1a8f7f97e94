#pragma once
// "Заявки на выплату · <partner>": one partner's payout (withdrawal)
// requests. In the partner's own view a request form with the reasons that
// block it, the resend of a saved request and the closing of a refused
// attempt; in the operator's view the payout or refusal of every pending
// request.

#include "core/words/payment_method_catalog.h"
#include "partners/states/partner_withdrawals_card.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

// The dialog's state: the requests card with its actions.
using PartnerWithdrawalRequestsState = PartnerWithdrawalsCard;

struct PartnerWithdrawalRequestsWidgets {
    QWidget* body = nullptr;
    QProgressBar* progress = nullptr;
    QWidget* ownPanel = nullptr;
    QLabel* blocked = nullptr;
    QLineEdit* amount = nullptr;
    QPushButton* request = nullptr;
    QPushButton* closeRejected = nullptr;
    QLabel* message = nullptr;
    QVBoxLayout* list = nullptr;
    QScrollArea* listScroll = nullptr;
    QPushButton* more = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* close = nullptr;
};

// Keys: "partner-withdrawal-requests", "withdrawals-progress",
// "withdrawals-info", "partner-withdrawal-blocked", "withdrawals-amount",
// "withdrawals-request", "withdrawals-close-rejected", "withdrawals-message",
// "withdrawals-empty", per request "withdrawal-request-<n>" with
// "withdrawal-requisites-<n>", "withdrawal-pay-<n>" and
// "withdrawal-reject-<n>"; "withdrawals-more", "withdrawals-refresh",
// "withdrawals-close". The first page loads when it opens.
class PartnerWithdrawalRequestsView final : public BrandedDialog {
    Q_OBJECT
public:
    PartnerWithdrawalRequestsView(std::shared_ptr<PartnerWithdrawalRequestsState> card, PaymentMethodCatalog methods,
                                  QWidget* parent = nullptr);
    ~PartnerWithdrawalRequestsView() override;

    const std::shared_ptr<PartnerWithdrawalRequestsState>& card() const { return card_; }
    // Applies the card's state to the view.
    void refresh();

    void reject() override;

private:
    PartnerWithdrawalRequestsView(std::shared_ptr<PartnerWithdrawalRequestsState> card, PaymentMethodCatalog methods,
                                  PartnerWithdrawalRequestsWidgets widgets, QWidget* parent);
    void rebuildList();
    void fitListHeight();

    std::shared_ptr<PartnerWithdrawalRequestsState> card_;
    PaymentMethodCatalog methods_;
    PartnerWithdrawalRequestsWidgets w_;
};

// "Запросить выплату" (partner view): the typed amount or the saved
// request, after the confirmation "Запросить выплату?".
QCoro::Task<void> submitWithdrawalRequestForm(QPointer<PartnerWithdrawalRequestsView> view);

// The dialog "Причина отказа": the trimmed reason, none when cancelled.
QCoro::Task<std::optional<std::string>> askWithdrawalRejectionReason(QPointer<QWidget> context);
// The dialog "Запросить выплату?" with the question; true on "Отправить
// заявку".
QCoro::Task<bool> confirmWithdrawalRequest(QPointer<QWidget> context, std::string question);

// Shows the requests of the card's partner over `context` until closed.
QCoro::Task<void> showPartnerWithdrawalRequests(QPointer<QWidget> context,
                                                std::shared_ptr<PartnerWithdrawalRequestsState> card,
                                                PaymentMethodCatalog methods);

}  // namespace nurv
