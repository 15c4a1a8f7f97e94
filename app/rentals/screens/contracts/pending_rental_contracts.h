#pragma once
// The signed-in employee's unfinished contract requests: stale unsigned
// requests are cancelled first, then the rest are listed; a chosen request
// is continued into signing and recording, or cancelled on the server after
// a confirmation.

#include "rentals/screens/contracts/contract_request_rows.h"
#include "rentals/screens/submission/new_rental_shell.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the employee chose in the requests dialog.
struct ContractRequestChoice {
    std::string intentId;
    bool cancel = false;  // the row's cancel button (or a release-pending row)
};

struct ContractRequestDialogs {
    std::function<QCoro::Task<std::optional<ContractRequestChoice>>(std::vector<ContractRequestRow>)> showRequests;
    std::function<QCoro::Task<bool>(ContractRequestRow)> confirmCancel;
};

inline constexpr auto kStaleContractCancelLimit = std::chrono::seconds(8);

// Cancels the stale intents of the list in order, each within 8 s; the first
// failure is logged and ends the clean-up.
QCoro::Task<void> cancelStaleRentalContractIntents(NewRentalShell* shell, std::vector<RentalContractIntent> intents);

QCoro::Task<void> reviewPendingRentalContracts(NewRentalShell* shell, ContractRequestDialogs dialogs);

}  // namespace nurv
