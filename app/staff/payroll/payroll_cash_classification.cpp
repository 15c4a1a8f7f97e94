/*
 * Sorts cash rows for payroll: which incomes are bike or part sales, and which expenses are an
 * employee's salary payouts or advances in a month. Incomes are judged by their lowered category
 * and comment, then by the part catalogue keys held in PayrollIncomeMatching. Expenses are first
 * narrowed to the employee's own rows, then filtered by kind and month, grouped by key so that
 * copies of one operation count once, and summed. PayrollTextMemo keeps the answers for repeated
 * texts and dates; the functions that take a Clock build a memo for one call, while the OwnRows
 * functions share the caller's.
 */
#include "staff/payroll/payroll_cash_classification.h"

#include "cash/shifts/corrections/cash_row_owner.h"
#include "cash/shifts/history/cash_row_records.h"
#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/word_key.h"
#include "staff/employees/staff_shared.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

// A plain substring search that respects case, so the text must already be lowered, as
// payrollIncomeText does.
bool payrollTextHas(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Joins the words without a gap, so a catalogue key typed with blanks inside it is still found.
std::string withoutWhiteSpace(std::string_view text) { return joinTexts(splitAtWhiteSpace(text), ""); }

// A blank id counts as no id, here and for expenses; otherwise unrelated rows with blank ids would
// fall into one group.
std::string incomeLocalId(const CashIncomeRecord& row) { return trimText(row.local_income_id.value_or("")); }

std::string expenseLocalId(const CashOperationRecord& row) { return trimText(row.local_expense_id.value_or("")); }

// The fixed form lets two spellings of one day give the same group key.
std::string ymdOfDay(const QDate& day) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", day.year(), day.month(), day.day());
    return buffer;
}

// The date text a payout counts under: the shift's day for a shift's row;
// an unlinked payout dated the 1st counts for the day before.
std::string payoutDateText(const CashOperationRecord& row, PayrollTextMemo& memo) {
    const std::string shiftDate = row.shift_date.value_or("");
    // The shift's date is used when the row has a shift and that date is not blank; otherwise the
    // row's own date stands.
    std::string text = expenseHasShift(row) && !trimText(shiftDate).empty() ? shiftDate : row.date;
    // Both the type and the id must be filled for a row to count as linked here;
    // isSalaryPayoutOperation is content with either.
    const bool linked =
        !trimText(row.entity_type.value_or("")).empty() && !trimText(row.entity_id.value_or("")).empty();
    if (linked) return text;
    // An unlinked payout of 2026-03-01 becomes 2026-02-28 and so falls into February's window. An
    // unreadable date keeps its text and is dropped later by the window test.
    if (const std::optional<QDate> day = memo.day(text); day && day->day() == 1) return ymdOfDay(day->addDays(-1));
    return text;
}

// Unlike payoutDateText this does not move the 1st of a month back. It serves the group key; the
// month of an advance is tested on the row's own date.
std::string advanceKeyDateText(const CashOperationRecord& row) {
    const std::string shiftDate = row.shift_date.value_or("");
    return expenseHasShift(row) && !trimText(shiftDate).empty() ? shiftDate : row.date;
}

// Holds pointers into the caller's rows, which must stay in place while the groups are used.
struct ExpenseGroup {
    std::vector<const CashOperationRecord*> rows;
};

// Groups in the order their key first appears.
struct ExpenseGroups {
    std::vector<std::pair<std::string, ExpenseGroup>> groups;
    // Maps a key to a position and not to an address, because the vector may move its elements as
    // it grows.
    std::unordered_map<std::string, std::size_t> index;

    // The returned reference holds until the next call that adds a group, so use it at once, as
    // the callers do.
    ExpenseGroup& at(const std::string& key) {
        const auto found = index.find(key);
        if (found != index.end()) return groups[found->second].second;
        index.emplace(key, groups.size());
        groups.emplace_back(key, ExpenseGroup{});
        return groups.back().second;
    }
};

