#pragma once
// "Закрыть прокат и вернуть залог": the point's fully paid rentals with a
// cash deposit held, each with its deposit and the button that closes it
// and hands the deposit back in cash; without one, the notice that no
// rental can be closed safely now. The dialog itself stores nothing.

#include "cash/shifts/deposits/deposit_return_candidates.h"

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
};

DepositReturnDialogParts buildDepositReturnDialog(const std::vector<DepositReturnCandidate>& candidates,
                                                  QWidget* parent = nullptr);
// The chosen rental's id; none when the dialog was closed.
QCoro::Task<std::optional<std::string>> showDepositReturnDialog(QPointer<QWidget> context,
                                                                std::vector<DepositReturnCandidate> candidates);

}  // namespace nurv
