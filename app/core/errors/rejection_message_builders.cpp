/*
 * Turns the payload of a refused operation into a Russian message that names the amounts, people,
 * bikes or parts involved. Each public builder makes its own RejectionPayloadSearch, asks it for
 * the payload, reads values through the small readers above the builders, and joins them into
 * text. The payload may be absent, so the readers taking a pointer accept null and answer with
 * nothing, and a missing value then selects a shorter wording. No state is shared between calls.
 */
#include "core/errors/rejection_message_builders.h"

#include "core/base/text.h"
#include "core/errors/rejection_payload.h"
#include "core/json/amount_value.h"
#include "core/json/lenient_values.h"
#include "core/text/inventory_number.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/stock_quantity.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace nurv {

namespace {

using Keys = std::initializer_list<std::string_view>;

// The first member of the keys that is present (not null), or nullptr.
const Json* firstPresent(const Json& payload, Keys keys) {
    // The order of the keys is their priority. A member holding null counts as absent, so the
    // search goes on to the next key.
    for (const std::string_view key : keys) {
        const Json* value = findMember(payload, key);
        if (value && !value->is_null()) return value;
    }
    return nullptr;
}

// A member read as money, exactly as the server states it: as
// parseExactMoney (core/records, which this folder comes before) reads it.
std::optional<Money> moneyOf(const Json& value) {
    // Either step may give nothing: the value may not read as a number, or the number may have no
    // exact money form. Callers then treat the amount as missing instead of showing an approximate
    // one.
    const std::optional<double> stated = parseStatedNumber(value);
    return stated ? exactMoneyOf(*stated) : std::nullopt;
}

// The first present member read as money; an unreadable one is not
// replaced by a later key.
std::optional<Money> firstPresentMoney(const Json* payload, Keys keys) {
    if (!payload) return std::nullopt;
    // The key is chosen by presence alone, before the value is read. With payouts_amount
    // unreadable and paid_amount 500, the result is nothing, not 500.
    const Json* value = firstPresent(*payload, keys);
    return value ? moneyOf(*value) : std::nullopt;
}

// The first present member read as a number (a count of parts).
std::optional<double> firstPresentNumber(const Json* payload, Keys keys) {
    if (!payload) return std::nullopt;
    const Json* value = firstPresent(*payload, keys);
    // The count stays a double, not Money, because a stock quantity may have a fractional part.
    return value ? parseStatedNumber(*value) : std::nullopt;
}

// The first member that reads as money.
std::optional<Money> firstReadableMoney(const Json* payload, Keys keys) {
    if (!payload) return std::nullopt;
    // Unlike firstPresentMoney, this goes past a value that does not read as money: an unreadable
    // current_amount followed by cash_balance 300 gives 300.
    for (const std::string_view key : keys) {
        if (const Json* value = findMember(*payload, key)) {
            if (std::optional<Money> money = moneyOf(*value)) return money;
        }
    }
    return std::nullopt;
}

// The first present member as trimmed text; empty when none is present.
std::string firstPresentText(const Json* payload, Keys keys) {
    if (!payload) return {};
    const Json* value = firstPresent(*payload, keys);
    // The JSON text form lets a member that is not a string, such as a numeric period, be shown
    // too. A blank first member gives empty text and is not replaced by a later key.
    return value ? trimText(jsonTextForm(*value)) : std::string();
}

std::string roubles(Money money) { return formatRublesExact(money); }

// A whole inventory number of at least 1: a number truncated, a text read as
// a whole number; nothing otherwise.
std::optional<std::int64_t> inventoryNumberOf(const Json* value) {
    if (!value || value->is_null() || value->is_boolean()) return std::nullopt;
    std::optional<std::int64_t> number;
    // This branch also takes unsigned values. One above the signed 64-bit range converts to a
    // negative number, which the final check drops.
    if (value->is_number_integer()) {
        number = value->get<std::int64_t>();
    } else if (value->is_number()) {
        const double real = value->get<double>();
        // The limit lies below 2^63 (about 9.22e18), so the cast cannot overflow; NaN and infinity
        // are refused as well. 12.9 becomes 12, while 0.5 becomes 0 and is dropped by the final
        // check.
        constexpr double kLimit = 9.0e18;
        if (std::isfinite(real) && std::fabs(real) < kLimit) number = static_cast<std::int64_t>(std::trunc(real));
    } else if (value->is_string()) {
        // A fallback value that marks failed reading. A text that really states this number is
        // lost with it, which changes nothing, since numbers below 1 are refused anyway.
        constexpr std::int64_t kUnreadable = std::numeric_limits<std::int64_t>::min();
        const std::int64_t parsed = toIntLenient(Json(trimText(value->get<std::string>())), kUnreadable);
        if (parsed != kUnreadable) number = parsed;
    }
    if (number && *number < 1) return std::nullopt;
    return number;
}

}  // namespace

