#pragma once
// Every payout made to one partner, page by page, with the total paid and
// the number of payouts counted; "Показать ещё" loads the next page.

#include "partners/states/partner_page_loaders.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace nurv {

// The dialog's state: the payout history of the partner pages.
using PayoutHistoryDialogState = PartnerPayoutHistoryState;

// Keys: "payout_history_dialog", "payout_history_summary",
// "payout_history_progress", "payout_history_empty", per payout
// "payout-history-row-<n>", "payout_history_error", "payout_history_more",
// "payout_history_close". The first page loads when it opens.
class PayoutHistoryDialog final : public BrandedDialog {
    Q_OBJECT
public:
    PayoutHistoryDialog(std::shared_ptr<PayoutHistoryDialogState> state, QWidget* parent = nullptr);
    ~PayoutHistoryDialog() override;
    const std::shared_ptr<PayoutHistoryDialogState>& state() const { return state_; }
    void refresh();
    // "Показать ещё": the next page, then refresh.
    void loadMore();
    int rowsShown() const { return rowsShown_; }

private:
    struct Widgets {
        QWidget* body = nullptr;
        QLabel* summary = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* empty = nullptr;
        QVBoxLayout* rows = nullptr;
        QLabel* error = nullptr;
        QPushButton* more = nullptr;
        QPushButton* close = nullptr;
    };
    PayoutHistoryDialog(std::shared_ptr<PayoutHistoryDialogState> state, Widgets w, QWidget* parent);
    static Widgets makeWidgets();

    std::shared_ptr<PayoutHistoryDialogState> state_;
    Widgets w_;
    int rowsShown_ = 0;
};

// Opens the dialog over `context` and awaits its closing.
QCoro::Task<void> showPayoutHistoryDialog(QPointer<QWidget> context, std::shared_ptr<PayoutHistoryDialogState> state);

}  // namespace nurv
