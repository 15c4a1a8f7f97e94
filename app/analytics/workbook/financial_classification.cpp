/*
 * Turns one cached cash row into a workbook operation by matching normalised words, then links
 * operations that look entered twice. classifyWorkbookOperation builds its word keys first, lets
 * the first fitting test pick the class, and derives the cash flow and the profit effect from one
 * signed amount. Only then does it move the source's strings into the result and collect the
 * review reasons. markDuplicateOperations works on the finished list and must run before
 * operationNeedsReview is asked, since that reads both the reasons and the mark.
 */
#include "analytics/workbook/financial_classification.h"

#include "analytics/workbook/local_day_memo.h"

#include "cache/records/cash_row_tests.h"
#include "cash/shifts/history/cash_history_keyset.h"
#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

struct FinancialClassTexts {
    FinancialClass financialClass;
    std::string key;
    std::string label;
};

// Built once on first use and never changed, so the string references that financialClassKey and
// financialClassLabel hand out stay valid. The array size is fixed: a new class needs an entry and
// a larger count. The unknown class must stay last, because textsOf falls back on the last entry.
const std::array<FinancialClassTexts, 9>& financialClassTexts() {
    static const std::array<FinancialClassTexts, 9> texts = {{
        {FinancialClass::operatingRevenue, "operating_revenue", "Операционная выручка"},
        {FinancialClass::operatingExpense, "operating_expense", "Операционный расход"},
        {FinancialClass::payroll, "payroll", "Зарплата"},
        {FinancialClass::capexInvestment, "capex_investment", "Капитальные вложения"},
        {FinancialClass::internalTransfer, "internal_transfer", "Внутреннее перемещение"},
        {FinancialClass::financing, "financing", "Финансирование"},
        {FinancialClass::ownerContribution, "owner_contribution", "Внесение владельца"},
        {FinancialClass::ownerWithdrawal, "owner_withdrawal", "Изъятие владельца"},
        {FinancialClass::unknownNeedsReview, "unknown_needs_review", "Требует проверки"},
    }};
    return texts;
}

// A value without an entry in the table gets the texts of unknown_needs_review instead of failing.
const FinancialClassTexts& textsOf(FinancialClass financialClass) {
    for (const FinancialClassTexts& texts : financialClassTexts()) {
        if (texts.financialClass == financialClass) return texts;
    }
    return financialClassTexts().back();
}

// A substring test, so a stem such as "преми" also matches "премия". Bytes are compared as they
// are, which is why callers pass normalised text.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

// Bytes of Cyrillic letters are 0x80 and above and count as no word character here. In "за5.03"
// the 5 therefore stands at a word boundary.
bool isAsciiWordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The code point that ends just before byte `pos` of UTF-8 text.
char32_t codePointBefore(std::string_view text, std::size_t pos) {
    // Needs pos > 0. Steps back over continuation bytes (10xxxxxx) to the lead byte. For "а",
    // bytes D0 B0, the lead leaves 0x10 and the next byte adds 0x30: (0x10 << 6) | 0x30 = 0x430.
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80) return lead;
    char32_t cp = 0;
    int extra = 0;
    if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
    } else {
        cp = lead & 0x07;
        extra = 3;
    }
    // The bound by pos keeps a sequence that is cut short from taking in bytes of the character
    // that follows.
    for (int i = 1; i <= extra && start + i < pos; ++i) cp = (cp << 6) | (text[start + i] & 0x3F);
    return cp;
}

// Start of the text, or after a character that is no letter (Cyrillic or
// Latin), no digit and no underscore.
bool beginsWord(std::string_view text, std::size_t pos) {
    if (pos == 0) return true;
    const char32_t before = codePointBefore(text, pos);
    if (before < 0x80) return !isAsciiWordChar(static_cast<unsigned char>(before));
    // 0x0400 to 0x04FF is the Unicode Cyrillic block. Any other character outside ASCII, such as a
    // dash or a guillemet, lets a word begin after it.
    return !(before >= 0x0400 && before <= 0x04FF);
}

// A hit inside a word does not end the search: in "прямая за мая" the first "мая" follows "я" and
// is passed over, the second follows a space and counts. Searching on from pos + 1 may land inside
// a character, which does no harm because each stem starts with a lead byte. Only the start of the
// word is tested, so "март" also covers "марта".
bool hasMonthStemAtWordStart(std::string_view text) {
    for (std::string_view stem : {"январ", "феврал", "март", "апрел", "май", "мая", "июн", "июл", "август", "сентябр",
                                  "октябр", "ноябр", "декабр"}) {
        for (std::size_t pos = text.find(stem); pos != std::string_view::npos; pos = text.find(stem, pos + 1)) {
            if (beginsWord(text, pos)) return true;
        }
    }
    return false;
}

