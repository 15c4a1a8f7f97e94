/*
 * Turns a loaded bundle of cash incomes, expenses and shifts into what the cash screen shows:
 * filtered lists, totals, header text, table cells, row menus and the outcome of a menu click.
 * prepareCashScreenRows does the costly parsing once per bundle, buildCashScreenView then filters
 * and sums those prepared rows, and the sort functions order the pointers it returned. Prepared
 * rows run parallel to the bundle's vectors by index, and the view points into the bundle, so the
 * bundle must outlive both and stay unchanged. Filters are passed by reference and may be
 * corrected on the way. The journal functions work on single rows instead, and decide from the
 * user's rights what may be done with them.
 */
#include "cash/shifts/screens/cash_screen_rules.h"

#include "bookings/rules/date_range.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/cash_row_tests.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/screens/dialogs/expense_editor_rules.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/search/search_query_matcher.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "ui/user_view_preference.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <tuple>
#include <unordered_map>

namespace nurv {

namespace {

// Only the exact text "true" reads back as true in restoreCashScreenFilters, so both sides must
// keep this spelling.
std::string boolText(bool value) { return value ? "true" : "false"; }

// The amount in whole roubles as printf rounds them ("%.0f": halves to even).
std::string wholeAmountText(Money amount) {
    // This text goes into the search fields, so the searchable amount carries no kopecks: 1500.50
    // becomes "1500" and 1501.50 becomes "1502".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", amount.roubles());
    return buffer;
}

// Pads to two places for dates and times: 7 gives "07", 12 gives "12".
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Reads the calendar fields as they stand, without converting the zone, so the caller passes an
// instant that is already local.
std::string dayText(const Instant& at) {
    const CalendarFields f = at.fields();
    return twoDigits(f.day) + "." + twoDigits(f.month) + "." + std::to_string(f.year);
}

// An absent text and one that does not parse both give nullopt, which lets callers fall back to
// the row's plain date with a single check.
std::optional<Instant> localOccurredAt(const std::optional<std::string>& occurredAt) {
    if (!occurredAt) return std::nullopt;
    const std::optional<Instant> at = Instant::parseIso8601(trimText(*occurredAt));
    if (!at) return std::nullopt;
    return at->toLocal();
}

// The set removes duplicates and keeps the names sorted. buildCashScreenView relies on that order
// when it merges two of these lists. Blank names are dropped, so an empty option never appears.
void addName(std::set<std::string>& names, const std::string& name) {
    std::string trimmed = trimText(name);
    if (!trimmed.empty()) names.insert(std::move(trimmed));
}

// Takes the exact moment if it can be read, then the plain date, then the start of 1900. A row
// with neither therefore sorts before later dates when ascending and after them when descending,
// instead of breaking the comparison.
std::int64_t rowTimeKey(const CashJournalRow& row) {
    if (const std::optional<Instant> at = localOccurredAt(row.occurredAt)) return at->microsSinceEpoch();
    if (const std::optional<Instant> day = parseFlexibleDate(std::string_view(row.date)))
        return day->microsSinceEpoch();
    // Computed once, on the first row that needs it, and reused afterwards.
    static const std::int64_t kEpoch1900 =
        Instant::fromUtcFields(CalendarFields{1900, 1, 1, 0, 0, 0, 0})->microsSinceEpoch();
    return kEpoch1900;
}

// Short, lower-case, "ё" as "е" and only letters and digits.
std::string personKey(const std::string& name) {
    // "ё" has to be folded before the filter below, because it lies outside the range а to я and
    // would otherwise be dropped rather than matched with "е".
    const std::string lowered = foldYo(toLowerText(shortEmployeeName(trimText(name))));
    // The text is walked as UTF-16 units, since a Cyrillic letter takes two bytes in UTF-8 and
    // could not be compared as one char. For example, "иванов и." is reduced to "иванови".
    const QString text = QString::fromStdString(lowered);
    QString kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'а' && u <= u'я')) kept.append(c);
    }
    return kept.toStdString();
}

// A record is standalone when it names no other entity: both the type and the id must be blank,
// and one of them filled in is enough to make it owned. A row that lacks the record for its table
// counts as not standalone.
bool isStandaloneRecord(const CashJournalRow& row, bool incomeTable) {
    if (incomeTable) {
        if (!row.income) return false;
        return trimText(row.income->entity_type.value_or("")).empty() &&
               trimText(row.income->entity_id.value_or("")).empty();
    }
    if (!row.expense) return false;
    return trimText(row.expense->entity_type.value_or("")).empty() &&
           trimText(row.expense->entity_id.value_or("")).empty();
}

// What a row is and what the given rights allow on it. editableInPlace and cancellableOwned can't
// both be set, because one needs a standalone record and the other needs an owned one.
struct RowKind {
    bool salaryPayout = false;
    bool advance = false;
    bool standalone = false;
    bool editableInPlace = false;
    bool cancellableOwned = false;
    bool mayOpen = false;
};

// Shared by cashJournalMenu and handleCashJournalAction, so that the menu and the click classify a
// row by the same rules.
RowKind rowKindOf(const CashJournalRow& row, bool incomeTable, const CashJournalRights& rights) {
    RowKind kind;
    kind.salaryPayout = !incomeTable && row.expense && isSalaryPayoutRow(*row.expense);
    kind.advance = !incomeTable && row.expense && isAdvanceCashOperation(*row.expense);
    kind.standalone = isStandaloneRecord(row, incomeTable);
    // Being allowed is not enough: the matching open or edit action must also be present,
    // otherwise neither in-place editing nor cancelling is offered.
    const bool hasAction = incomeTable ? rights.hasOpenIncome : rights.hasEditExpense;
    kind.editableInPlace = rights.adminOnNext && kind.standalone && hasAction;
    kind.cancellableOwned = rights.superAdminOnNext && !kind.standalone && hasAction;
    // The order of the cases matters. A salary payout is tested first, so it needs a
    // super-administrator even if the row also counts as an advance or the user could edit
    // ordinary rows. An advance likewise has its own right, whatever adminOnNext says.
    if (kind.salaryPayout)
        kind.mayOpen = rights.isSuperAdmin;
    else if (kind.advance)
        kind.mayOpen = rights.canCorrectAdvance;
    else if (rights.adminOnNext)
        kind.mayOpen = kind.editableInPlace;
    else
        kind.mayOpen = rights.canEditRows;
    return kind;
}

// An income is changed in place through the audited correction, which only
// a super-administrator may make: nobody else is offered it.
bool incomeChangeableInPlace(const RowKind& kind, const CashJournalRights& rights) {
    return kind.editableInPlace && rights.superAdminOnNext;
}

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

