#pragma once
// The state of the organisation's business accounts at one bank as the
// server's bank link answers it: whether the bank is connected, the accounts
// with their closing balances and turnovers, when the server last read them,
// whether the figures are old (a cached answer always is) and the server's
// last error with the bank.

#include "core/base/instant.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kBankAccountDefaultNumber = "Счёт";
inline constexpr const char* kBankAccountDefaultName = "Расчётный счёт";

// An amount of money.
struct BankMoneyAmount {
    Money amount;
    bool operator==(const BankMoneyAmount&) const = default;
};

struct BankAccountSummary {
    std::string displayNumber = kBankAccountDefaultNumber;
    std::string name = kBankAccountDefaultName;
    BankMoneyAmount closingBalance;
    BankMoneyAmount creditTurnover;
    BankMoneyAmount debitTurnover;
    bool operator==(const BankAccountSummary&) const = default;
};

struct BankAccountsState {
    bool connected = false;
    std::vector<BankAccountSummary> accounts;
    std::optional<Instant> lastUpdatedAt;  // local time
    bool stale = false;
    std::string lastError;
    bool operator==(const BankAccountsState&) const = default;
};

}  // namespace nurv