// False when the range runs past the end, so callers may ask about any position without checking
// the length first.
bool digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isAsciiDigit(text[pos + i])) return false;
    }
    return true;
}

bool isDateSeparator(char c) { return c == '.' || c == '/' || c == '-'; }

// \b\d{1,2}[./-]\d{1,2} with the ASCII word boundary of ECMAScript.
bool hasDayMonthDate(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (!isAsciiDigit(text[pos])) continue;
        if (pos > 0 && isAsciiWordChar(static_cast<unsigned char>(text[pos - 1]))) continue;
        // Tries a two-digit day, then a one-digit day. One digit after the separator is enough, as
        // a second one would not change the answer. "5.03" matches with one digit; "105.03" does
        // not, since "10" is followed by a digit and the later digits stand inside a word.
        for (std::size_t first : {std::size_t{2}, std::size_t{1}}) {
            if (!digitsAt(text, pos, first)) continue;
            const std::size_t separator = pos + first;
            if (separator < text.size() && isDateSeparator(text[separator]) && digitsAt(text, separator + 1, 1)) {
                return true;
            }
        }
    }
    return false;
}

// Counts from local midnight to local midnight, so the hour of entry does not matter: an operation
// of 1 March entered late on 4 March gives 3 over ordinary 24-hour days. The divisor is one day in
// microseconds. An entry made before its operation date gives 0, as does a missing created moment.
std::int64_t backdatedDays(const QDate& operationDate, const std::optional<Instant>& createdAt, LocalDayMemo& days) {
    if (!createdAt) return 0;
    const Instant from = days.midnightOf(operationDate);
    const Instant to = days.midnightOf(days.localDateOf(*createdAt));
    const std::int64_t count = (to - from).count() / 86'400'000'000LL;
    return std::clamp<std::int64_t>(count, 0, 1'000'000);
}

// Four digits are a minimum, not a limit: 7 gives DUP-0007 and 12345 gives DUP-12345. The buffer
// holds the longest int with its prefix.
std::string duplicateMark(int counter) {
    char text[24];
    std::snprintf(text, sizeof text, "DUP-%04d", counter);
    return text;
}

}  // namespace

const std::string& financialClassKey(FinancialClass financialClass) { return textsOf(financialClass).key; }

const std::string& financialClassLabel(FinancialClass financialClass) { return textsOf(financialClass).label; }

// Both tests read the normalised comment, because the month stems are written in lower case and
// compared byte for byte.
bool mentionsPayrollPeriod(std::string_view comment) {
    const std::string text = normaliseWordKey(comment);
    return hasMonthStemAtWordStart(text) || hasDayMonthDate(text);
}

// Copies the source, since the other overload consumes its argument, and uses a day memo that
// lives for this call only.
FinancialOperationRow classifyWorkbookOperation(const CashWorkbookSourceRow& source) {
    LocalDayMemo days;
    return classifyWorkbookOperation(CashWorkbookSourceRow(source), days);
}