CashLocalDay localDayOf(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    return {fields.year, fields.month, fields.day};
}

// The local day of the first text that reads as a date, as the date filter
// compares it.
std::optional<CashLocalDay> firstDayOf(std::initializer_list<const std::optional<std::string>*> texts,
                                       const Clock& clock) {
    // The first readable text wins; an absent or unreadable one just passes the turn to the next.
    // The list holds pointers to avoid copying the texts, so none of them may be null.
    for (const std::optional<std::string>* text : texts) {
        if (!*text) continue;
        if (const std::optional<Instant> date = parseFlexibleDate(std::string_view(**text), clock))
            return localDayOf(*date);
    }
    return std::nullopt;
}

// An inclusive range of local days in which either side may be left open.
struct DayBounds {
    std::optional<CashLocalDay> from;
    std::optional<CashLocalDay> to;
    bool open() const { return !from && !to; }
    bool holds(const std::optional<CashLocalDay>& day) const {
        // Without bounds even a row with no readable day passes. As soon as one side is set, such
        // a row is left out, because it can't be shown to lie inside the period.
        if (open()) return true;
        if (!day) return false;
        // Both ends belong to the range: with the 5th to the 7th, rows of the 5th and the 7th
        // pass. If from is later than to, no day passes, which is why applyCashDateFilters puts
        // the two in order.
        if (from && *day < *from) return false;
        if (to && *day > *to) return false;
        return true;
    }
};

DayBounds dayBoundsOf(const CashDateBounds& bounds) {
    DayBounds days;
    if (bounds.from) days.from = localDayOf(*bounds.from);
    if (bounds.to) days.to = localDayOf(*bounds.to);
    return days;
}

// The one place that fixes which operation fields are searched, used for the cached search texts
// and for cashRowMatchesFilters alike. The category goes in through localizeCashCategoryLabel, the
// same label the journal cells display, so a search can find what the user reads.
std::vector<std::optional<std::string>> operationSearchFields(const std::string& date, const std::string& category,
                                                              Money amount, const std::string& paymentType,
                                                              const std::string& pointName, const std::string& person,
                                                              const std::string& comment,
                                                              const std::string& localState) {
    return {date,
            localizeCashCategoryLabel(category),
            wholeAmountText(amount),
            paymentType,
            pointName,
            person,
            comment,
            localState};
}

std::vector<std::optional<std::string>> shiftSearchFields(const EmployeeShiftRecord& row) {
    return {row.employee_name, row.point_name, row.date, row.status, row.started_at, row.completed_at, row.local_state};
}

// The local day of a date text; the texts of a bundle repeat a few days.
using DayMemo = std::unordered_map<std::string, std::optional<CashLocalDay>>;

// An unreadable date is remembered as nullopt too, so a bad text repeated over many rows is parsed
// once. The results depend on the clock, so a memo should serve a single preparation only.
std::optional<CashLocalDay> memoDayOf(DayMemo& memo, const std::string& date, const Clock& clock) {
    auto found = memo.find(date);
    if (found == memo.end()) {
        const std::optional<std::string> text = date;
        found = memo.emplace(date, firstDayOf({&text}, clock)).first;
    }
    return found->second;
}

CashPreparedRow preparedOperation(const std::string& date, const std::optional<std::string>& occurredAt, Money amount,
                                  const std::string& paymentType, std::string person, const Clock& clock,
                                  DayMemo& days) {
    CashPreparedRow row;
    row.kopecks = amount.kopecks();
    // A journal row holding just the two time fields is enough for rowTimeKey. Reusing it keeps
    // the cached key equal to the one buildCashJournalRows works out for the same record.
    CashJournalRow timed;
    timed.occurredAt = occurredAt;
    timed.date = date;
    row.timeKey = rowTimeKey(timed);
    // The period filter goes by the plain date, while sorting prefers the exact moment, so the two
    // may differ for one row.
    row.day = memoDayOf(days, date, clock);
    row.payment = trimText(paymentType);
    // This is the trimmed full name that the employee filter is compared with, not the folded form
    // made by the personKey function. It has to be taken before person is moved away on the next
    // step.
    row.personKey = trimText(person);
    row.person = std::move(person);
    return row;
}

// The sort key's lowered texts: 0 category, 1 payment, 2 point; -1 for the
// keys that compare numbers.
int sortTextSlot(const std::string& sortKey) {
    if (sortKey == "category") return 0;
    if (sortKey == "payment") return 1;
    if (sortKey == "point") return 2;
    return -1;
}

// Meant for slots 0 to 2: a value other than 0 or 1 falls through to the point name, so callers
// check for a negative slot first. The reference points into the record, which must stay alive.
template <typename Record>
const std::string& sortTextOf(const Record& record, int slot) {
    if (slot == 0) return record.category;
    if (slot == 1) return record.payment_type;
    return record.point_name;
}

// The numbers and the lowered text the journal order compares.
struct JournalSortKey {
    std::int64_t id = 0;
    Money amount;
    std::int64_t timeKey = 0;
    const std::string* text = nullptr;
};

// A strict "less than", as std::stable_sort requires.
bool compareJournalSortKeys(const JournalSortKey& a, const JournalSortKey& b, const std::string& sortKey) {
    if (sortKey == "id") return a.id < b.id;
    if (sortKey == "amount") return a.amount < b.amount;
    if (sortTextSlot(sortKey) >= 0) return *a.text < *b.text;
    // Reached for any key not named above, so an unknown or empty sort key means order by time.
    // Equal times are settled by id, while equal amounts or texts are left as ties for the stable
    // sort.
    if (a.timeKey != b.timeKey) return a.timeKey < b.timeKey;
    return a.id < b.id;
}

