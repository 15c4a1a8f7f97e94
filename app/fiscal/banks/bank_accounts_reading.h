#pragma once
// Reading the server's answer of a bank account list (or of a connect) into
// a BankAccountsState, leniently: unknown keys are dropped, missing texts
// take their defaults, amounts that do not read count as 0.

#include "core/base/json.h"
#include "core/records/bank_accounts_state.h"

namespace nurv {

// An object's `amount` (a number or a numeric text) in roubles; 0 otherwise.
BankMoneyAmount readBankMoneyAmount(const Json& value);
// Raises FormatError for an element that is not an object.
BankAccountSummary readBankAccountSummary(const Json& value);
// Raises FormatError when the answer is not an object.
BankAccountsState readBankAccountsState(const Json& answer);

}  // namespace nurv