// Tells groups built on a local id from the "legacy:" ones; the prefix must match the one
// expenseGroupKeyOf writes.
bool isOperationGroupKey(const std::string& key) { return key.starts_with("operation:"); }

}  // namespace

// Replaces the catalogue keys and everything derived from them. Assigning partKeys directly would
// leave the prefix buckets and the cached answers on the old catalogue.
void PayrollIncomeMatching::setPartKeys(std::vector<std::string> keys) {
    partKeys = std::move(keys);
    keysByPrefix.clear();
    // Keys are filed under their first three bytes (bytes, not letters). A key shorter than that
    // gets no bucket and therefore matches no income.
    for (const std::string& key : partKeys)
        if (key.size() >= 3) keysByPrefix[key.substr(0, 3)].push_back(key);
    matchCache.clear();
    textMatches.clear();
}

// Returns positions in rows, one per distinct income, in the order the incomes first appear. A
// local id takes precedence over the record id as the key, so a row with a local id and a row
// known by its record id alone are not merged.
std::vector<std::size_t> dedupedIncomeIndexes(const std::vector<CashIncomeRecord>& rows) {
    std::vector<std::size_t> kept;
    kept.reserve(rows.size());
    std::unordered_map<std::string, std::size_t> keySlots;
    // Rows with neither id get a number of their own, so they are kept as separate incomes even
    // when they look alike.
    std::size_t anonymous = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CashIncomeRecord& row = rows[i];
        std::string key;
        if (const std::string local = incomeLocalId(row); !local.empty())
            key = "operation:" + local;
        else if (row.id != 0)
            key = "record:" + std::to_string(row.id);
        else
            key = "anonymous:" + std::to_string(anonymous++);
        const auto found = keySlots.find(key);
        if (found == keySlots.end()) {
            keySlots.emplace(std::move(key), kept.size());
            kept.push_back(i);
            continue;
        }
        const CashIncomeRecord& earlier = rows[kept[found->second]];
        // A later copy replaces the kept one in a single case: the kept row has a local_state and
        // the later one has none. Otherwise the first copy stays.
        if (trimText(earlier.local_state).empty()) continue;
        if (!trimText(row.local_state).empty()) continue;
        // The replacement takes over the old slot, so the indexes need not ascend: if row 2
        // replaces row 0 and row 1 is another income, the result is 2, 1.
        kept[found->second] = i;
    }
    return kept;
}

std::vector<CashIncomeRecord> dedupeIncomeRows(const std::vector<CashIncomeRecord>& rows) {
    std::vector<CashIncomeRecord> kept;
    for (const std::size_t i : dedupedIncomeIndexes(rows)) kept.push_back(rows[i]);
    return kept;
}

// The common text of the income tests in this namespace; it is empty when category and comment are
// both blank, and those tests then answer false.
std::string payrollIncomeText(const CashIncomeRecord& row) {
    return toLowerText(trimText(row.category + " " + row.comment));
}

namespace {

// The parts of a pair may stand anywhere and in either order, so "велосипед, старый" matches as
// well as "старый велосипед".
bool usedBikeText(const std::string& text) {
    if (text.empty()) return false;
    return payrollTextHas(text, "магазин: старый велосипед") ||
           (payrollTextHas(text, "стар") && payrollTextHas(text, "велосипед")) ||
           (payrollTextHas(text, "old") && payrollTextHas(text, "bike"));
}

// Judged apart from usedBikeText: a text with "велосипед" and both "стар" and "нов" gives true in
// both.
bool newBikeText(const std::string& text) {
    if (text.empty()) return false;
    return payrollTextHas(text, "магазин: новый велосипед") ||
           (payrollTextHas(text, "нов") && payrollTextHas(text, "велосипед")) ||
           (payrollTextHas(text, "new") && payrollTextHas(text, "bike"));
}

// Slides over the text three bytes at a time and compares in full just the keys whose bucket fits,
// instead of trying the whole catalogue at each position. With the key "abc12" the text "xabc12y"
// matches at position 1.
bool catalogueKeyInText(const std::string& compact, const PayrollIncomeMatching& matching) {
    if (matching.keysByPrefix.empty() || compact.size() < 3) return false;
    for (std::size_t i = 0; i + 3 <= compact.size(); ++i) {
        const auto found = matching.keysByPrefix.find(compact.substr(i, 3));
        if (found == matching.keysByPrefix.end()) continue;
        // Near the end of the text compare takes the shorter remainder, so a key that runs past it
        // is unequal and reads nothing out of range.
        for (const std::string& key : found->second)
            if (compact.compare(i, key.size(), key) == 0) return true;
    }
    return false;
}

}  // namespace