// Sorts pointers into all. Each pointer must come from that very vector, because its offset from
// the start is used as the index into prepared and the cached texts, and both of those must run
// parallel to all.
template <typename Record>
void sortShownRows(const std::vector<Record>& all, const std::vector<CashPreparedRow>& prepared,
                   std::array<std::vector<std::string>, 3>& sortTexts, std::vector<const Record*>& shown,
                   const std::string& sortKey, bool ascending) {
    const int slot = sortTextSlot(sortKey);
    // The lowered texts are made on the first sort by this column and kept in the prepared rows.
    // They cover the whole bundle rather than only the shown rows, so they stay usable when the
    // filters change.
    if (slot >= 0 && sortTexts[static_cast<std::size_t>(slot)].size() != all.size()) {
        std::vector<std::string>& texts = sortTexts[static_cast<std::size_t>(slot)];
        texts.clear();
        texts.reserve(all.size());
        for (const Record& record : all) texts.push_back(toLowerText(sortTextOf(record, slot)));
    }
    std::vector<JournalSortKey> keys;
    keys.reserve(shown.size());
    for (const Record* record : shown) {
        // Pointer distance gives the position in the bundle: a record at data() + 7 uses
        // prepared[7].
        const auto at = static_cast<std::size_t>(record - all.data());
        keys.push_back({record->id, record->amount, prepared[at].timeKey,
                        slot >= 0 ? &sortTexts[static_cast<std::size_t>(slot)][at] : nullptr});
    }
    // Positions are sorted instead of records, so the comparison can look up the ready keys by
    // index.
    std::vector<std::size_t> order(shown.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the arguments rather than negating the result, since "not less" would
        // be true for equal rows and is no valid ordering. Ties therefore keep their incoming
        // order in both directions.
        return ascending ? compareJournalSortKeys(keys[a], keys[b], sortKey)
                         : compareJournalSortKeys(keys[b], keys[a], sortKey);
    });
    std::vector<const Record*> sorted;
    sorted.reserve(shown.size());
    for (const std::size_t i : order) sorted.push_back(shown[i]);
    shown = std::move(sorted);
}

}  // namespace

// The two date filters are absent here because they are stored as list filter values, not as user
// view preferences.
std::vector<std::string> cashScreenPreferenceNames() {
    return {kCashSearchPreference,  kCashPaymentPreference, kCashEmployeePreference,
            kCashSortKeyPreference, kCashSortAscPreference, kCashShowShiftsPreference};
}

// Settings that were never stored behave in two ways: search, payment, employee and the shifts
// switch are reset, while dates and sorting keep what current already held. The caller's values
// thus act as defaults for the second group.
CashScreenFilters restoreCashScreenFilters(const UiPreferenceStore& store, CashScreenFilters current) {
    current.searchText = store.readUserViewPreference(kCashSearchPreference).value_or("");
    current.paymentFilter = store.readUserViewPreference(kCashPaymentPreference).value_or("");
    current.employeeFilter = store.readUserViewPreference(kCashEmployeePreference).value_or("");
    if (const auto from = store.readListFilterValue(kCashDateFromFilter)) current.dateFromText = *from;
    if (const auto to = store.readListFilterValue(kCashDateToFilter)) current.dateToText = *to;
    if (const auto key = store.readUserViewPreference(kCashSortKeyPreference)) current.sortKey = *key;
    if (const auto asc = store.readUserViewPreference(kCashSortAscPreference)) current.sortAscending = *asc == "true";
    current.showShifts = store.readUserViewPreference(kCashShowShiftsPreference).value_or("") == "true";
    return current;
}

void saveCashScreenFilters(UiPreferenceStore& store, const CashScreenFilters& filters) {
    // Preferences belong to a user, so nothing is written while none is bound.
    if (!store.boundUser()) return;
    saveUserViewPreference(store, kCashSearchPreference, filters.searchText);
    saveUserViewPreference(store, kCashPaymentPreference, filters.paymentFilter);
    saveUserViewPreference(store, kCashEmployeePreference, filters.employeeFilter);
    store.persistListFilterValue(kCashDateFromFilter, filters.dateFromText);
    store.persistListFilterValue(kCashDateToFilter, filters.dateToText);
    saveUserViewPreference(store, kCashSortKeyPreference, filters.sortKey);
    saveUserViewPreference(store, kCashSortAscPreference, boolText(filters.sortAscending));
    saveUserViewPreference(store, kCashShowShiftsPreference, boolText(filters.showShifts));
}

// A second click on the same column reverses it. A new column starts in descending order, which
// puts the newest or largest rows first.
void applyCashSortClick(std::string& sortKey, bool& ascending, const std::string& key) {
    if (sortKey == key) {
        ascending = !ascending;
    } else {
        sortKey = key;
        ascending = false;
    }
}

// A text that does not read as a date leaves its side open. The order of the two is not checked
// here.
CashDateBounds parseCashDateBounds(const CashScreenFilters& filters, const Clock& clock) {
    return {parseFlexibleDate(std::string_view(filters.dateFromText), clock),
            parseFlexibleDate(std::string_view(filters.dateToText), clock)};
}

// Call this on the user's input before building the view. A period entered as 10 May to 1 May
// comes back as 1 May to 10 May, and the filter texts are rewritten to match. If the order is
// already right, the texts stay exactly as typed.
CashDateBounds applyCashDateFilters(CashScreenFilters& filters, const Clock& clock) {
    CashDateBounds bounds = parseCashDateBounds(filters, clock);
    if (bounds.from && bounds.to && *bounds.from > *bounds.to) {
        std::swap(bounds.from, bounds.to);
        filters.dateFromText = formatDateDayMonthYear(bounds.from->toLocal());
        filters.dateToText = formatDateDayMonthYear(bounds.to->toLocal());
    }
    return bounds;
}

// With just one bound known, the other field shows today: 5 March and no end gives 5 March and the
// current day. With neither, both texts are empty.
std::pair<std::string, std::string> cashDateFieldTexts(const std::optional<Instant>& from,
                                                       const std::optional<Instant>& to, const Clock& clock) {
    if (!from && !to) return {};
    const Instant today = clock.now().toLocal();
    return {formatDateDayMonthYear(from ? from->toLocal() : today), formatDateDayMonthYear(to ? to->toLocal() : today)};
}

bool cashDatesAskAnotherPeriod(const CashScreenFilters& filters, const std::optional<Instant>& from,
                               const std::optional<Instant>& to, const Clock& clock) {
    // Works on a copy, because applyCashDateFilters may rewrite the texts and a question should
    // not change the user's filters.
    CashScreenFilters applied = filters;
    const CashDateBounds bounds = applyCashDateFilters(applied, clock);
    // Bounds are compared as formatted days, so a different time within the same day does not
    // count as another period. An open side becomes an empty text and equals only another open
    // side.
    const auto day = [](const std::optional<Instant>& at) {
        return at ? formatDateDayMonthYear(at->toLocal()) : std::string();
    };
    return day(bounds.from) != day(from) || day(bounds.to) != day(to);
}

// Prefers the name found by employee id, then the id itself, and uses the actor's name only when
// the expense has no employee id. An id of 5 without a usable name gives "Сотрудник #5", so the
// payment is not put down to whoever entered it.
std::string cashExpenseEmployeeLabel(const CashOperationRecord& row, const CashEmployeeNames& employees) {
    if (row.employee_id) {
        for (const auto& [id, name] : employees) {
            if (id != *row.employee_id) continue;
            std::string trimmed = trimText(name);
            if (!trimmed.empty()) return trimmed;
            // The first entry with this id decides. If its name is blank, the numbered label below
            // is used.
            break;
        }
        return "Сотрудник #" + std::to_string(*row.employee_id);
    }
    return row.actor_name;
}

