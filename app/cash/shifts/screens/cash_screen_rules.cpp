#include "cash/shifts/screens/cash_screen_rules.h"

#include "bookings/rules/date_range.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/cash_row_tests.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/screens/dialogs/expense_editor_rules.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "shell/search/search_query_matcher.h"
#include "ui/user_view_preference.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

namespace nurv {

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

std::string wholeAmountText(double amount) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", amount);
    return buffer;
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string dayText(const Instant& at) {
    const CalendarFields f = at.fields();
    return twoDigits(f.day) + "." + twoDigits(f.month) + "." + std::to_string(f.year);
}

std::optional<Instant> localOccurredAt(const std::optional<std::string>& occurredAt) {
    if (!occurredAt) return std::nullopt;
    const std::optional<Instant> at = Instant::parseIso8601(trimText(*occurredAt));
    if (!at) return std::nullopt;
    return at->toLocal();
}

bool passesCommonRule(const CashScreenFilters& filters, const CashDateBounds& bounds, const Clock& clock,
                      const std::string& date, const std::string& category, double amount,
                      const std::string& paymentType, const std::string& pointName, const std::string& person,
                      const std::string& comment, const std::string& localState) {
    if (!filters.paymentFilter.empty() && filters.paymentFilter != trimText(paymentType)) return false;
    if (!filters.employeeFilter.empty() && filters.employeeFilter != trimText(person)) return false;
    if (!matchesSearchQuery(filters.searchText, {date, localizeCashCategoryLabel(category), wholeAmountText(amount),
                                                 paymentType, pointName, person, comment, localState}))
        return false;
    return isDateWithinRange({date}, bounds.from, bounds.to, clock);
}

void addName(std::set<std::string>& names, const std::string& name) {
    std::string trimmed = trimText(name);
    if (!trimmed.empty()) names.insert(std::move(trimmed));
}

std::int64_t rowTimeKey(const CashJournalRow& row) {
    if (const std::optional<Instant> at = localOccurredAt(row.occurredAt)) return at->microsSinceEpoch();
    if (const std::optional<Instant> day = parseFlexibleDate(std::string_view(row.date)))
        return day->microsSinceEpoch();
    static const std::int64_t kEpoch1900 =
        Instant::fromUtcFields(CalendarFields{1900, 1, 1, 0, 0, 0, 0})->microsSinceEpoch();
    return kEpoch1900;
}

// Short, lower-case, "ё" as "е" and only letters and digits.
std::string personKey(const std::string& name) {
    const std::string lowered = foldYo(toLowerText(shortEmployeeName(trimText(name))));
    const QString text = QString::fromStdString(lowered);
    QString kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'а' && u <= u'я')) kept.append(c);
    }
    return kept.toStdString();
}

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

struct RowKind {
    bool salaryPayout = false;
    bool advance = false;
    bool standalone = false;
    bool editableInPlace = false;
    bool cancellableOwned = false;
    bool mayOpen = false;
};