std::string describeDepositCashShortage(const Json& error, const std::optional<std::string>& detail) {
    static constexpr std::string_view kLead =
        "Закрытие не выполнено. Причина не в статусе смены: для возврата наличного залога недостаточно денег в кассе.";
    static constexpr std::string_view kAdvice =
        "Проверьте фактическую кассу и способ возврата, затем повторите закрытие.";
    // The search object is kept in a local variable for as long as the payload pointer is read.
    RejectionPayloadSearch search;
    const Json* payload = search.findInDetailThenError(error, detail);
    const std::optional<Money> current = firstPresentMoney(payload, {"current_amount"});
    const std::optional<Money> pending = firstPresentMoney(payload, {"pending_cash_income"});
    const std::optional<Money> available = firstPresentMoney(payload, {"available_amount"});
    const std::optional<Money> required = firstPresentMoney(payload, {"required_amount"});
    // All four amounts or none: the long sentence names each of them and computes the shortage
    // from two, so one missing amount selects the general text.
    if (!current || !pending || !available || !required) return std::string(kLead) + " " + std::string(kAdvice);
    // The shortage is counted from the amount available for refunds, not from the drawer balance:
    // with 5000 required and 3200 available it is 1800, whatever current_amount says.
    return std::string(kLead) + " Остаток кассы — " + roubles(*current) +
           "; ожидающие подтверждения наличные приходы — " + roubles(*pending) + "; доступно для возврата — " +
           roubles(*available) + "; требуется — " + roubles(*required) + "; не хватает — " +
           roubles(*required - *available) + ". " + std::string(kAdvice);
}

std::string describeCashRefundShortage(const Json& error, const std::optional<std::string>& detail,
                                       std::string_view label) {
    static constexpr std::string_view kAdvice = "Выберите другой способ возврата или проверьте фактическую кассу.";
    RejectionPayloadSearch search;
    const Json* payload = search.findInDetailThenError(error, detail);
    // The drawer amount may come under several names, tried in this order until one reads as
    // money.
    const std::optional<Money> cash =
        firstReadableMoney(payload, {"current_amount", "cash_balance", "available_amount", "available_cash"});
    const std::optional<Money> required =
        firstReadableMoney(payload, {"refund_amount", "required_amount", "adjustment_amount"});
    // This tests whether the amounts were read, not their size: an empty drawer stated as 0 still
    // gets the detailed message.
    if (!cash || !required) {
        return std::string(label) +
               " не выполнена: для автоматического возврата наличными недостаточно денег в кассе точки. " +
               std::string(kAdvice);
    }
    // The shortage is floored at zero, so a drawer stated at 700 against a refund of 500 does not
    // show a shortage of -200.
    return std::string(label) + " не выполнена: в кассе " + roubles(*cash) + ", для возврата требуется " +
           roubles(*required) + ", не хватает " + roubles(std::max(*required - *cash, Money())) + ". " +
           std::string(kAdvice);
}

std::string describePayrollOverpaid(const Json& error, const std::optional<std::string>& detail) {
    RejectionPayloadSearch search;
    const Json* payload = search.findInDetailThenError(error, detail);
    const std::string employee = firstPresentText(payload, {"employee_name", "payroll_employee_name"});
    const std::string period = firstPresentText(payload, {"payroll_period", "period"});
    const std::optional<Money> paid =
        firstPresentMoney(payload, {"payouts_amount", "paid_amount", "salary_paid_amount"});
    const std::optional<Money> revised =
        firstPresentMoney(payload, {"revised_available", "payroll_after", "available_payroll_amount"});
    const std::optional<Money> overpaid = firstPresentMoney(payload, {"overpaid_amount"});

    // Here each value stands alone, so whatever was read is shown. With only a paid and an
    // overpaid amount, the list has those two parts, in the order below.
    std::vector<std::string> parts;
    if (!employee.empty()) parts.push_back("сотрудник — " + employee);
    if (!period.empty()) parts.push_back("период — " + period);
    if (paid) parts.push_back("уже выплачено — " + roubles(*paid));
    if (revised) parts.push_back("доступно после пересчёта — " + roubles(*revised));
    if (overpaid) parts.push_back("превышение — " + roubles(*overpaid));

    std::string message = "Ремонт не изменён: корректировка уменьшает уже выплаченную зарплату. ";
    // Without parts this sentence is left out whole, so no stray full stop appears between the two
    // fixed sentences.
    if (!parts.empty()) message += joinTexts(parts, "; ") + ". ";
    return message +
           "Сервер не создал скрытый аванс или штраф; откройте расчёт зарплаты и согласуйте отдельное исправление.";
}