// Tests one row from its raw fields, without prepared data or cached search texts.
// buildCashScreenView has its own test in passes, so a change to the filter rules has to be made
// in both places.
bool cashRowMatchesFilters(const CashScreenFilters& filters, const CashDateBounds& bounds, const Clock& clock,
                           const std::string& date, const std::string& category, Money amount,
                           const std::string& paymentType, const std::string& pointName, const std::string& person,
                           const std::string& comment, const std::string& localState) {
    if (!filters.paymentFilter.empty() && filters.paymentFilter != trimText(paymentType)) return false;
    if (!filters.employeeFilter.empty() && filters.employeeFilter != trimText(person)) return false;
    if (!matchesSearchQuery(filters.searchText, operationSearchFields(date, category, amount, paymentType, pointName,
                                                                      person, comment, localState)))
        return false;
    return isDateWithinRange({date}, bounds.from, bounds.to, clock);
}

// Parses dates, names and kinds once, so that typing in the search box or switching a filter needs
// no parsing of rows. It empties the search memo it takes over from earlier, which should not be
// used for searching afterwards.
CashPreparedRows prepareCashScreenRows(const CashListBundle* data, const CashEmployeeNames& employees,
                                       const Clock& clock, CashPreparedRows* earlier) {
    CashPreparedRows rows;
    // Set before the early return below, so that rows prepared for a null bundle are still
    // recognised as current by cashPreparedRowsCurrent.
    rows.data = data;
    rows.employees = employees;
    // Date texts are read against the clock, so the results hold for one local day and are made
    // again after midnight.
    rows.preparedOn = localDayOf(clock.now());
    if (earlier != nullptr) {
        // The texts of the last rows that searched, else those they held.
        rows.earlierSearchMemo =
            earlier->searchMemo.empty() ? std::move(earlier->earlierSearchMemo) : std::move(earlier->searchMemo);
    }
    if (data == nullptr) return rows;
    DayMemo days;
    std::set<std::string> payments;
    std::set<std::string> people;
    std::set<std::string> shiftPeople;
    rows.incomes.reserve(data->incomes.size());
    for (const CashIncomeRecord& income : data->incomes) {
        CashPreparedRow row = preparedOperation(income.date, income.occurred_at, income.amount, income.payment_type,
                                                income.actor_name, clock, days);
        // A deposit stays in the income list but is left out of the totals.
        row.counted = !isDepositOperation(income);
        addName(payments, income.payment_type);
        addName(people, income.actor_name);
        rows.incomes.push_back(std::move(row));
    }
    rows.expenses.reserve(data->expenses.size());
    for (const CashOperationRecord& expense : data->expenses) {
        // The person is the resolved employee label, so the filter, its options and the search
        // agree with the name the journal shows.
        CashPreparedRow row = preparedOperation(expense.date, expense.occurred_at, expense.amount, expense.payment_type,
                                                cashExpenseEmployeeLabel(expense, employees), clock, days);
        row.encashment = isEncashmentOperation(expense);
        // There are three outcomes: an encashment, an ordinary expense that counts, or neither. A
        // row of the last kind is listed and summed nowhere, which buildCashScreenView allows for
        // when it decides whether the list is filtered.
        row.counted = !row.encashment && isOrdinaryExpense(expense);
        addName(payments, expense.payment_type);
        // Must come before the row is moved into the vector, as row.person would no longer hold
        // the name afterwards.
        addName(people, row.person);
        rows.expenses.push_back(std::move(row));
    }
    rows.shifts.reserve(data->shifts.size());
    for (const EmployeeShiftRecord& shift : data->shifts) {
        // firstDayOf takes pointers to optional texts, hence this local copy, which lives until
        // the call below has finished. The shift's day is its date, or else the day it started, or
        // else the day it was completed.
        const std::optional<std::string> date = shift.date;
        rows.shifts.push_back(
            {firstDayOf({&date, &shift.started_at, &shift.completed_at}, clock), trimText(shift.employee_name)});
        // Kept apart from the operations' people, because these names are offered only while
        // shifts are shown.
        addName(shiftPeople, shift.employee_name);
    }
    rows.paymentOptions.assign(payments.begin(), payments.end());
    // Copied straight from sorted sets, so both lists of people meet the sorted-input rule of
    // std::set_union later on.
    rows.operationPeople.assign(people.begin(), people.end());
    rows.shiftPeople.assign(shiftPeople.begin(), shiftPeople.end());
    return rows;
}

// Tells whether prepared rows may be used again. The bundle is compared by address and not by
// content, so new data must arrive as a new bundle rather than by changing the old one in place.
bool cashPreparedRowsCurrent(const CashPreparedRows& rows, const CashListBundle* data,
                             const CashEmployeeNames& employees, const Clock& clock) {
    return rows.data == data && rows.employees == employees && rows.preparedOn == localDayOf(clock.now());
}

// Prepares the rows for a single use. The returned view may outlive them, since its row pointers
// lead into inputs.data and its option lists are copies.
CashScreenView buildCashScreenView(const CashScreenInputs& inputs, CashScreenFilters& filters, const Clock& clock) {
    CashPreparedRows rows = prepareCashScreenRows(inputs.data, inputs.employees, clock);
    return buildCashScreenView(inputs, rows, filters, clock);
}