const PayrollTextMemo::IncomeWords& PayrollTextMemo::incomeWords(const CashIncomeRecord& row) {
    // The separator keeps the two fields apart: category "ab" with comment "c" must not share an
    // entry with "a" and "bc".
    std::string key = row.category + '\x1f' + row.comment;
    const auto found = incomeWords_.find(key);
    if (found != incomeWords_.end()) return found->second;
    IncomeWords words;
    words.text = payrollIncomeText(row);
    const std::string& text = words.text;
    words.usedBike = usedBikeText(text);
    words.newBike = newBikeText(text);
    // partWords is set for bike sales too, since "магазин: новый велосипед" contains "магазин". A
    // reader must test the bike flags first, as isPartSaleIncome does.
    if (!text.empty())
        for (const char* word : {"запчаст", "part", "товар", "магазин", "продаж"})
            if (payrollTextHas(text, word)) words.partWords = true;
    return incomeWords_.emplace(std::move(key), words).first->second;
}

bool isUsedBikeSaleIncome(const CashIncomeRecord& row) { return usedBikeText(payrollIncomeText(row)); }
bool isNewBikeSaleIncome(const CashIncomeRecord& row) { return newBikeText(payrollIncomeText(row)); }
bool isBikeSaleIncome(const CashIncomeRecord& row) {
    // Builds the text once for both tests.
    const std::string text = payrollIncomeText(row);
    return usedBikeText(text) || newBikeText(text);
}

// Two caches stand before the search: one by row id and text, one by text alone, so rows with the
// same wording cost one search. The text must be the row's payrollIncomeText, because the keys are
// compared byte by byte.
bool incomeTextMatchesPartCatalogue(const CashIncomeRecord& row, const std::string& text,
                                    PayrollIncomeMatching& matching) {
    if (text.empty()) return false;
    std::string cacheKey = std::to_string(row.id) + "|" + text;
    if (const auto found = matching.matchCache.find(cacheKey); found != matching.matchCache.end()) return found->second;
    auto byText = matching.textMatches.find(text);
    if (byText == matching.textMatches.end())
        byText = matching.textMatches.emplace(text, catalogueKeyInText(withoutWhiteSpace(text), matching)).first;
    matching.matchCache.emplace(std::move(cacheKey), byText->second);
    return byText->second;
}

bool incomeMatchesPartCatalogue(const CashIncomeRecord& row, PayrollIncomeMatching& matching) {
    return incomeTextMatchesPartCatalogue(row, payrollIncomeText(row), matching);
}

bool isPartSaleIncome(const CashIncomeRecord& row, PayrollIncomeMatching& matching) {
    const std::string text = payrollIncomeText(row);
    // Bike sales leave before the word test, as the shop's bike categories also contain "магазин"
    // and would count as parts.
    if (text.empty() || usedBikeText(text) || newBikeText(text)) return false;
    for (const char* word : {"запчаст", "part", "товар", "магазин", "продаж"})
        if (payrollTextHas(text, word)) return true;
    // The catalogue is asked last, when no plain word has decided, because it is the costlier
    // test.
    return incomeMatchesPartCatalogue(row, matching);
}

bool expenseHasShift(const CashOperationRecord& row) { return !trimText(row.shift_id.value_or("")).empty(); }

