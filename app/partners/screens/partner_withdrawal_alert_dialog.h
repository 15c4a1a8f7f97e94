#pragma once
// The alert of new partner payout (withdrawal) requests: its title, one line
// per request and the buttons "Позже" and "Открыть заявки".

#include "partners/model/partner_withdrawal_alerts.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

namespace nurv {

// Keys: "partner-withdrawal-alert", "partner-withdrawal-alert-line-<n>" (from
// 0), "partner-withdrawal-alert-later" (rejects) and
// "partner-withdrawal-alert-open" (accepts).
std::unique_ptr<QDialog> buildWithdrawalAlertDialog(const std::vector<WithdrawalAlertItem>& items,
                                                    QWidget* parent = nullptr);
// True for "Открыть заявки", false for "Позже" or a closed window.
QCoro::Task<bool> showWithdrawalAlertDialog(QPointer<QWidget> context, std::vector<WithdrawalAlertItem> items);

}  // namespace nurv