// Expects rows prepared from inputs.data, since both are read with the same index. The rows are
// not const because search texts are filled in on first use, and filters may lose a choice that is
// no longer on offer.
CashScreenView buildCashScreenView(const CashScreenInputs& inputs, CashPreparedRows& rows, CashScreenFilters& filters,
                                   const Clock& clock) {
    CashScreenView view;
    // Shifts that could still be loaded matter only while they are shown; otherwise the button
    // would fetch something the user can't see.
    view.canLoadMore = !inputs.busy && !inputs.periodLoading &&
                       (inputs.operationsHaveMore || (filters.showShifts && inputs.shiftsHaveMore));
    view.loadingMore =
        inputs.periodLoading || inputs.operationsLoadingMore || (filters.showShifts && inputs.shiftsLoadingMore);
    // Only operations count here, because the totals and the operation counts are built from them
    // and not from shifts.
    view.partial = inputs.operationsHaveMore || inputs.operationsLoadingMore || inputs.periodLoading;
    const CashListBundle* data = inputs.data;
    if (data != nullptr) {
        view.paymentOptions = rows.paymentOptions;
        if (filters.showShifts) {
            // Both lists are sorted and free of duplicates, so the union is too: "Анна, Олег" with
            // "Олег, Пётр" gives three names.
            std::set_union(rows.operationPeople.begin(), rows.operationPeople.end(), rows.shiftPeople.begin(),
                           rows.shiftPeople.end(), std::back_inserter(view.employeeOptions));
        } else {
            view.employeeOptions = rows.operationPeople;
        }
    }
    // A choice missing from the options would hide each row while the selector has no entry for
    // it, so it is dropped. This has to follow the filling of the options and precede the
    // filtering below. With a null bundle the options are empty, and both filters are cleared.
    if (!filters.paymentFilter.empty() && !containsName(view.paymentOptions, filters.paymentFilter))
        filters.paymentFilter.clear();
    if (!filters.employeeFilter.empty() && !containsName(view.employeeOptions, filters.employeeFilter))
        filters.employeeFilter.clear();
    std::size_t filteredExpenses = 0;
    if (data != nullptr) {
        // The bounds are read again from the texts and are not swapped, so applyCashDateFilters
        // has to run earlier for a reversed period to work.
        const DayBounds days = dayBoundsOf(parseCashDateBounds(filters, clock));
        const bool searching = !isBlank(filters.searchText);
        // The default matcher is only a placeholder: passes and the shift loop test searching
        // before they touch it.
        const SearchQueryMatcher matcher =
            searching ? buildSearchQueryMatcher(filters.searchText) : SearchQueryMatcher{};
        // A row's search text: from the memo by its fields, else made.
        const auto searchTextOf = [&rows](const std::vector<std::optional<std::string>>& fields) {
            std::size_t size = 0;
            // One marker per field plus its text, so the key is built without growing the string.
            for (const std::optional<std::string>& field : fields) size += 1 + (field ? field->size() : 0);
            std::string key;
            key.reserve(size);
            for (const std::optional<std::string>& field : fields) {
                // The markers keep different rows apart: fields "ab", "c" and "a", "bc" would
                // otherwise give one key. An absent field has its own marker, so it also differs
                // from an empty one.
                if (field) {
                    key += '\x1e';
                    key += *field;
                } else {
                    key += '\x1d';
                }
            }
            // Rows with identical fields share one prepared text through the shared pointer.
            if (const auto found = rows.searchMemo.find(key); found != rows.searchMemo.end()) return found->second;
            // The text is moved out of the earlier memo, which leaves a null pointer there. That
            // entry is not read again, because the same key is found in searchMemo first from now
            // on.
            auto earlier = rows.earlierSearchMemo.find(key);
            std::shared_ptr<const PreparedSearchText> text =
                earlier != rows.earlierSearchMemo.end()
                    ? std::move(earlier->second)
                    : std::make_shared<const PreparedSearchText>(prepareSearchText(fields));
            rows.searchMemo.emplace(std::move(key), text);
            return text;
        };
        // Unequal sizes mean the texts have not been made for these rows yet. Once made, they
        // serve later queries as well, since they depend on the row and not on the search text.
        if (searching && rows.incomeSearch.size() != data->incomes.size()) {
            rows.incomeSearch.clear();
            rows.incomeSearch.reserve(data->incomes.size());
            for (const CashIncomeRecord& r : data->incomes)
                rows.incomeSearch.push_back(
                    searchTextOf(operationSearchFields(r.date, r.category, r.amount, r.payment_type, r.point_name,
                                                       r.actor_name, r.comment, r.local_state)));
        }
        if (searching && rows.expenseSearch.size() != data->expenses.size()) {
            rows.expenseSearch.clear();
            rows.expenseSearch.reserve(data->expenses.size());
            // Goes by index rather than by record, because the person's label comes from the
            // prepared row at the same position.
            for (std::size_t i = 0; i < data->expenses.size(); ++i) {
                const CashOperationRecord& r = data->expenses[i];
                rows.expenseSearch.push_back(
                    searchTextOf(operationSearchFields(r.date, r.category, r.amount, r.payment_type, r.point_name,
                                                       rows.expenses[i].person, r.comment, r.local_state)));
            }
        }
        if (searching && rows.shiftSearch.size() != data->shifts.size()) {
            rows.shiftSearch.clear();
            rows.shiftSearch.reserve(data->shifts.size());
            for (const EmployeeShiftRecord& r : data->shifts)
                rows.shiftSearch.push_back(searchTextOf(shiftSearchFields(r)));
        }
        // What is left belongs to rows that are gone from the bundle. Clearing has to wait until
        // the three lists above are filled, or their texts would be prepared anew.
        if (searching) rows.earlierSearchMemo.clear();
        // The payment and employee filters, the period, then the search.
        const auto passes = [&](const CashPreparedRow& row,
                                const std::vector<std::shared_ptr<const PreparedSearchText>>& search, std::size_t at) {
            if (!filters.paymentFilter.empty() && filters.paymentFilter != row.payment) return false;
            if (!filters.employeeFilter.empty() && filters.employeeFilter != row.personKey) return false;
            if (!days.holds(row.day)) return false;
            // The score is used only as a yes or no; the order of the rows comes from the sort
            // functions. Because of the short circuit, search[at] is not read while the search is
            // blank, when the vector may be empty.
            return !searching || scoreSearchMatch(matcher, *search[at]).has_value();
        };
        for (std::size_t i = 0; i < data->incomes.size(); ++i) {
            const CashPreparedRow& row = rows.incomes[i];
            if (!passes(row, rows.incomeSearch, i)) continue;
            view.incomes.push_back(&data->incomes[i]);
            // A cash correction's row is summed on the side of the row it
            // corrects: the reversal of an expense is less expense.
            if (!row.counted) continue;
            // The second argument says which list the row stands in. A 300-rouble correction of an
            // expense stands among the incomes, yet it lowers the expenses by 30000 kopecks. The
            // net result rises as much as with an income, but the income total is not inflated.
            if (isCorrectionOfTheOtherSide(data->incomes[i].entity_type, true))
                view.expenseKopecks = subtractKopecks(view.expenseKopecks, row.kopecks);
            else
                view.incomeKopecks = addKopecks(view.incomeKopecks, row.kopecks);
        }
        for (std::size_t i = 0; i < data->expenses.size(); ++i) {
            const CashPreparedRow& row = rows.expenses[i];
            if (!passes(row, rows.expenseSearch, i)) continue;
            // Counted before the row is sorted by kind, so expenses that are neither encashments
            // nor ordinary are included.
            ++filteredExpenses;
            // Encashments have their own list and total and do not reduce the net result.
            if (row.encashment) {
                view.encashments.push_back(&data->expenses[i]);
                view.encashmentKopecks = addKopecks(view.encashmentKopecks, row.kopecks);
            } else if (row.counted) {
                view.expenses.push_back(&data->expenses[i]);
                // The mirror case of the incomes: a correction of an income that stands among the
                // expenses lowers the income total.
                if (isCorrectionOfTheOtherSide(data->expenses[i].entity_type, false))
                    view.incomeKopecks = subtractKopecks(view.incomeKopecks, row.kopecks);
                else
                    view.expenseKopecks = addKopecks(view.expenseKopecks, row.kopecks);
            }
        }
        for (std::size_t i = 0; i < data->shifts.size(); ++i) {
            // Shifts have no payment type, so the payment filter does not apply to them. The other
            // three tests match those for operations.
            const CashPreparedShift& row = rows.shifts[i];
            if (!filters.employeeFilter.empty() && filters.employeeFilter != row.employee) continue;
            if (!days.holds(row.day)) continue;
            if (searching && !scoreSearchMatch(matcher, *rows.shiftSearch[i]).has_value()) continue;
            view.shifts.push_back(&data->shifts[i]);
        }
        // Expenses are compared through filteredExpenses, because the two visible lists together
        // may be shorter than the bundle without any filter at work.
        view.filtered = view.incomes.size() != data->incomes.size() || filteredExpenses != data->expenses.size() ||
                        view.shifts.size() != data->shifts.size();
    }
    view.netKopecks = view.incomeKopecks - view.expenseKopecks;
    const std::string counts = " · расходов " + std::to_string(view.expenses.size()) + " · инкассаций " +
                               std::to_string(view.encashments.size());
    // The order of the cases matters: partial is also true while a period is loading, so that case
    // must be tested before it. A partial load reports what was loaded and not what passed the
    // filters: 40 incomes and 25 expenses give "загружено операций 65 · есть ещё".
    if (data == nullptr)
        view.headerLine = "локальный кэш";
    else if (inputs.periodLoading)
        view.headerLine = "загрузка выбранного периода · показаны предыдущие данные";
    else if (view.partial)
        view.headerLine =
            "загружено операций " + std::to_string(data->incomes.size() + data->expenses.size()) + " · есть ещё";
    else if (view.filtered)
        view.headerLine =
            "доходов " + std::to_string(view.incomes.size()) + " из " + std::to_string(data->incomes.size()) + counts;
    else
        view.headerLine = "доходов " + std::to_string(data->incomes.size()) + counts;
    // The key changes with the filters, the shifts switch and whether more operations remain.
    // Sorting is left out, so a new order alone keeps the key. It is taken after invalid choices
    // were cleared above and thus describes the filters really applied.
    std::size_t hash = 0;
    // Shifting the previous hash into each step makes the order count, so the same text in the
    // search box and in the payment filter is not simply interchangeable.
    const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    for (const std::string* part : {&filters.searchText, &filters.paymentFilter, &filters.employeeFilter,
                                    &filters.dateFromText, &filters.dateToText})
        mix(std::hash<std::string>{}(*part));
    mix(filters.showShifts ? 1 : 2);
    mix(inputs.operationsHaveMore ? 3 : 4);
    view.resetKey = hash;
    return view;
}