// The row is taken by value so that its strings can be moved into the result. Every test on
// category, comment or source type has to come before those moves; later steps read the moved
// texts from the result row.
FinancialOperationRow classifyWorkbookOperation(CashWorkbookSourceRow source, LocalDayMemo& days) {
    const std::string typeKey = normaliseWordKey(source.type);
    // The four texts are searched as one, so a word in the comment can decide the class just as
    // the category can.
    const std::string text =
        normaliseWordKey(source.category + " " + source.subcategory + " " + source.comment + " " + source.source_type);
    const std::string sourceKey = normaliseWordKey(source.source_type);

    const bool incomeType = isOneOf(typeKey, {"income", "rental_deposit_receive", "deposit_receive"});
    const bool expenseType = isOneOf(typeKey, {"expense", "rental_deposit_return", "deposit_return"});
    const bool correctionIn = sourceKey.starts_with("cash_correction_income_");
    const bool correctionOut = sourceKey.starts_with("cash_correction_expense_");
    const bool reallocation = sourceKey.starts_with("shop_sale_correction_reallocation_") ||
                              sourceKey == "shop_sale_correction_reallocated_payment";
    const bool saleCorrection = isOneOf(sourceKey, {"shop_sale_correction_top_up", "shop_sale_correction_refund",
                                                    "shop_sale_correction_bonus_reversal"});
    // A correction's source type outranks the row's type: with a cash_correction_expense_ source,
    // a row of type "income" is an outflow and not an inflow.
    const bool inflow = correctionIn || (!correctionOut && incomeType);
    const bool outflow = correctionOut || (!correctionIn && expenseType);
    const bool reconciliation = typeKey == "reconciliation";

    // Deleted and reconciliation rows carry 0, which keeps them out of both the cash flow and the
    // profit. An expense of 1500 becomes -1500.
    std::int64_t signedAmount = 0;
    if (!source.deleted && !reconciliation) signedAmount = expenseType ? -source.amount_minor : source.amount_minor;

    FinancialOperationRow row;
    // Paying with bonuses or from the client's balance moves no cash, yet the signed amount still
    // reaches the profit effect below: a sale of 1000 paid by bonus has cash flow 0 and profit
    // effect 1000.
    const bool bonusOrBalance =
        isOneOf(normaliseWordKey(source.payment_method),
                {"bonus", "bonuses", "бонус", "бонусы", "balance", "client_balance", "баланс", "баланс клиента"});
    row.cash_flow_minor = reallocation || bonusOrBalance ? 0 : signedAmount;

    // The first matching branch wins, so the order is part of the rules. Source-type tests come
    // before words, and specific words before the plain direction at the end. Moving the inflow
    // test up, for example, would turn an owner's contribution or a loan received into revenue.
    FinancialClass financialClass = FinancialClass::unknownNeedsReview;
    if (reallocation) {
        financialClass = FinancialClass::internalTransfer;
    } else if (isRentalOwnMoneyRow(source.source_type, source.source_id)) {
        // A rental's own money is its revenue, what it gave back less of it.
        financialClass = FinancialClass::operatingRevenue;
    } else if (saleCorrection) {
        financialClass = FinancialClass::operatingRevenue;
    } else if (containsAny(text, {"внесение собственных средств", "вклад владельца", "owner contribution",
                                  "owner_contribution"})) {
        financialClass = FinancialClass::ownerContribution;
    } else if (containsAny(text, {"общие изъятия", "изъятие владельца", "owner withdrawal", "owner_withdrawal"})) {
        financialClass = FinancialClass::ownerWithdrawal;
    } else if (isDepositWordKey(text)) {
        // Cash brought into the till and a rental's deposit move cash but
        // are no revenue, as the report and the cash section count them.
        financialClass = FinancialClass::internalTransfer;
    } else if (containsAny(text, {"внутренний перевод", "перемещение между касс", "инкассац", "cash reconciliation",
                                  "cash_reconciliation", "internal transfer"})) {
        financialClass = FinancialClass::internalTransfer;
    } else if (reconciliation) {
        financialClass = FinancialClass::internalTransfer;
    } else if (containsAny(text, {"кредит", "заём", "займ", "тело кредита", "финансирован", "loan principal"})) {
        // No direction is asked for here: a loan received and a loan repaid both become financing,
        // and the sign of the amount tells them apart.
        financialClass = FinancialClass::financing;
    } else if (outflow && containsAny(text, {"покупка велосипед", "велосипеды", "велосипед \u2014", "электровелосипед",
                                             "лыжи", "сноуборд", "оборудован", "основное средство", "capex", "инвестиц",
                                             "крупный инструмент"})) {
        // Only an outflow can be an investment. An income row that mentions "велосипеды" goes on
        // to the later tests and, with no payroll word in it, ends as operating revenue.
        financialClass = FinancialClass::capexInvestment;
    } else if (containsAny(text, {"зарплат", "аванс", "преми", "payroll", "salary_payout", "payroll_advance"})) {
        financialClass = FinancialClass::payroll;
    } else if (inflow || sourceKey == "legacy_income") {
        financialClass = FinancialClass::operatingRevenue;
    } else if (outflow || sourceKey == "legacy_expense") {
        // A row that is neither inflow nor outflow and has no legacy source keeps the unknown
        // class and gets a review reason below.
        financialClass = FinancialClass::operatingExpense;
    }
    row.financial_class = financialClass;
    // Investments, transfers, financing, owner movements and unknown rows have no profit effect,
    // though they may still move cash.
    const bool profitClass = financialClass == FinancialClass::operatingRevenue ||
                             financialClass == FinancialClass::operatingExpense ||
                             financialClass == FinancialClass::payroll;
    row.pnl_impact_minor = profitClass && !source.deleted ? signedAmount : 0;

    row.id = std::move(source.entity_id);
    row.operation_date = days.localDateOf(source.operation_at);
    row.created_at = source.created_at;
    row.updated_at = source.updated_at;
    row.direction = typeKey;
    row.amount_minor = source.amount_minor;
    row.category = std::move(source.category);
    row.subcategory = std::move(source.subcategory);
    row.point_id = std::move(source.point_id);
    row.point = std::move(source.point);
    row.employee_id = std::move(source.employee_id);
    row.employee = std::move(source.employee);
    row.counterparty = std::move(source.counterparty);
    row.payment_method = std::move(source.payment_method);
    row.comment = std::move(source.comment);
    row.actor = std::move(source.actor);
    row.source_type = std::move(source.source_type);
    // The accounting day is computed separately only when the period moment differs from the
    // operation moment.
    row.accounting_period =
        source.period_at == source.operation_at ? row.operation_date : days.localDateOf(source.period_at);
    row.accounting_period_basis = std::move(source.period_basis);
    row.deleted = source.deleted;
    row.revision = source.revision;
    row.backdated_days = backdatedDays(row.operation_date, source.created_at, days);

    std::vector<std::string>& reasons = row.review_reasons;
    // Reasons add up: one row may collect several, in the order of these tests.
    if (sourceKey == "legacy_expense")
        reasons.emplace_back("Историческая / импортированная операция — проверить период");
    if (financialClass == FinancialClass::unknownNeedsReview) {
        reasons.emplace_back("Не удалось уверенно определить финансовый класс");
    }
    // Both owner checks compare the sign with the class. A deleted row has a signed amount of 0
    // and so triggers neither.
    if (financialClass == FinancialClass::ownerContribution && signedAmount < 0) {
        reasons.emplace_back("Внесение владельца записано как списание — проверить направление");
    }
    if (financialClass == FinancialClass::ownerWithdrawal && signedAmount > 0) {
        reasons.emplace_back("Изъятие владельца записано как поступление — проверить направление");
    }
    if (source.deleted)
        reasons.emplace_back(source.cancelled ? "Отменённая оплата сохранена только для аудита"
                                              : "Удалённая запись сохранена только для аудита");
    // An entry made on the following day is accepted without a remark; the reason starts at two
    // days.
    if (row.backdated_days > 1) {
        reasons.push_back("Внесено задним числом: " + std::to_string(row.backdated_days) + " дн.");
    }
    // The text "Дата операции" must equal the default period_basis set in readCachedCashColumns. A
    // row with a structured period has another basis and is not asked about. If the two texts
    // drift apart, this reason never appears.
    if (financialClass == FinancialClass::payroll && row.accounting_period_basis == "Дата операции" &&
        mentionsPayrollPeriod(row.comment)) {
        reasons.emplace_back("В комментарии найден период зарплаты — требуется подтверждение");
    }
    return row;
}

