#include "partners/screens/partner_withdrawal_alert_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/screens/partner_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

std::unique_ptr<QDialog> buildWithdrawalAlertDialog(const std::vector<WithdrawalAlertItem>& items, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    for (std::size_t i = 0; i < items.size(); ++i) {
        layout->addWidget(cashTextLabel(QString::fromStdString(withdrawalAlertItemText(items[i])),
                                        QStringLiteral("partner-withdrawal-alert-line-%1").arg(i), colors.text, 14));
    }
    QPushButton* later =
        makeAppButton(QStringLiteral("Позже"), QStringLiteral("partner-withdrawal-alert-later"), AppButtonLook::text);
    QPushButton* open = makeAppButton(QStringLiteral("Открыть заявки"), QStringLiteral("partner-withdrawal-alert-open"),
                                      AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QString::fromStdString(withdrawalAlertTitle(items.size())),
                                             QString(),
                                             cashBanknoteIcon(colors.primary, 24),
                                             body,
                                             {later, open},
                                             colors.warning},
                          QStringLiteral("partner-withdrawal-alert"), parent);
    QObject::connect(later, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> showWithdrawalAlertDialog(QPointer<QWidget> context, std::vector<WithdrawalAlertItem> items) {
    std::unique_ptr<QDialog> dialog = buildWithdrawalAlertDialog(items);
    const int result = co_await runPartnerDialog(context, std::move(dialog));
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