// Both variants keep the same order and number of captions, so a tile's position means the same
// thing whether or not the load is partial.
std::vector<std::string> cashTileCaptions(bool partial) {
    if (partial)
        return {"Доходы (загружено)", "Расходы (загружено)", "Инкассация (загружено)", "Итого по загруженному",
                "Наличными"};
    return {"Доходы", "Расходы", "Инкассация", "Итого", "Наличными"};
}

// The limits are strict: 1201 gives five columns, 1200 gives four and 1000 gives two.
int cashTileColumns(int width) {
    if (width > 1200) return 5;
    if (width > 1000) return 4;
    return 2;
}

// The values are matched to the fields by position, so their order must follow the declaration of
// CashJournalRow. Swapping two texts would still compile. The record itself is kept in the row,
// because the menu and history functions tell an income from an expense by which of the two is
// filled.
CashJournalRow cashJournalRowOf(const CashIncomeRecord& income) {
    return CashJournalRow{income.occurred_at,
                          income.modified_by_name,
                          income.correction_note,
                          income.id,
                          income.date,
                          income.category,
                          income.amount,
                          income.payment_type,
                          income.point_name,
                          income.actor_name,
                          income.comment,
                          income.local_state,
                          income,
                          std::nullopt};
}

// Follows the same positions as the income form, but the last two are reversed: no income, then
// the expense. The person is the resolved employee label rather than the plain actor's name.
CashJournalRow cashJournalRowOf(const CashOperationRecord& expense, const CashEmployeeNames& employees) {
    return CashJournalRow{expense.occurred_at,
                          expense.modified_by_name,
                          expense.correction_note,
                          expense.id,
                          expense.date,
                          expense.category,
                          expense.amount,
                          expense.payment_type,
                          expense.point_name,
                          cashExpenseEmployeeLabel(expense, employees),
                          expense.comment,
                          expense.local_state,
                          std::nullopt,
                          expense};
}

std::vector<CashJournalRow> buildCashJournalRows(const std::vector<CashIncomeRecord>& incomes,
                                                 const std::vector<CashOperationRecord>& expenses,
                                                 const CashEmployeeNames& employees, const std::string& sortKey,
                                                 bool ascending) {
    std::vector<CashJournalRow> rows;
    // Builds one table at a time: if there are incomes, the expenses are not looked at. Two empty
    // inputs count as an income table and give an empty result.
    const bool incomeTable = !incomes.empty() || expenses.empty();
    if (incomeTable) {
        rows.reserve(incomes.size());
        for (const CashIncomeRecord& income : incomes) rows.push_back(cashJournalRowOf(income));
    } else {
        rows.reserve(expenses.size());
        for (const CashOperationRecord& expense : expenses) rows.push_back(cashJournalRowOf(expense, employees));
    }
    // The keys once per row, not per comparison.
    const int slot = sortTextSlot(sortKey);
    std::vector<std::string> texts;
    std::vector<JournalSortKey> keys;
    texts.reserve(rows.size());
    keys.reserve(rows.size());
    for (const CashJournalRow& row : rows) {
        texts.push_back(slot == 0   ? toLowerText(row.category)
                        : slot == 1 ? toLowerText(row.paymentType)
                        : slot == 2 ? toLowerText(row.pointName)
                                    : std::string());
    }
    // The keys point into texts, so this needs its own loop after texts is complete; growing that
    // vector would leave the pointers dangling. The time is not parsed for a text order, which
    // doesn't compare it.
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({rows[i].id, rows[i].amount, slot >= 0 ? 0 : rowTimeKey(rows[i]), &texts[i]});
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ascending ? compareJournalSortKeys(keys[a], keys[b], sortKey)
                         : compareJournalSortKeys(keys[b], keys[a], sortKey);
    });
    std::vector<CashJournalRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in order, so no row is moved twice. The keys refer to texts and not
    // to rows, and the sort is finished by now.
    for (const std::size_t i : order) sorted.push_back(std::move(rows[i]));
    return sorted;
}