std::vector<FinancialOperationRow> markDuplicateOperations(std::vector<FinancialOperationRow> rows) {
    // The groups in the order their keys first appear (the map's nodes stay
    // where they are as it grows).
    std::vector<std::vector<std::size_t>*> keyOrder;
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FinancialOperationRow& row = rows[i];
        // The created moment is dereferenced when sorting and clustering, so rows without one must
        // be left out here.
        if (row.deleted || row.amount_minor <= 0 || !row.created_at) continue;
        // The counterparty stands in when the employee is blank.
        const std::string person = trimText(row.employee).empty() ? row.counterparty : row.employee;
        const std::string key = formatIsoDatePadded(row.operation_date) + "|" + std::to_string(row.amount_minor) + "|" +
                                normaliseWordKey(row.category) + "|" + normaliseWordKey(person) + "|" +
                                normaliseWordKey(row.comment);
        auto [found, inserted] = groups.try_emplace(key);
        if (inserted) keyOrder.push_back(&found->second);
        found->second.push_back(i);
    }
    int counter = 0;
    for (std::vector<std::size_t>* group : keyOrder) {
        std::vector<std::size_t>& members = *group;
        if (members.size() < 2) continue;
        // Clustering compares neighbours, so the members have to be in order of creation first.
        // Equal moments keep their list order.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return *rows[a].created_at < *rows[b].created_at; });
        std::vector<std::size_t> cluster;
        // The counter rises only for a cluster of two or more, so single entries leave no gaps in
        // the numbers.
        const auto closeCluster = [&] {
            if (cluster.size() >= 2) {
                const std::string mark = duplicateMark(++counter);
                for (std::size_t index : cluster) rows[index].duplicate_group_id = mark;
            }
            cluster.clear();
        };
        for (std::size_t index : members) {
            // The gap is measured from the latest member, not the first: entries at 10:00, 10:14
            // and 10:28 form one cluster, and one at 10:44 starts a new one. A gap of exactly 900
            // seconds still joins.
            if (!cluster.empty() &&
                *rows[index].created_at - *rows[cluster.back()].created_at > std::chrono::seconds(900)) {
                closeCluster();
            }
            cluster.push_back(index);
        }
        // The last cluster has no successor to close it, so it is closed here.
        closeCluster();
    }
    return rows;
}

// Every deleted row answers true, because classification always gives it a reason.
bool operationNeedsReview(const FinancialOperationRow& row) {
    return row.financial_class == FinancialClass::unknownNeedsReview || !row.review_reasons.empty() ||
           !row.duplicate_group_id.empty();
}

}  // namespace nurv