std::string describeBikeConflict(const Json& error, const std::optional<std::string>& detail) {
    // The search runs in its bike mode, and its result is read as the bike itself, with the name
    // and number directly on it.
    RejectionPayloadSearch search(RejectionPayloadSearch::Kind::bike);
    const Json* bike = search.findInDetailThenError(error, detail);
    std::string name;
    std::optional<std::int64_t> number;
    // firstPresent takes a reference, so the null check has to come before it.
    if (bike) {
        // Splitting and rejoining turns runs of spaces and line breaks inside the name into single
        // spaces, so the name fits one sentence.
        name = joinTexts(splitAtWhiteSpace(firstPresentText(bike, {"name", "title"})), " ");
        number = inventoryNumberOf(firstPresent(*bike, {"inventory_number", "inventoryNumber"}));
    }
    std::string subject;
    // The subject uses the most exact description available: name and number, then name alone,
    // then number alone, then a general phrase. A number refused by inventoryNumberOf, such as 0,
    // counts as missing.
    if (!name.empty() && number) {
        subject = "велосипед «" + name + "» (инв. № " + formatInventoryNumber(*number) + ")";
    } else if (!name.empty()) {
        subject = "велосипед «" + name + "»";
    } else if (number) {
        subject = "велосипед с инв. № " + formatInventoryNumber(*number);
    } else {
        subject = "выбранный велосипед";
    }
    return "Прокат не изменён: " + subject + " уже занят другим действующим прокатом.";
}

std::string describeClientBalanceShortage(const Json& error, const std::optional<std::string>& detail) {
    RejectionPayloadSearch search;
    const Json* payload = search.findInDetailThenError(error, detail);
    const std::optional<Money> balance =
        firstPresentMoney(payload, {"available_balance", "client_balance_before", "current_balance"});
    const std::optional<Money> need =
        firstPresentMoney(payload, {"required_amount", "adjustment_amount", "surcharge_amount"});
    std::vector<std::string> parts;
    if (balance) parts.push_back("доступно " + roubles(*balance));
    if (need) parts.push_back("нужно " + roubles(*need));
    std::string message = "Ремонт не изменён: на балансе клиента недостаточно средств для доплаты";
    // The full stop belongs to each branch because it must follow the closing bracket when amounts
    // are shown. One known amount is enough for the brackets.
    message += parts.empty() ? "." : " (" + joinTexts(parts, ", ") + ").";
    return message + " Выберите другой способ доплаты или уменьшите оплаченную сумму.";
}

std::string describePartStockShortage(const Json& error, const std::optional<std::string>& detail) {
    RejectionPayloadSearch search;
    const Json* payload = search.findInDetailThenError(error, detail);
    // In this payload the members ending in _amount are read as part counts, not as money; they
    // serve only when the _quantity member is absent or null.
    const std::optional<double> available = firstPresentNumber(payload, {"available_quantity", "available_amount"});
    const std::optional<double> required = firstPresentNumber(payload, {"required_quantity", "required_amount"});
    // Getting past this check also proves that the payload is not null, since a null one yields
    // neither count. The dereference below relies on that.
    if (!available || !required) {
        return "Ремонт не изменён: для новой суммы и состава недостаточно остатка одной из запчастей. Остатки и касса "
               "не изменены.";
    }
    // A missing name does not drop the counts: a general word takes its place in the quotes.
    const Json* named = firstPresent(*payload, {"part_name", "name"});
    const std::string name = named ? trimText(jsonTextForm(*named)) : std::string("запчасть");
    return "Ремонт не изменён: для запчасти «" + name + "» доступно " + formatQuantityHundredths(*available) +
           ", требуется " + formatQuantityHundredths(*required) + ". Остатки и касса не изменены.";
}

}  // namespace nurv
