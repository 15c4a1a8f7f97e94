#pragma once
// The dialogs of the corrections that belong to other operations' cash
// rows: a payroll advance's amount and method, a salary payout's cash/card
// split, and the refund method and reason of a shop sale's cancellation.

#include "cache/records/expense_record.h"
#include "cash/shifts/corrections/payroll_advance_correction.h"
#include "cash/shifts/corrections/salary_payout_correction.h"
#include "cash/shifts/corrections/shop_sale_correction.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace nurv {

std::unique_ptr<QDialog> buildPayrollAdvanceCorrectionDialog(
    const CashOperationRecord& row, const PayrollAdvanceCorrectionSource& source,
    std::shared_ptr<std::optional<PayrollAdvanceCorrectionChoice>> answer, QWidget* parent = nullptr);
QCoro::Task<std::optional<PayrollAdvanceCorrectionChoice>> showPayrollAdvanceCorrectionDialog(
    QPointer<QWidget> context, CashOperationRecord row, PayrollAdvanceCorrectionSource source);

std::unique_ptr<QDialog> buildSalaryPayoutMethodDialog(const CashOperationRecord& row,
                                                       const SalaryPayoutCorrectionSource& source,
                                                       std::shared_ptr<std::optional<SalaryPayoutMethodChoice>> answer,
                                                       QWidget* parent = nullptr);
QCoro::Task<std::optional<SalaryPayoutMethodChoice>> showSalaryPayoutMethodDialog(QPointer<QWidget> context,
                                                                                  CashOperationRecord row,
                                                                                  SalaryPayoutCorrectionSource source);

// «Отмена продажи» from the cash journal: the sale's total, the refund
// method (starting at the caller's one) and the reason. «Отменить продажу»
// with a trimmed reason of 3 characters or more puts (method, reason) into
// the answer and accepts; «Назад» rejects.
class ShopSaleCancelDialog : public BrandedDialog {
public:
    ShopSaleCancelDialog(Money total, const std::string& initialMethod,
                         std::shared_ptr<std::optional<ShopSaleCancellationChoice>> answer, QWidget* parent = nullptr);
};

QCoro::Task<std::optional<ShopSaleCancellationChoice>> promptShopSaleCancellation(QPointer<QWidget> context,
                                                                                  ShopSaleJournalEntry sale);

}  // namespace nurv