PayrollRecordOwner expenseOwner(const CashOperationRecord& row) {
    // The shift's employee stands in when the row has no employee id of its own, belongs to a
    // shift, and that shift names someone by id or name. A row with its own id keeps it, whoever
    // held the shift.
    const bool namesShiftEmployee =
        row.shift_employee_id.has_value() || !normaliseWordKey(row.shift_employee_name).empty();
    if (!row.employee_id && expenseHasShift(row) && namesShiftEmployee)
        return {row.shift_employee_id, row.shift_employee_name};
    return {row.employee_id, row.actor_name};
}

bool expenseBelongsToEmployee(const CashOperationRecord& row, const EmployeeRecord& employee) {
    const PayrollRecordOwner owner = expenseOwner(row);
    return recordBelongsToEmployee(employee, owner.employeeId, owner.name);
}

bool isSalaryPayoutOperation(const CashOperationRecord& row) {
    const bool linked = (row.entity_type && !row.entity_type->empty()) || (row.entity_id && !row.entity_id->empty());
    return linked &&
           classifyCashRowOwner(row.entity_type.value_or(""), row.entity_id.value_or("")) == CashRowOwner::salaryPayout;
}

bool isSalaryPayoutExpense(const CashOperationRecord& row) {
    // The clock plays no part in this answer, as salaryPayout reads no dates. Loops over many rows
    // do better with one shared memo.
    PayrollTextMemo memo(Clock::system());
    return memo.salaryPayout(row);
}

namespace {

// Rows with a local id group by it alone. Others group by likeness: employee 7, 5 March 2026,
// 1500.00, "Аванс" at "Центр" gives "legacy:7|2026-03-05|150000|аванс|центр". A date that cannot
// be read enters the key as its trimmed text.
std::string expenseGroupKeyOf(const CashOperationRecord& row, const std::string& dateText, PayrollTextMemo& memo) {
    if (const std::string local = expenseLocalId(row); !local.empty()) return "operation:" + local;
    const std::optional<QDate> day = memo.day(dateText);
    const std::string dayText = day ? ymdOfDay(*day) : trimText(dateText);
    const long long kopecks = row.amount.kopecks();
    return "legacy:" + (row.employee_id ? std::to_string(*row.employee_id) : std::string()) + "|" + dayText + "|" +
           std::to_string(kopecks) + "|" + toLowerText(trimText(row.category)) + "|" +
           toLowerText(trimText(row.point_name));
}

bool inWindowOf(const std::string& text, const PayrollMonthWindow& window, PayrollTextMemo& memo) {
    const std::optional<QDate> day = memo.day(text);
    // A row whose date cannot be read belongs to no month and drops out of the sums.
    return day && window.containsDay(*day);
}

}  // namespace

std::string payrollExpenseGroupKey(const CashOperationRecord& row, const std::string& dateText, const Clock& clock) {
    PayrollTextMemo memo(clock);
    return expenseGroupKeyOf(row, dateText, memo);
}

std::optional<QDate> PayrollTextMemo::day(const std::string& text) {
    const auto found = days_.find(text);
    if (found != days_.end()) return found->second;
    const std::optional<QDate> parsed = payrollDayOf(text, clock_);
    // Unreadable texts are remembered as well, so a bad date is parsed once per memo.
    days_.emplace(text, parsed);
    return parsed;
}

// The link, the category and the comment are tried in that order, and the first that says payout
// decides. Answers are cached under the raw text.
bool PayrollTextMemo::salaryPayout(const CashOperationRecord& row) {
    if (isSalaryPayoutOperation(row)) return true;
    auto category = salaryCategories_.find(row.category);
    if (category == salaryCategories_.end())
        category = salaryCategories_.emplace(row.category, isSalaryExpenseCategory(row.category)).first;
    if (category->second) return true;
    auto comment = payoutComments_.find(row.comment);
    if (comment == payoutComments_.end()) {
        const std::string key = normaliseWordKey(row.comment);
        // The comment must be exactly "зарплата" or begin with "выплата зарплаты" after
        // normalising; the word "зарплата" somewhere in a longer comment is not enough.
        comment = payoutComments_.emplace(row.comment, key == "зарплата" || key.starts_with("выплата зарплаты")).first;
    }
    return comment->second;
}