// Compares two rows in ascending order by the same rules as buildCashJournalRows. It prepares the
// keys anew on each call, so sorting a whole list is better left to that function.
bool compareCashJournalRows(const CashJournalRow& a, const CashJournalRow& b, const std::string& sortKey) {
    const int slot = sortTextSlot(sortKey);
    const auto textOf = [slot](const CashJournalRow& row) {
        if (slot == 0) return toLowerText(row.category);
        if (slot == 1) return toLowerText(row.paymentType);
        if (slot == 2) return toLowerText(row.pointName);
        return std::string();
    };
    // Named locals, because the keys below keep pointers to them during the comparison.
    const std::string ta = textOf(a);
    const std::string tb = textOf(b);
    // Spares the date parsing when the order does not look at the time.
    const bool timed = slot < 0 && sortKey != "id" && sortKey != "amount";
    return compareJournalSortKeys({a.id, a.amount, timed ? rowTimeKey(a) : 0, &ta},
                                  {b.id, b.amount, timed ? rowTimeKey(b) : 0, &tb}, sortKey);
}

// The shown pointers must come from rows.data->incomes, as they do in a view built from the same
// rows. Without a bundle the list is left as it is.
void sortCashIncomeRows(CashPreparedRows& rows, std::vector<const CashIncomeRecord*>& shown, const std::string& sortKey,
                        bool ascending) {
    if (rows.data == nullptr) return;
    sortShownRows(rows.data->incomes, rows.incomes, rows.incomeSortTexts, shown, sortKey, ascending);
}

void sortCashExpenseRows(CashPreparedRows& rows, std::vector<const CashOperationRecord*>& shown,
                         const std::string& sortKey, bool ascending) {
    if (rows.data == nullptr) return;
    sortShownRows(rows.data->expenses, rows.expenses, rows.expenseSortTexts, shown, sortKey, ascending);
}

// Compares the folded short names, so letter case, "ё" and punctuation do not matter. A name that
// folds to nothing matches no one, not even another blank name.
bool isSamePersonName(const std::string& person, const std::string& modifiedBy) {
    const std::string other = personKey(modifiedBy);
    return !other.empty() && other == personKey(person);
}

