#pragma once
// "Незавершённые договоры": the employee's unfinished contract requests,
// signed ones first; a tap continues a request (a release-pending one is
// cancelled again), the row's cancel button cancels it after the dialog has
// closed. And the confirmation before a cancel.

#include "rentals/screens/contracts/pending_rental_contracts.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// The dialog with its rows (the caller keeps the rows' order: newest first).
std::unique_ptr<QDialog> buildContractRequestsDialog(const std::vector<ContractRequestRow>& requests,
                                                     std::optional<ContractRequestChoice>* choice, QWidget* parent);
QCoro::Task<std::optional<ContractRequestChoice>> showContractRequestsDialog(QPointer<QWidget> context,
                                                                             std::vector<ContractRequestRow> requests);

std::unique_ptr<QDialog> buildContractRequestCancelDialog(const ContractRequestRow& request, bool* confirmed,
                                                          QWidget* parent);
// True only for "Отменить оформление".
QCoro::Task<bool> confirmContractRequestCancel(QPointer<QWidget> context, ContractRequestRow request);

// The two dialogs over the context's window.
ContractRequestDialogs contractRequestDialogsOver(QPointer<QWidget> context);

}  // namespace nurv