bool PayrollTextMemo::advanceCategory(const std::string& category) {
    auto found = advanceCategories_.find(category);
    if (found == advanceCategories_.end())
        found = advanceCategories_.emplace(category, isAdvanceCategoryText(category)).first;
    return found->second;
}

// Expects rows already narrowed to one employee; ownership is not tested here.
Money paidOutOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                       PayrollTextMemo& memo) {
    ExpenseGroups groups;
    for (const CashOperationRecord* row : own) {
        if (!memo.salaryPayout(*row)) continue;
        const std::string dateText = payoutDateText(*row, memo);
        if (!inWindowOf(dateText, window, memo)) continue;
        groups.at(expenseGroupKeyOf(*row, dateText, memo)).rows.push_back(row);
    }
    Money total;
    for (const auto& [key, group] : groups.groups) {
        if (isOperationGroupKey(key)) {
            // Rows with one local id are copies of one operation, so the first amount stands for
            // the group: two copies of 5000 add 5000.
            total += group.rows.front()->amount;
            continue;
        }
        // Rows without a local id are summed in full: two payouts of 5000 that look alike add
        // 10000.
        for (const CashOperationRecord* row : group.rows) total += row->amount;
    }
    return total;
}

Money advancesOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                        PayrollTextMemo& memo) {
    ExpenseGroups groups;
    for (const CashOperationRecord* row : own) {
        // A row that counts as a payout is left out here, so the two sums do not take the same row
        // twice.
        if (memo.salaryPayout(*row) || !memo.advanceCategory(row->category)) continue;
        // The month is tested on the row's own date, while the key below prefers the shift's day,
        // so that a shift's row meets its counterpart without a shift.
        if (!inWindowOf(row->date, window, memo)) continue;
        groups.at(expenseGroupKeyOf(*row, advanceKeyDateText(*row), memo)).rows.push_back(row);
    }
    Money total;
    for (const auto& [key, group] : groups.groups) {
        if (isOperationGroupKey(key)) {
            total += group.rows.front()->amount;
            continue;
        }
        bool withShift = false;
        bool withoutShift = false;
        for (const CashOperationRecord* row : group.rows) (expenseHasShift(*row) ? withShift : withoutShift) = true;
        // When a legacy group mixes rows with and without a shift, those with a shift are taken as
        // repeats: 1500 with and 1500 without add 1500. If both have a shift, they add 3000.
        for (const CashOperationRecord* row : group.rows)
            if (!(withShift && withoutShift) || !expenseHasShift(*row)) total += row->amount;
    }
    return total;
}

namespace {

// The pointers lead into rows, which must outlive the result and not be resized meanwhile.
std::vector<const CashOperationRecord*> ownExpenseRows(const EmployeeRecord& employee,
                                                       const std::vector<CashOperationRecord>& rows) {
    std::vector<const CashOperationRecord*> own;
    for (const CashOperationRecord& row : rows)
        if (expenseBelongsToEmployee(row, employee)) own.push_back(&row);
    return own;
}

}  // namespace

Money paidOutInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                     const PayrollMonthWindow& window, const Clock& clock) {
    // The memo lives for this call; a caller who needs both sums can collect the own rows once and
    // share one memo through the OwnRows functions.
    PayrollTextMemo memo(clock);
    return paidOutOfOwnRows(ownExpenseRows(employee, rows), window, memo);
}

Money advancesInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                      const PayrollMonthWindow& window, const Clock& clock) {
    PayrollTextMemo memo(clock);
    return advancesOfOwnRows(ownExpenseRows(employee, rows), window, memo);
}

}  // namespace nurv
