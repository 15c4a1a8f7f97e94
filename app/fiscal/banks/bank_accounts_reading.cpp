#include "fiscal/banks/bank_accounts_reading.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <charconv>
#include <string>

namespace nurv {

namespace {

// A value's text form: texts as they are, numbers as their decimal text.
std::string bankValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    return value.dump();
}

std::string bankTextField(const Json& object, const char* key, const std::string& fallback) {
    if (!object.contains(key) || object[key].is_null()) return fallback;
    return bankValueText(object[key]);
}

// A number in the text, whole as it stands (from_chars), to the kopeck; 0
// for a text that is not one and past the bound of money.
Money readBankAmountText(const std::string& text) {
    const std::string trimmed = trimText(text);
    double number = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, error] = std::from_chars(trimmed.data(), end, number);
    if (trimmed.empty() || error != std::errc() || ptr != end) return Money();
    return exactMoneyOf(number).value_or(Money());
}

}  // namespace

BankMoneyAmount readBankMoneyAmount(const Json& value) {
    if (!value.is_object() || !value.contains("amount")) return {};
    const Json& amount = value["amount"];
    // Past the bound of money no amount is read.
    if (amount.is_number()) return {exactMoneyOf(amount.get<double>()).value_or(Money())};
    if (amount.is_string()) return {readBankAmountText(amount.get<std::string>())};
    return {};
}

BankAccountSummary readBankAccountSummary(const Json& value) {
    if (!value.is_object()) throw FormatError("Bank account is not an object");
    BankAccountSummary account;
    account.displayNumber = bankTextField(value, "display_number", kBankAccountDefaultNumber);
    account.name = bankTextField(value, "name", kBankAccountDefaultName);
    if (value.contains("closing_balance")) account.closingBalance = readBankMoneyAmount(value["closing_balance"]);
    if (value.contains("credit_turnover")) account.creditTurnover = readBankMoneyAmount(value["credit_turnover"]);
    if (value.contains("debit_turnover")) account.debitTurnover = readBankMoneyAmount(value["debit_turnover"]);
    return account;
}

BankAccountsState readBankAccountsState(const Json& answer) {
    if (!answer.is_object()) throw FormatError("Bank accounts answer is not an object");
    BankAccountsState state;
    state.connected =
        answer.contains("connected") && answer["connected"].is_boolean() && answer["connected"].get<bool>();
    state.stale = answer.contains("stale") && answer["stale"].is_boolean() && answer["stale"].get<bool>();
    if (answer.contains("accounts") && answer["accounts"].is_array()) {
        for (const Json& account : answer["accounts"]) state.accounts.push_back(readBankAccountSummary(account));
    }
    if (answer.contains("last_updated_at") && !answer["last_updated_at"].is_null()) {
        if (auto moment = Instant::parseIso8601(trimText(bankValueText(answer["last_updated_at"]))))
            state.lastUpdatedAt = moment->toLocal();
    }
    state.lastError = bankTextField(answer, "last_error", "");
    return state;
}

}  // namespace nurv
