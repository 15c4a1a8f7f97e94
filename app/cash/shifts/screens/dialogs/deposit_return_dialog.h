#pragma once
// "Закрыть прокат и вернуть залог": the point's fully paid rentals with a
// cash deposit held, each with its deposit and the button that closes it
// and hands the deposit back in cash; without one, the notice that no
// rental can be closed safely now. It starts on its offered rows with the
// first one's button focused (Enter returns that deposit). The dialog
// itself stores nothing.

#include "cash/shifts/deposits/deposit_payout_selection.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct DepositReturnDialogParts {
    std::unique_ptr<QDialog> dialog;
    // The rental whose return was chosen.
    std::shared_ptr<std::optional<std::string>> chosen;
    // The rows offered and the copy of the shared values, listened to
    // while the dialog lives.
    std::shared_ptr<DepositPayoutSelection> selection;
};

DepositReturnDialogParts buildDepositReturnDialog(const DepositPayoutDialogInput& input, QWidget* parent = nullptr);
// The chosen rental's id; none when the dialog was closed.
QCoro::Task<std::optional<std::string>> showDepositReturnDialog(QPointer<QWidget> context,
                                                                DepositPayoutDialogInput input);

}  // namespace nurv