RowKind rowKindOf(const CashJournalRow& row, bool incomeTable, const CashJournalRights& rights) {
    RowKind kind;
    kind.salaryPayout = !incomeTable && row.expense && isSalaryPayoutRow(*row.expense);
    kind.advance = !incomeTable && row.expense && isAdvanceCashRow(*row.expense);
    kind.standalone = isStandaloneRecord(row, incomeTable);
    const bool hasAction = incomeTable ? rights.hasOpenIncome : rights.hasEditExpense;
    kind.editableInPlace = rights.adminOnNext && kind.standalone && hasAction;
    kind.cancellableOwned = rights.superAdminOnNext && !kind.standalone && hasAction;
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

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> cashScreenPreferenceNames() {
    return {kCashSearchPreference,  kCashPaymentPreference, kCashEmployeePreference,
            kCashSortKeyPreference, kCashSortAscPreference, kCashShowShiftsPreference};
}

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

void applyCashSortClick(std::string& sortKey, bool& ascending, const std::string& key) {
    if (sortKey == key) {
        ascending = !ascending;
    } else {
        sortKey = key;
        ascending = false;
    }
}

CashDateBounds parseCashDateBounds(const CashScreenFilters& filters, const Clock& clock) {
    return {parseFlexibleDate(std::string_view(filters.dateFromText), clock),
            parseFlexibleDate(std::string_view(filters.dateToText), clock)};
}

CashDateBounds applyCashDateFilters(CashScreenFilters& filters, const Clock& clock) {
    CashDateBounds bounds = parseCashDateBounds(filters, clock);
    if (bounds.from && bounds.to && *bounds.from > *bounds.to) {
        std::swap(bounds.from, bounds.to);
        filters.dateFromText = formatDateDayMonthYear(bounds.from->toLocal());
        filters.dateToText = formatDateDayMonthYear(bounds.to->toLocal());
    }
    return bounds;
}

std::pair<std::string, std::string> cashDateFieldTexts(const std::optional<Instant>& from,
                                                       const std::optional<Instant>& to, const Clock& clock) {
    if (!from && !to) return {};
    const Instant today = clock.now().toLocal();
    return {formatDateDayMonthYear(from ? from->toLocal() : today), formatDateDayMonthYear(to ? to->toLocal() : today)};
}

std::string cashExpenseEmployeeLabel(const CashOperationRecord& row, const CashEmployeeNames& employees) {
    if (row.employee_id) {
        for (const auto& [id, name] : employees) {
            if (id != *row.employee_id) continue;
            std::string trimmed = trimText(name);
            if (!trimmed.empty()) return trimmed;
            break;
        }
        return "Сотрудник #" + std::to_string(*row.employee_id);
    }
    return row.actor_name;
}

bool cashIncomeMatchesFilters(const CashIncomeRecord& row, const CashScreenFilters& filters,
                              const CashDateBounds& bounds, const Clock& clock) {
    return passesCommonRule(filters, bounds, clock, row.date, row.category, row.amount, row.payment_type,
                            row.point_name, row.actor_name, row.comment, row.local_state);
}

bool cashExpenseMatchesFilters(const CashOperationRecord& row, const CashEmployeeNames& employees,
                               const CashScreenFilters& filters, const CashDateBounds& bounds, const Clock& clock) {
    return passesCommonRule(filters, bounds, clock, row.date, row.category, row.amount, row.payment_type,
                            row.point_name, cashExpenseEmployeeLabel(row, employees), row.comment, row.local_state);
}

bool cashShiftMatchesFilters(const EmployeeShiftRecord& row, const CashScreenFilters& filters,
                             const CashDateBounds& bounds, const Clock& clock) {
    if (!filters.employeeFilter.empty() && filters.employeeFilter != trimText(row.employee_name)) return false;
    if (!matchesSearchQuery(filters.searchText, {row.employee_name, row.point_name, row.date, row.status,
                                                 row.started_at, row.completed_at, row.local_state}))
        return false;
    return isDateWithinRange({row.date, row.started_at, row.completed_at}, bounds.from, bounds.to, clock);
}

CashScreenView buildCashScreenView(const CashScreenInputs& inputs, CashScreenFilters& filters, const Clock& clock) {
    CashScreenView view;
    view.canLoadMore = !inputs.busy && !inputs.periodLoading &&
                       (inputs.operationsHaveMore || (filters.showShifts && inputs.shiftsHaveMore));
    view.loadingMore =
        inputs.periodLoading || inputs.operationsLoadingMore || (filters.showShifts && inputs.shiftsLoadingMore);
    view.partial = inputs.operationsHaveMore || inputs.operationsLoadingMore || inputs.periodLoading;
    const CashListBundle* data = inputs.data;
    if (data != nullptr) {
        std::set<std::string> payments;
        std::set<std::string> people;
        for (const CashIncomeRecord& row : data->incomes) {
            addName(payments, row.payment_type);
            addName(people, row.actor_name);
        }
        for (const CashOperationRecord& row : data->expenses) {
            addName(payments, row.payment_type);
            addName(people, cashExpenseEmployeeLabel(row, inputs.employees));
        }
        if (filters.showShifts) {
            for (const EmployeeShiftRecord& row : data->shifts) addName(people, row.employee_name);
        }
        view.paymentOptions.assign(payments.begin(), payments.end());
        view.employeeOptions.assign(people.begin(), people.end());
    }
    if (!filters.paymentFilter.empty() && !containsName(view.paymentOptions, filters.paymentFilter))
        filters.paymentFilter.clear();
    if (!filters.employeeFilter.empty() && !containsName(view.employeeOptions, filters.employeeFilter))
        filters.employeeFilter.clear();
    std::size_t filteredExpenses = 0;
    if (data != nullptr) {
        const CashDateBounds bounds = parseCashDateBounds(filters, clock);
        for (const CashIncomeRecord& row : data->incomes) {
            if (!cashIncomeMatchesFilters(row, filters, bounds, clock)) continue;
            view.incomes.push_back(row);
            if (!isDepositOperation(row)) view.incomeKopecks += cashAmountKopecks(row.amount);
        }
        for (const CashOperationRecord& row : data->expenses) {
            if (!cashExpenseMatchesFilters(row, inputs.employees, filters, bounds, clock)) continue;
            ++filteredExpenses;
            if (isEncashmentOperation(row)) {
                view.encashments.push_back(row);
                view.encashmentKopecks += cashAmountKopecks(row.amount);
            } else if (isOrdinaryExpense(row)) {
                view.expenses.push_back(row);
                view.expenseKopecks += cashAmountKopecks(row.amount);
            }
        }
        for (const EmployeeShiftRecord& row : data->shifts) {
            if (cashShiftMatchesFilters(row, filters, bounds, clock)) view.shifts.push_back(row);
        }
        view.filtered = view.incomes.size() != data->incomes.size() || filteredExpenses != data->expenses.size() ||
                        view.shifts.size() != data->shifts.size();
    }
    view.netKopecks = view.incomeKopecks - view.expenseKopecks;
    const std::string counts = " · расходов " + std::to_string(view.expenses.size()) + " · инкассаций " +
                               std::to_string(view.encashments.size());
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
    std::size_t hash = 0;
    const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    for (const std::string* part : {&filters.searchText, &filters.paymentFilter, &filters.employeeFilter,
                                    &filters.dateFromText, &filters.dateToText})
        mix(std::hash<std::string>{}(*part));
    mix(filters.showShifts ? 1 : 2);
    mix(inputs.operationsHaveMore ? 3 : 4);
    view.resetKey = hash;
    return view;
}

std::vector<std::string> cashTileCaptions(bool partial) {
    if (partial)
        return {"Доходы (загружено)", "Расходы (загружено)", "Инкассация (загружено)", "Итого по загруженному",
                "Наличными"};
    return {"Доходы", "Расходы", "Инкассация", "Итого", "Наличными"};
}

int cashTileColumns(int width) {
    if (width > 1200) return 5;
    if (width > 1000) return 4;
    return 2;
}

std::vector<CashJournalRow> buildCashJournalRows(const std::vector<CashIncomeRecord>& incomes,
                                                 const std::vector<CashOperationRecord>& expenses,
                                                 const CashEmployeeNames& employees, const std::string& sortKey,
                                                 bool ascending) {
    std::vector<CashJournalRow> rows;
    const bool incomeTable = !incomes.empty() || expenses.empty();
    if (incomeTable) {
        rows.reserve(incomes.size());
        for (const CashIncomeRecord& income : incomes) {
            rows.push_back(CashJournalRow{income.occurred_at, income.modified_by_name, income.correction_note,
                                          income.id, income.date, income.category, income.amount, income.payment_type,
                                          income.point_name, income.actor_name, income.comment, income.local_state,
                                          income, std::nullopt});
        }
    } else {
        rows.reserve(expenses.size());
        for (const CashOperationRecord& expense : expenses) {
            rows.push_back(CashJournalRow{expense.occurred_at, expense.modified_by_name, expense.correction_note,
                                          expense.id, expense.date, expense.category, expense.amount,
                                          expense.payment_type, expense.point_name,
                                          cashExpenseEmployeeLabel(expense, employees), expense.comment,
                                          expense.local_state, std::nullopt, expense});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [&sortKey, ascending](const CashJournalRow& a, const CashJournalRow& b) {
        return ascending ? compareCashJournalRows(a, b, sortKey) : compareCashJournalRows(b, a, sortKey);
    });
    return rows;
}

bool compareCashJournalRows(const CashJournalRow& a, const CashJournalRow& b, const std::string& sortKey) {
    if (sortKey == "id") return a.id < b.id;
    if (sortKey == "amount") return a.amount < b.amount;
    if (sortKey == "category") return toLowerText(a.category) < toLowerText(b.category);
    if (sortKey == "payment") return toLowerText(a.paymentType) < toLowerText(b.paymentType);
    if (sortKey == "point") return toLowerText(a.pointName) < toLowerText(b.pointName);
    const std::int64_t ta = rowTimeKey(a);
    const std::int64_t tb = rowTimeKey(b);
    if (ta != tb) return ta < tb;
    return a.id < b.id;
}

bool isSamePersonName(const std::string& person, const std::string& modifiedBy) {
    const std::string other = personKey(modifiedBy);
    return !other.empty() && other == personKey(person);
}

CashJournalCells cashJournalCells(const CashJournalRow& row) {
    CashJournalCells cells;
    const std::optional<Instant> at = localOccurredAt(row.occurredAt);
    if (at) {
        cells.dayTitle = dayText(*at);
        const CalendarFields f = at->fields();
        cells.timeSubtitle = twoDigits(f.hour) + ":" + twoDigits(f.minute);
    } else if (const std::optional<Instant> day = parseFlexibleDate(std::string_view(row.date))) {
        cells.dayTitle = dayText(day->toLocal());
    } else {
        cells.dayTitle = row.date;
    }
    const std::string label = trimText(row.category).empty() ? std::string() : localizeCashCategoryLabel(row.category);
    cells.categoryTitle = label.empty() ? "Без категории" : label;
    std::vector<std::string> notes;
    std::vector<std::string> hints;
    if (!label.empty()) hints.push_back(label);
    for (const std::string* part : {&row.comment, &row.correctionNote}) {
        if (trimText(*part).empty()) continue;
        notes.push_back(*part);
        hints.push_back(*part);
    }
    cells.categorySubtitle = joinTexts(notes, " · ");
    cells.categoryHint = joinTexts(hints, "\n");
    cells.amount = formatRublesWhole(row.amount);
    cells.pointTitle = trimText(row.pointName).empty() ? "-" : row.pointName;
    std::vector<std::string> subtitle;
    if (!trimText(row.person).empty()) subtitle.push_back(shortEmployeeName(trimText(row.person)));
    const std::string modifiedBy = trimText(row.modifiedByName);
    if (!modifiedBy.empty() && !isSamePersonName(row.person, modifiedBy))
        subtitle.push_back("провёл " + shortEmployeeName(modifiedBy));
    if (!trimText(row.localState).empty()) subtitle.push_back("очередь");
    cells.pointSubtitle = joinTexts(subtitle, " · ");
    std::vector<std::string> hint;
    if (!trimText(row.pointName).empty()) hint.push_back(row.pointName);
    if (!trimText(row.person).empty()) hint.push_back(row.person);
    if (!modifiedBy.empty()) hint.push_back("Провёл: " + modifiedBy);
    cells.pointHint = joinTexts(hint, "\n");
    return cells;
}

std::vector<CashJournalMenuEntry> cashJournalMenu(const CashJournalRow& row, bool incomeTable,
                                                  const CashJournalRights& rights) {
    const RowKind kind = rowKindOf(row, incomeTable, rights);
    std::vector<CashJournalMenuEntry> entries;
    if ((incomeTable && (!rights.adminOnNext || kind.editableInPlace)) || kind.mayOpen) {
        CashJournalMenuEntry open{"open", "", CashJournalIcon::edit};
        if (incomeTable) {
            open.label = kind.editableInPlace ? "Изменить доход" : "Открыть доход";
            open.icon = kind.editableInPlace ? CashJournalIcon::edit : CashJournalIcon::openInNew;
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
    if (kind.cancellableOwned) {
        entries.push_back(
            {"cancel_owned", incomeTable ? "Отменить доход…" : "Отменить расход…", CashJournalIcon::cancel});
    }
    entries.push_back({"history", "История", CashJournalIcon::history});
    entries.push_back({"refresh", "Обновить", CashJournalIcon::refresh});
    return entries;
}

CashJournalOutcome handleCashJournalAction(const std::string& id, const CashJournalRow& row, bool incomeTable,
                                           const CashJournalRights& rights) {
    const RowKind kind = rowKindOf(row, incomeTable, rights);
    if (id == "open") {
        if (!incomeTable && row.expense)
            return kind.editableInPlace ? CashJournalOutcome::editExpense : CashJournalOutcome::correctExpense;
        if (incomeTable)
            return kind.editableInPlace && row.income ? CashJournalOutcome::openIncome : CashJournalOutcome::history;
        return CashJournalOutcome::nothing;
    }
    if (id == "delete") {
        if (incomeTable && row.income && rights.canDeleteIncome) return CashJournalOutcome::deleteIncome;
        if (!incomeTable && row.expense && rights.canDeleteExpenses && !kind.salaryPayout && !kind.advance)
            return CashJournalOutcome::deleteExpense;
        return CashJournalOutcome::nothing;
    }
    if (id == "cancel_owned") {
        if (incomeTable && row.income && rights.hasOpenIncome) return CashJournalOutcome::openIncome;
        if (!incomeTable && row.expense && rights.hasEditExpense) return CashJournalOutcome::editExpense;
        return CashJournalOutcome::nothing;
    }
    if (id == "history") return CashJournalOutcome::history;
    if (id == "refresh") return CashJournalOutcome::refresh;
    return CashJournalOutcome::nothing;
}

std::pair<std::string, std::string> cashRowHistoryTarget(const CashJournalRow& row) {
    const std::string title = std::string(row.income ? "доход" : "расход") + " #" + std::to_string(row.id);
    std::string local = row.income ? trimText(row.income->local_income_id.value_or(""))
                                   : (row.expense ? trimText(row.expense->local_expense_id.value_or("")) : "");
    if (local.empty()) local = std::to_string(row.id);
    return {title, local};
}

int cashOperationsTableHeight(std::size_t rows) {
    if (rows == 0) return 120;
    return 40 + 58 * static_cast<int>(std::min<std::size_t>(rows, 8));
}

CashShiftCells cashShiftCells(const EmployeeShiftRecord& shift) {
    CashShiftCells cells;
    cells.active = normalizedKey(shift.status) == "active";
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
    cells.cashTitle = "ожидается " + formatRublesWhole(shift.cash_expected);
    cells.cashSubtitle =
        "начало " + formatRublesWhole(shift.cash_start) + " · факт " + formatRublesWhole(shift.cash_end);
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
