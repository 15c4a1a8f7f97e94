#pragma once
// "К оплате добавлен долг клиента" (key "repair-debt-at-issue"): the repair's
// own outstanding amount, the client's older debt, the total and the
// method; "Отмена" or "Выдать и погасить долг".

#include "cache/records/client_record.h"
#include "cache/records/repair_record.h"
#include "core/text/money.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>

namespace nurv {

// The repair's own outstanding amount, never below 0.
Money repairOutstandingAmount(const RepairRecord& repair);

// True only for "Выдать и погасить долг".
QCoro::Task<bool> showRepairDebtAtIssueDialog(QPointer<QWidget> parent, RepairRecord repair, ClientRecord client,
                                              std::string paymentLabel);

}  // namespace nurv