std::set<std::string> cashCategorySampleWords(int count, const std::function<std::string(int)>& categoryTitleOf) {
    std::set<std::string> words;
    // The title is requested for the first kCashCategorySampleRows rows at most, however long the
    // table is. A count of zero or less gives an empty set.
    for (int i = 0; i < std::min(count, kCashCategorySampleRows); ++i) {
        const std::string text = categoryTitleOf(i);
        std::vector<std::string> title;
        for (std::size_t at = 0; at < text.size();) {
            // Without a further space the word ends at the end of the text, and the step past it
            // then finishes the loop.
            const std::size_t end = std::min(text.find(' ', at), text.size());
            // Leading or repeated spaces give an empty piece, which is skipped.
            if (end > at) title.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        // A word from a longer title gets an ellipsis: "Без категории" yields "Без …" and
        // "категории …", while a one-word title is added as it is.
        for (const std::string& word : title) words.insert(title.size() > 1 ? word + " …" : word);
    }
    return words;
}

CashJournalCells cashJournalCells(const CashJournalRow& row) {
    CashJournalCells cells;
    const std::optional<Instant> at = localOccurredAt(row.occurredAt);
    // A time is shown only when the exact moment is known. With the plain date alone the time
    // stays empty, and a date that can't be read is shown as it was stored.
    if (at) {
        cells.dayTitle = dayText(*at);
        const CalendarFields f = at->fields();
        cells.timeSubtitle = twoDigits(f.hour) + ":" + twoDigits(f.minute);
    } else if (const std::optional<Instant> day = parseFlexibleDate(std::string_view(row.date))) {
        cells.dayTitle = dayText(day->toLocal());
    } else {
        cells.dayTitle = row.date;
    }
    // A blank category is not passed on for translation. The title then reads "Без категории", but
    // the hint leaves the line out, since it would tell the user nothing.
    const std::string label = trimText(row.category).empty() ? std::string() : localizeCashCategoryLabel(row.category);
    cells.categoryTitle = label.empty() ? "Без категории" : label;
    std::vector<std::string> notes;
    std::vector<std::string> hints;
    if (!label.empty()) hints.push_back(label);
    // Comment and correction note go to both the subtitle and the hint; blank ones are skipped so
    // that no stray separators appear.
    for (const std::string* part : {&row.comment, &row.correctionNote}) {
        if (trimText(*part).empty()) continue;
        notes.push_back(*part);
        hints.push_back(*part);
    }
    cells.categorySubtitle = joinTexts(notes, " · ");
    cells.categoryHint = joinTexts(hints, "\n");
    cells.amount = formatRublesExact(row.amount);
    cells.pointTitle = trimText(row.pointName).empty() ? "-" : row.pointName;
    std::vector<std::string> subtitle;
    if (!trimText(row.person).empty()) subtitle.push_back(shortEmployeeName(trimText(row.person)));
    const std::string modifiedBy = trimText(row.modifiedByName);
    // Who processed the row is shown in the cell only if it was someone else, while the hint below
    // names that person in either case.
    if (!modifiedBy.empty() && !isSamePersonName(row.person, modifiedBy))
        subtitle.push_back("провёл " + shortEmployeeName(modifiedBy));
    // A non-blank local state marks the record as queued. cashShiftCells uses the same mark for
    // shifts.
    if (!trimText(row.localState).empty()) subtitle.push_back("очередь");
    cells.pointSubtitle = joinTexts(subtitle, " · ");
    std::vector<std::string> hint;
    if (!trimText(row.pointName).empty()) hint.push_back(row.pointName);
    if (!trimText(row.person).empty()) hint.push_back(row.person);
    if (!modifiedBy.empty()) hint.push_back("Провёл: " + modifiedBy);
    cells.pointHint = joinTexts(hint, "\n");
    return cells;
}

// The ids given here are the ones handleCashJournalAction understands, so a new entry needs a
// branch there as well.
std::vector<CashJournalMenuEntry> cashJournalMenu(const CashJournalRow& row, bool incomeTable,
                                                  const CashJournalRights& rights) {
    const RowKind kind = rowKindOf(row, incomeTable, rights);
    const bool incomeChangeable = incomeChangeableInPlace(kind, rights);
    std::vector<CashJournalMenuEntry> entries;
    // The condition reads as a choice between two rules. An income can be opened outside
    // adminOnNext, or under it only if it may be changed in place. For an expense, rowKindOf has
    // already decided.
    if (incomeTable ? !rights.adminOnNext || incomeChangeable : kind.mayOpen) {
        CashJournalMenuEntry open{"open", "", CashJournalIcon::edit};
        if (incomeTable) {
            open.label = incomeChangeable ? "Изменить доход" : "Открыть доход";
            open.icon = incomeChangeable ? CashJournalIcon::edit : CashJournalIcon::openInNew;
        } else if (kind.salaryPayout) {
            open.label = "Изменить способ выдачи";
            open.icon = CashJournalIcon::payments;
        } else if (kind.advance) {
            open.label = "Изменить аванс";
            open.icon = CashJournalIcon::priceChange;
        } else {
            open.label = kind.editableInPlace ? "Изменить расход" : "Редактировать расход";
        }
        entries.push_back(open);
    }
    // Salary payouts and advances never get this entry. Under adminOnNext it is also limited to
    // standalone records, and the wording changes from deleting to cancelling while the id stays
    // "delete".
    if (!incomeTable && rights.canDeleteExpenses && !kind.salaryPayout && !kind.advance &&
        (!rights.adminOnNext || kind.editableInPlace)) {
        entries.push_back(kind.editableInPlace
                              ? CashJournalMenuEntry{"delete", "Отменить расход", CashJournalIcon::cancel}
                              : CashJournalMenuEntry{"delete", "Удалить расход", CashJournalIcon::remove});
    }
    if (incomeTable && rights.canDeleteIncome && (!rights.adminOnNext || kind.editableInPlace)) {
        entries.push_back(kind.editableInPlace
                              ? CashJournalMenuEntry{"delete", "Отменить доход", CashJournalIcon::cancel}
                              : CashJournalMenuEntry{"delete", "Удалить доход", CashJournalIcon::remove});
    }
    // For records that belong to another entity. The click leads to the income or expense action,
    // not to a direct deletion.
    if (kind.cancellableOwned) {
        entries.push_back(
            {"cancel_owned", incomeTable ? "Отменить доход…" : "Отменить расход…", CashJournalIcon::cancel});
    }
    // History and refresh need no rights, so the menu is never empty.
    entries.push_back({"history", "История", CashJournalIcon::history});
    entries.push_back({"refresh", "Обновить", CashJournalIcon::refresh});
    return entries;
}

// Works out the row's kind again from the rights passed in, rather than relying on what the menu
// offered. An action whose record or right is absent ends as nothing.
CashJournalOutcome handleCashJournalAction(const std::string& id, const CashJournalRow& row, bool incomeTable,
                                           const CashJournalRights& rights) {
    const RowKind kind = rowKindOf(row, incomeTable, rights);
    if (id == "open") {
        if (!incomeTable && row.expense)
            return kind.editableInPlace ? CashJournalOutcome::editExpense : CashJournalOutcome::correctExpense;
        if (incomeTable)
            return incomeChangeableInPlace(kind, rights) && row.income ? CashJournalOutcome::openIncome
                                                                       : CashJournalOutcome::history;
        return CashJournalOutcome::nothing;
    }
    if (id == "delete") {
        if (incomeTable && row.income && rights.canDeleteIncome) return CashJournalOutcome::deleteIncome;
        if (!incomeTable && row.expense && rights.canDeleteExpenses && !kind.salaryPayout && !kind.advance)
            return CashJournalOutcome::deleteExpense;
        return CashJournalOutcome::nothing;
    }
    if (id == "cancel_owned") {
        // Uses the same outcomes as opening for a change, and requires the matching action to be
        // present.
        if (incomeTable && row.income && rights.hasOpenIncome) return CashJournalOutcome::openIncome;
        if (!incomeTable && row.expense && rights.hasEditExpense) return CashJournalOutcome::editExpense;
        return CashJournalOutcome::nothing;
    }
    if (id == "history") return CashJournalOutcome::history;
    if (id == "refresh") return CashJournalOutcome::refresh;
    return CashJournalOutcome::nothing;
}

// Returns the title and the id under which to look up the history. The local id is preferred; if
// it is blank, the row's number is used, so income 42 without a local id gives "доход #42" and
// "42".
std::pair<std::string, std::string> cashRowHistoryTarget(const CashJournalRow& row) {
    const std::string title = std::string(row.income ? "доход" : "расход") + " #" + std::to_string(row.id);
    std::string local = row.income ? trimText(row.income->local_income_id.value_or(""))
                                   : (row.expense ? trimText(row.expense->local_expense_id.value_or("")) : "");
    if (local.empty()) local = std::to_string(row.id);
    return {title, local};
}

// Grows with the rows up to eight and then stays fixed: 3 rows give 40 + 58 * 3 = 214, while 8 or
// more give 504. An empty table gets a height of its own.
int cashOperationsTableHeight(std::size_t rows) {
    if (rows == 0) return 120;
    return 40 + 58 * static_cast<int>(std::min<std::size_t>(rows, 8));
}

CashShiftCells cashShiftCells(const EmployeeShiftRecord& shift) {
    CashShiftCells cells;
    cells.active = normalizedKey(shift.status) == "active";
    // A shift without a name is labelled by its employee id, or by "-" if that is absent too.
    cells.title = trimText(shift.employee_name).empty()
                      ? "Сотрудник #" + (shift.employee_id ? std::to_string(*shift.employee_id) : std::string("-"))
                      : shift.employee_name;
    std::vector<std::string> parts;
    if (!trimText(shift.date).empty()) parts.push_back(shift.date);
    if (shift.started_at && !trimText(*shift.started_at).empty())
        parts.push_back("старт " + formatShortLocalDateTime(std::string_view(*shift.started_at)));
    if (shift.completed_at && !trimText(*shift.completed_at).empty())
        parts.push_back("финиш " + formatShortLocalDateTime(std::string_view(*shift.completed_at)));
    cells.subtitle = joinTexts(parts, " · ");
    cells.cashTitle = "ожидается " + formatRublesExact(shift.cash_expected);
    cells.cashSubtitle =
        "начало " + formatRublesExact(shift.cash_start) + " · факт " + formatRublesExact(shift.cash_end);
    // A queued record takes precedence over the shift's own status: it reads "очередь" and is
    // accented even if the shift is closed. The active flag still reports the real status.
    if (!trimText(shift.local_state).empty()) {
        cells.status = "очередь";
        cells.accent = true;
    } else {
        cells.status = cells.active ? "активна" : "закрыта";
        cells.accent = cells.active;
    }
    return cells;
}

}  // namespace nurv
