/*
 * Checks the rules behind the cash screen without a window: filtering, totals, header texts,
 * stored filters, journal order, cells, row menus and actions. A bundle of incomes, expenses and
 * shifts goes into buildCashScreenView together with the filters, and the view returns pointers
 * into that bundle with sums in kopecks. Building may also rewrite the filters it is given, so
 * tests read them back afterwards. Rows can be prepared once and reused for several filters, and
 * the results are compared with plain row-by-row tests defined here.
 */
#include "cash/shifts/screens/cash_screen_rules.h"

#include "bookings/rules/date_range.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <type_traits>
#include <vector>

namespace nurv {
namespace {

using testing::FakeClock;

// The filters' plain row tests, one row at a time, that the screen's
// prepared and memoised filtering must agree with.
bool cashIncomeMatchesFilters(const CashIncomeRecord& row, const CashScreenFilters& filters,
                              const CashDateBounds& bounds, const Clock& clock) {
    // An income is matched by its actor's name; there is no lookup in the employee directory as
    // there is for expenses.
    return cashRowMatchesFilters(filters, bounds, clock, row.date, row.category, row.amount, row.payment_type,
                                 row.point_name, row.actor_name, row.comment, row.local_state);
}

// The employee compared is the label shown for the row, which prefers the directory's name for
// employee_id to the stored actor name. Filtering by the raw actor name would miss rows that show
// somebody else.
bool cashExpenseMatchesFilters(const CashOperationRecord& row, const CashEmployeeNames& employees,
                               const CashScreenFilters& filters, const CashDateBounds& bounds, const Clock& clock) {
    return cashRowMatchesFilters(filters, bounds, clock, row.date, row.category, row.amount, row.payment_type,
                                 row.point_name, cashExpenseEmployeeLabel(row, employees), row.comment,
                                 row.local_state);
}

bool cashShiftMatchesFilters(const EmployeeShiftRecord& row, const CashScreenFilters& filters,
                             const CashDateBounds& bounds, const Clock& clock) {
    // The row's name is trimmed before the comparison, and the filter's value is taken as it is.
    // The payment filter is not looked at, since a shift has no payment type.
    if (!filters.employeeFilter.empty() && filters.employeeFilter != trimText(row.employee_name)) return false;
    if (!matchesSearchQuery(filters.searchText, {row.employee_name, row.point_name, row.date, row.status,
                                                 row.started_at, row.completed_at, row.local_state}))
        return false;
    // The start and the end are passed beside the shift's date, so a shift with an empty date can
    // still be placed in a range.
    return isDateWithinRange({row.date, row.started_at, row.completed_at}, bounds.from, bounds.to, clock);
}

// The defaults give a complete cash row, so a test names just the values it is about.
CashIncomeRecord income(std::int64_t id, double amount, std::string date = "2026-01-01",
                        std::string payment = "Наличные", std::string actor = "Вера Соколова") {
    CashIncomeRecord row;
    row.id = id;
    row.amount = Money::fromRoubles(amount);
    row.date = std::move(date);
    row.payment_type = std::move(payment);
    row.actor_name = std::move(actor);
    row.category = "Прокат";
    row.point_name = "Набережная";
    return row;
}

// Sets neither payment type nor employee_id. Tests rely on this to see how rows without them are
// shown and filtered.
CashOperationRecord expense(std::int64_t id, double amount, std::string category = "Хоз",
                            std::string date = "2026-01-01") {
    CashOperationRecord row;
    row.id = id;
    row.amount = Money::fromRoubles(amount);
    row.category = std::move(category);
    row.date = std::move(date);
    row.point_name = "Набережная";
    row.actor_name = "Олег Петров";
    return row;
}

// Midnight in local time, the form in which the parsed date bounds are compared below.
Instant localDay(int year, int month, int day) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, 0, 0, 0, 0});
}

TEST(CashScreenDates, AFromAfterTheToIsSwappedInTheFieldsAndTheBounds) {
    FakeClock clock;
    CashScreenFilters filters;
    // The day without a leading zero is accepted and comes back as "01.12.2025". The call rewrites
    // the filter texts in place, so the fields show the same order as the returned bounds.
    filters.dateFromText = "31.12.2025";
    filters.dateToText = "1.12.2025";
    const CashDateBounds bounds = applyCashDateFilters(filters, clock);
    EXPECT_EQ(filters.dateFromText, "01.12.2025");
    EXPECT_EQ(filters.dateToText, "31.12.2025");
    ASSERT_TRUE(bounds.from && bounds.to);
    EXPECT_EQ(*bounds.from, localDay(2025, 12, 1));
    EXPECT_EQ(*bounds.to, localDay(2025, 12, 31));
    // In order already, or one side unreadable: nothing moves.
    filters.dateFromText = "abc";
    const CashDateBounds onlyTo = applyCashDateFilters(filters, clock);
    EXPECT_EQ(filters.dateFromText, "abc");
    EXPECT_FALSE(onlyTo.from);
    EXPECT_EQ(*onlyTo.to, localDay(2025, 12, 31));
}

TEST(CashScreenDates, OnlyAnUpperBoundFiltersByItAlone) {
    FakeClock clock;
    CashListBundle data;
    // The upper bound includes its own day: 5 December passes and 6 December does not. That leaves
    // 100 + 200 roubles, or 30000 kopecks.
    data.incomes = {income(1, 100, "2025-11-30"), income(2, 200, "2025-12-05"), income(3, 300, "2025-12-06")};
    CashScreenFilters filters;
    filters.dateToText = "05.12.2025";
    CashScreenInputs inputs;
    inputs.data = &data;
    const CashScreenView view = buildCashScreenView(inputs, filters, clock);
    ASSERT_EQ(view.incomes.size(), 2u);
    EXPECT_EQ(view.incomes[0]->id, 1);
    EXPECT_EQ(view.incomes[1]->id, 2);
    EXPECT_EQ(view.incomeKopecks, 30000);
    EXPECT_TRUE(view.filtered);
    // The "из" part stands with the incomes, where it gives the number before filtering.
    EXPECT_EQ(view.headerLine, "доходов 2 из 3 · расходов 0 · инкассаций 0");
}

TEST(CashScreenDates, TheShellPeriodFillsTheFieldsWithTodayForAnOpenBound) {
    FakeClock clock;
    // With both bounds open both fields stay empty. Today's date is filled in when one side is set
    // and the other is open.
    EXPECT_EQ(cashDateFieldTexts(std::nullopt, std::nullopt, clock), (std::pair<std::string, std::string>()));
    const std::string today = formatDateDayMonthYear(clock.now().toLocal());
    EXPECT_EQ(cashDateFieldTexts(localDay(2025, 12, 1), std::nullopt, clock),
              (std::pair<std::string, std::string>("01.12.2025", today)));
}

// Stored date texts apply again only when they ask for another period than
// the shell's: a bound the shell left open is today in its field only.
TEST(CashScreenDates, StoredTextsAskAnotherPeriodOnlyWhenTheirDaysDiffer) {
    // The texts are compared with the shell's period by calendar day, so clock.now() with its time
    // of day equals the text for today.
    FakeClock clock;
    const std::string today = formatDateDayMonthYear(clock.now().toLocal());
    const std::optional<Instant> first = localDay(2025, 12, 1);
    const std::optional<Instant> tenth = localDay(2025, 12, 10);
    struct Case {
        std::string from, to;
        std::optional<Instant> shellFrom, shellTo;
        bool another;
    } cases[] = {
        {"01.12.2025", "", first, std::nullopt, false},
        {"", today, std::nullopt, clock.now(), false},
        {"01.12.2025", "10.12.2025", first, tenth, false},
        {"10.12.2025", "01.12.2025", first, tenth, false},  // swapped as applied
        {"", "", std::nullopt, std::nullopt, false},
        {"не дата", "", std::nullopt, std::nullopt, false},
        {"01.12.2025", "", std::nullopt, std::nullopt, true},
        {"01.12.2025", today, first, std::nullopt, true},
        {"02.12.2025", "", first, std::nullopt, true},
        {"", "", first, tenth, true},
    };
    // An unreadable text counts as no bound. Today typed against an open upper bound does ask for
    // another period, because a fixed end is not an open one. Two empty fields against a set
    // period do so as well.
    for (const Case& c : cases) {
        CashScreenFilters filters;
        filters.dateFromText = c.from;
        filters.dateToText = c.to;
        EXPECT_EQ(cashDatesAskAnotherPeriod(filters, c.shellFrom, c.shellTo, clock), c.another)
            << c.from << " – " << c.to;
    }
}

// What one build shows: the tiles, the partial and filtered flags and the
// header line.
TEST(CashScreenView, TotalsListDepositsWithoutSummingThemAndLeaveDepositReturnsOut) {
    FakeClock clock;
    CashListBundle data;
    // Both deposit kinds are told apart by entity type. They stay in the list, while the sum keeps
    // just the two plain incomes: 10 + 20 = 30 kopecks.
    CashIncomeRecord deposit = income(2, 1000);
    deposit.entity_type = "cash_deposit";
    CashIncomeRecord rentalDeposit = income(3, 500);
    rentalDeposit.entity_type = "rental_deposit";
    data.incomes = {income(1, 0.1), deposit, rentalDeposit, income(4, 0.2)};
    CashOperationRecord encashment = expense(11, 700, "Инкассация");
    // This row is neither an expense nor an encashment in the view, so the three rows put in give
    // one of each and the 400 roubles appear in no sum.
    CashOperationRecord depositReturn = expense(12, 400, "Возврат залога");
    depositReturn.comment = "Возврат залога по прокату";
    data.expenses = {expense(10, 150.55), encashment, depositReturn};
    CashScreenFilters filters;
    CashScreenInputs inputs;
    inputs.data = &data;
    inputs.drawerCash = Money::fromKopecks(432100);
    const CashScreenView view = buildCashScreenView(inputs, filters, clock);
    EXPECT_EQ(view.incomes.size(), 4u);  // deposits are listed
    // Summing in whole kopecks gives exactly 30; adding 0.1 and 0.2 as doubles would not give
    // exactly 0.3.
    EXPECT_EQ(view.incomeKopecks, 30);   // but not summed: 0.1 + 0.2
    ASSERT_EQ(view.expenses.size(), 1u);
    EXPECT_EQ(view.expenseKopecks, 15055);
    ASSERT_EQ(view.encashments.size(), 1u);
    EXPECT_EQ(view.encashmentKopecks, 70000);
    // Encashments are not subtracted from the net.
    EXPECT_EQ(view.netKopecks, 30 - 15055);
    EXPECT_FALSE(view.filtered);
    EXPECT_FALSE(view.partial);
    EXPECT_EQ(view.headerLine, "доходов 4 · расходов 1 · инкассаций 1");
}

TEST(CashScreenView, HeaderLinesAndTileCaptionsFollowTheLoadingState) {
    FakeClock clock;
    CashListBundle data;
    data.incomes = {income(1, 100), income(2, 200)};
    data.expenses = {expense(10, 50)};
    struct Case {
        bool hasData;
        bool more;
        bool loadingMore;
        bool periodLoading;
        std::string search;
        std::string header;
        bool partial;
    };
    // The order of precedence shows in the expected headers: no data first, then a period being
    // loaded, then further pages, then the counts. A page being loaded counts like one still to
    // come. The 3 operations are two incomes and one expense.
    const std::vector<Case> cases = {
        {false, false, false, false, "", "локальный кэш", false},
        {true, false, false, true, "", "загрузка выбранного периода · показаны предыдущие данные", true},
        {true, true, false, false, "", "загружено операций 3 · есть ещё", true},
        {true, false, true, false, "", "загружено операций 3 · есть ещё", true},
        {true, false, false, false, "200", "доходов 1 из 2 · расходов 0 · инкассаций 0", false},
        {true, false, false, false, "", "доходов 2 · расходов 1 · инкассаций 0", false},
    };
    for (const Case& c : cases) {
        CashScreenFilters filters;
        filters.searchText = c.search;
        CashScreenInputs inputs;
        // A null pointer means that nothing has been loaded yet. It gives the cache header and is
        // not marked partial.
        inputs.data = c.hasData ? &data : nullptr;
        inputs.operationsHaveMore = c.more;
        inputs.operationsLoadingMore = c.loadingMore;
        inputs.periodLoading = c.periodLoading;
        const CashScreenView view = buildCashScreenView(inputs, filters, clock);
        EXPECT_EQ(view.headerLine, c.header) << c.header;
        EXPECT_EQ(view.partial, c.partial) << c.header;
        // The captions have a fixed order, with incomes at index 0 and the overall result at index
        // 3. They change with the partial flag so that a sum over some pages is not read as the
        // final one.
        EXPECT_EQ(cashTileCaptions(view.partial)[0], c.partial ? "Доходы (загружено)" : "Доходы");
    }
    EXPECT_EQ(cashTileCaptions(true)[3], "Итого по загруженному");
    // Five columns need more than 1200; exactly 1200 still gives four, and 1000 gives two.
    EXPECT_EQ(cashTileColumns(1201), 5);
    EXPECT_EQ(cashTileColumns(1200), 4);
    EXPECT_EQ(cashTileColumns(1000), 2);
}

TEST(CashScreenView, AStoredFilterNoLongerOfferedIsResetAndShiftNamesOnlyWhileShown) {
    FakeClock clock;
    CashListBundle data;
    // This row pays by card and the expenses name no payment type, yet cash is among the offered
    // options below: a row without a type is offered as cash.
    data.incomes = {income(1, 100, "2026-01-01", "Карта", "Вера Соколова")};
    CashOperationRecord named = expense(10, 50);
    named.employee_id = 7;
    CashOperationRecord unknown = expense(11, 60);
    unknown.employee_id = 9;
    data.expenses = {named, unknown};
    EmployeeShiftRecord shift;
    shift.id = 5;
    shift.employee_name = "Ирина Лебедева";
    shift.date = "2026-01-01";
    data.shifts = {shift};
    CashScreenFilters filters;
    // No row has this payment type, so the build resets the filter to empty. Left in place it
    // would hide the rows through a choice the list no longer shows.
    filters.paymentFilter = "Перевод";
    // This name occurs in a shift only, and shifts are hidden at first, so it is not offered and
    // is reset too.
    filters.employeeFilter = "Ирина Лебедева";
    CashScreenInputs inputs;
    inputs.data = &data;
    // The directory name is trimmed before it is offered. Employee 9 is missing from the directory
    // and appears under a numbered label, although the row also has an actor name.
    inputs.employees = {{7, " Пётр Иванов "}};
    inputs.shiftsHaveMore = true;
    CashScreenView view = buildCashScreenView(inputs, filters, clock);
    EXPECT_EQ(filters.paymentFilter, "");
    EXPECT_EQ(filters.employeeFilter, "");
    EXPECT_EQ(view.paymentOptions, (std::vector<std::string>{"Карта", "Наличные"}));
    EXPECT_EQ(view.employeeOptions, (std::vector<std::string>{"Вера Соколова", "Пётр Иванов", "Сотрудник #9"}));
    EXPECT_FALSE(view.canLoadMore);  // shifts hidden: only operations page
    filters.showShifts = true;
    // Set again because the first build cleared it. With shifts shown the name is offered and
    // survives.
    filters.employeeFilter = "Ирина Лебедева";
    view = buildCashScreenView(inputs, filters, clock);
    EXPECT_EQ(filters.employeeFilter, "Ирина Лебедева");
    EXPECT_TRUE(view.canLoadMore);
    EXPECT_EQ(view.shifts.size(), 1u);
    // The filter matches the shift's employee but not the income's actor, so the income list is
    // empty.
    EXPECT_TRUE(view.incomes.empty());
    // While the screen is busy no further page may be asked for, even though more shifts exist.
    inputs.busy = true;
    EXPECT_FALSE(buildCashScreenView(inputs, filters, clock).canLoadMore);
}

TEST(CashScreenView, TheResetKeyChangesWithEveryListedInput) {
    FakeClock clock;
    CashListBundle data;
    CashScreenInputs inputs;
    inputs.data = &data;
    CashScreenFilters base;
    // The key of the untouched filters and inputs, against which each single change is compared.
    const std::size_t key = buildCashScreenView(inputs, base, clock).resetKey;
    const std::vector<std::function<void(CashScreenFilters&, CashScreenInputs&)>> changes = {
        [](CashScreenFilters& f, CashScreenInputs&) { f.searchText = "x"; },
        [](CashScreenFilters& f, CashScreenInputs&) { f.dateFromText = "01.01.2026"; },
        [](CashScreenFilters& f, CashScreenInputs&) { f.dateToText = "01.01.2026"; },
        [](CashScreenFilters& f, CashScreenInputs&) { f.showShifts = true; },
        [](CashScreenFilters&, CashScreenInputs& i) { i.operationsHaveMore = true; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        CashScreenFilters filters;
        // Each round starts from fresh copies, so a differing key is owed to that one change and
        // not to those before it.
        CashScreenInputs changed = inputs;
        changes[i](filters, changed);
        EXPECT_NE(buildCashScreenView(changed, filters, clock).resetKey, key) << i;
    }
}

TEST(CashScreenRows, SearchMatchesTheListedValuesOfARow) {
    FakeClock clock;
    CashOperationRecord row = expense(10, 1500, "Хоз");
    row.comment = "Лампы";
    row.payment_type = "Карта";
    // Bounds left empty on both sides do not restrict the date.
    const CashDateBounds none;
    // The queries are in lower case while the stored texts begin with capitals, so the search has
    // to ignore case for Cyrillic too. Among them they reach the comment, amount, point, actor,
    // payment type and category.
    for (const char* query : {"лампы", "1500", "набережная", "олег", "карта", "хоз"}) {
        CashScreenFilters filters;
        filters.searchText = query;
        EXPECT_TRUE(cashExpenseMatchesFilters(row, {}, filters, none, clock)) << query;
    }
    CashScreenFilters other;
    other.searchText = "бензин";
    EXPECT_FALSE(cashExpenseMatchesFilters(row, {}, other, none, clock));
    CashScreenFilters payment;
    payment.paymentFilter = "Наличные";
    EXPECT_FALSE(cashExpenseMatchesFilters(row, {}, payment, none, clock));
    // A row whose date reads as none is out of any bounded range.
    CashOperationRecord undated = row;
    undated.date = "когда-то";
    CashScreenFilters bounded;
    bounded.dateToText = "01.01.2026";
    // The row test takes finished bounds, so the texts are parsed here first. Passing empty bounds
    // would let the undated row through.
    EXPECT_FALSE(cashExpenseMatchesFilters(undated, {}, bounded, parseCashDateBounds(bounded, clock), clock));
}

class CashScreenFiltersStoreTest : public testing::TempDirTest {};

TEST_F(CashScreenFiltersStoreTest, PerUserValuesReachTheFileAndTheDateTextsNever) {
    AppDataLocation location = testing::dataLocationIn(tempDir());
    MainDatabase database(location);
    UiPreferenceStore store(database);
    CashScreenFilters filters;
    filters.searchText = "лампы";
    filters.paymentFilter = "Карта";
    filters.employeeFilter = "Вера";
    filters.dateFromText = "01.12.2025";
    filters.dateToText = "31.12.2025";
    filters.sortKey = "amount";
    filters.sortAscending = true;
    filters.showShifts = true;
    // The user has to be bound before saving: the id becomes part of each key, and without it
    // nothing is written.
    store.bindPreferenceUser(std::string("12"));
    saveCashScreenFilters(store, filters);
    ASSERT_TRUE(database.filePath());
    // Reads the file with the sqlite3 tool instead of through the store, so a value held just in
    // the store's memory cannot pass. The pattern would also catch date keys, and their absence
    // from the expected list is the point of the check.
    const std::string sql = "SELECT key || '=' || value FROM app_meta WHERE key LIKE '%cash.%' ORDER BY key";
    const std::vector<std::string> stored = {"ui.user.12.cash.employee=Вера", "ui.user.12.cash.payment=Карта",
                                             "ui.user.12.cash.search=лампы",  "ui.user.12.cash.show_shifts=true",
                                             "ui.user.12.cash.sort.asc=true", "ui.user.12.cash.sort.key=amount"};
    EXPECT_EQ(testing::sqlite3Lines(*database.filePath(), sql), stored);
    // Nobody signed in: nothing is written.
    UiPreferenceStore nobody(database);
    CashScreenFilters changed = filters;
    changed.searchText = "другое";
    saveCashScreenFilters(nobody, changed);
    EXPECT_EQ(testing::sqlite3Lines(*database.filePath(), sql), stored);
    // Another store of the same user restores them; the dates only from
    // memory of the running sign-in.
    UiPreferenceStore fresh(database);
    // The order matters: the user is bound first, then that user's values are loaded, and then
    // they can be restored.
    fresh.bindPreferenceUser(std::string("12"));
    fresh.loadUserViewPreferences(cashScreenPreferenceNames());
    const CashScreenFilters restored = restoreCashScreenFilters(fresh, CashScreenFilters{});
    EXPECT_EQ(restored.searchText, "лампы");
    EXPECT_EQ(restored.paymentFilter, "Карта");
    EXPECT_EQ(restored.sortKey, "amount");
    EXPECT_TRUE(restored.sortAscending);
    EXPECT_TRUE(restored.showShifts);
    // The new store has no date texts in memory, so the field is empty. The first store, which
    // saved them, still returns them in the next check.
    EXPECT_EQ(restored.dateFromText, "");
    EXPECT_EQ(restoreCashScreenFilters(store, CashScreenFilters{}).dateToText, "31.12.2025");
    // Another user starts from the defaults, the direction kept as it was.
    fresh.bindPreferenceUser(std::string("13"));
    CashScreenFilters current;
    current.sortAscending = true;
    // The current filters are passed in as the base. User 13 has no saved direction, so `true`
    // comes from there, while the sort key goes back to "date".
    const CashScreenFilters other = restoreCashScreenFilters(fresh, current);
    EXPECT_EQ(other.sortKey, "date");
    EXPECT_TRUE(other.sortAscending);
    EXPECT_FALSE(other.showShifts);
}

// The prepared rows answer every filter as the row tests do, also when one
// preparation serves several filters in turn (the search texts come late).
TEST(CashScreenPrepared, OnePreparationAnswersEveryFilterLikeTheRowTests) {
    FakeClock clock;
    CashListBundle data;
    // One type is stored with blanks around it, so that the filter "Перевод" also has to deal with
    // untrimmed values.
    const char* const payments[] = {"Наличные", "Карта", " Перевод "};
    const char* const people[] = {"Вера Соколова", "Олег Петров", ""};
    // The different remainders mix the properties, so that filters meet rows that match in one
    // respect and fail in another. Days run from 10 to 24 for incomes and from 10 to 21 for
    // expenses.
    for (int i = 0; i < 30; ++i) {
        CashIncomeRecord in =
            income(i + 1, 100 + i * 7.5, "2025-12-" + std::to_string(10 + i % 15), payments[i % 3], people[i % 3]);
        in.comment = i % 4 == 0 ? "аренда стойки" : "клиент " + std::to_string(i);
        if (i % 5 == 0) in.entity_type = "cash_deposit";
        data.incomes.push_back(in);
        // Each ninth expense has a date that cannot be read and must drop out as soon as a bound
        // is set.
        CashOperationRecord out = expense(100 + i, 50 + i * 3.25, i % 6 == 0 ? "Инкассация" : "Хоз",
                                          i % 9 == 0 ? "когда-то" : "2025-12-" + std::to_string(10 + i % 12));
        out.payment_type = payments[(i + 1) % 3];
        out.comment = i % 3 == 0 ? "лампы и провод" : "чек";
        // Ids run from 1 to 3 but the directory knows 1 and 2, so some rows get the numbered
        // label.
        if (i % 2 == 0) out.employee_id = 1 + i % 3;
        data.expenses.push_back(out);
        EmployeeShiftRecord shift;
        shift.id = 200 + i;
        shift.employee_name = people[i % 3];
        // Each seventh shift has no date of its own but does have a start on 11 December.
        shift.date = i % 7 == 0 ? "" : "2025-12-" + std::to_string(10 + i % 10);
        shift.started_at = "2025-12-11T08:00:00Z";
        shift.status = i % 2 == 0 ? "closed" : "active";
        data.shifts.push_back(shift);
    }
    const CashEmployeeNames employees = {{1, "Вера Соколова"}, {2, "Олег Петров"}};
    struct Case {
        const char* search;
        const char* payment;
        const char* employee;
        const char* from;
        const char* to;
        bool shifts;
    };
    // The cases run in this order over one preparation. Searches alternate with cases that have
    // none, so a search text kept from an earlier case would show up as a wrong list.
    const std::vector<Case> cases = {{"", "", "", "", "", false},
                                     {"лампы", "", "", "", "", true},
                                     {"", "Карта", "", "", "", false},
                                     {"", "", "Олег Петров", "", "", true},
                                     {"", "", "", "12.12.2025", "", true},
                                     {"", "", "", "", "15.12.2025", false},
                                     {"аренда", "Наличные", "", "11.12.2025", "20.12.2025", true},
                                     {"вера", "", "Вера Соколова", "", "", true},
                                     {"нет такого", "", "", "", "", false},
                                     {"", "Перевод", "", "", "", false}};
    CashScreenInputs inputs;
    inputs.data = &data;
    inputs.employees = employees;
    // Made once, outside the loop, and passed on as a mutable object: the search texts are added
    // to it when a search first needs them.
    CashPreparedRows prepared = prepareCashScreenRows(&data, employees, clock);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        CashScreenFilters filters;
        filters.searchText = cases[c].search;
        filters.paymentFilter = cases[c].payment;
        filters.employeeFilter = cases[c].employee;
        filters.dateFromText = cases[c].from;
        filters.dateToText = cases[c].to;
        filters.showShifts = cases[c].shifts;
        // The build may swap dates or reset values in this copy. The row tests below use the same
        // rewritten filters, otherwise the two sides would answer different questions.
        CashScreenFilters applied = filters;
        const CashScreenView view = buildCashScreenView(inputs, prepared, applied, clock);
        const CashDateBounds bounds = parseCashDateBounds(applied, clock);
        std::vector<std::int64_t> incomes;
        std::int64_t incomeKopecks = 0;
        for (const CashIncomeRecord& row : data.incomes) {
            if (!cashIncomeMatchesFilters(row, applied, bounds, clock)) continue;
            incomes.push_back(row.id);
            // A deposit is listed but kept out of the sum, as in the view.
            if (!isDepositOperation(row)) incomeKopecks += row.amount.kopecks();
        }
        std::vector<std::int64_t> expenses;
        std::vector<std::int64_t> encashments;
        for (const CashOperationRecord& row : data.expenses) {
            if (!cashExpenseMatchesFilters(row, employees, applied, bounds, clock)) continue;
            // The order of the tests sorts each expense into one list at most; a row that is
            // neither kind goes into none.
            if (isEncashmentOperation(row))
                encashments.push_back(row.id);
            else if (isOrdinaryExpense(row))
                expenses.push_back(row.id);
        }
        std::vector<std::int64_t> shifts;
        for (const EmployeeShiftRecord& row : data.shifts)
            if (cashShiftMatchesFilters(row, applied, bounds, clock)) shifts.push_back(row.id);
        const auto ids = [](const auto& rows) {
            std::vector<std::int64_t> out;
            for (const auto* row : rows) out.push_back(row->id);
            return out;
        };
        EXPECT_EQ(ids(view.incomes), incomes) << c;
        EXPECT_EQ(ids(view.expenses), expenses) << c;
        EXPECT_EQ(ids(view.encashments), encashments) << c;
        EXPECT_EQ(ids(view.shifts), shifts) << c;
        EXPECT_EQ(view.incomeKopecks, incomeKopecks) << c;
        // A fresh preparation for this one filter gives the same view.
        CashScreenFilters again = filters;
        // This overload prepares the rows itself. It gets an untouched copy of the filters, so
        // that the resets happen anew and can be compared too.
        const CashScreenView fresh = buildCashScreenView(inputs, again, clock);
        EXPECT_EQ(ids(fresh.incomes), ids(view.incomes)) << c;
        EXPECT_EQ(fresh.employeeOptions, view.employeeOptions) << c;
        EXPECT_EQ(fresh.headerLine, view.headerLine) << c;
        EXPECT_EQ(again.employeeFilter, applied.employeeFilter) << c;
    }
}

// The screen's sort of the shown rows gives the journal's order for every
// key and direction.
TEST(CashScreenPrepared, TheSortOfTheShownRowsIsTheJournalOrder) {
    FakeClock clock;
    CashListBundle data;
    const char* const categories[] = {"Хоз", "аренда", "Связь", "хоз"};
    const char* const points[] = {"Парк", "Набережная", "парк"};
    // The factors 7 and 5 share no divisor with 24, so the ids are 1 to 24 without a repeat but
    // not in list order: 1, 8, 15 and so on for incomes. Amounts, days and categories do repeat,
    // which leaves many ties for the id to settle.
    for (int i = 0; i < 24; ++i) {
        CashIncomeRecord in = income((i * 7) % 24 + 1, 100 + (i % 5) * 10, "2025-12-" + std::to_string(10 + i % 4),
                                     i % 2 == 0 ? "Карта" : "Наличные");
        in.category = categories[i % 4];
        in.point_name = points[i % 3];
        // Each third income has an exact time on the same day as its date: i = 9 gives 11
        // December, 13:00. The rest have just the day.
        if (i % 3 == 0) in.occurred_at = "2025-12-1" + std::to_string(i % 4) + "T1" + std::to_string(i % 6) + ":00:00Z";
        data.incomes.push_back(in);
        CashOperationRecord out = expense((i * 5) % 24 + 1, 40 + (i % 4) * 5, categories[(i + 1) % 4],
                                          i % 8 == 0 ? "" : "2025-12-" + std::to_string(10 + i % 3));
        out.point_name = points[(i + 1) % 3];
        out.payment_type = i % 3 == 0 ? "Перевод" : "Карта";
        data.expenses.push_back(out);
    }
    CashScreenInputs inputs;
    inputs.data = &data;
    CashPreparedRows prepared = prepareCashScreenRows(&data, {}, clock);
    const auto ids = [](const auto& rows) {
        std::vector<std::int64_t> out;
        for (const auto& row : rows) {
            // The view holds pointers into the bundle and the journal holds rows by value; the
            // branch is chosen at compile time so that one lambda serves both.
            if constexpr (std::is_pointer_v<std::decay_t<decltype(row)>>)
                out.push_back(row->id);
            else
                out.push_back(row.id);
        }
        return out;
    };
    for (const char* key : {"date", "id", "amount", "category", "payment", "point"}) {
        for (const bool ascending : {true, false}) {
            CashScreenFilters filters;
            // Built anew for each key and direction, so the sort starts from the data's order and
            // not from the previous result.
            CashScreenView view = buildCashScreenView(inputs, prepared, filters, clock);
            sortCashIncomeRows(prepared, view.incomes, key, ascending);
            sortCashExpenseRows(prepared, view.expenses, key, ascending);
            EXPECT_EQ(ids(view.incomes), ids(buildCashJournalRows(data.incomes, {}, {}, key, ascending)))
                << key << ascending;
            EXPECT_EQ(ids(view.expenses), ids(buildCashJournalRows({}, data.expenses, {}, key, ascending)))
                << key << ascending;
            // The journal order is the pairwise comparison's.
            const std::vector<CashJournalRow> rows = buildCashJournalRows(data.incomes, {}, {}, key, ascending);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                // The comparison says whether its first row comes before its second. Ascending, a
                // later row must not come before the one ahead of it; for descending the two
                // arguments change places.
                const bool outOfOrder = ascending ? compareCashJournalRows(rows[i], rows[i - 1], key)
                                                  : compareCashJournalRows(rows[i - 1], rows[i], key);
                EXPECT_FALSE(outOfOrder) << key << ascending << " at " << i;
            }
        }
    }
}

// Rows prepared again over data that came anew take the earlier search
// texts only for rows whose searched fields are the same.
TEST(CashScreenPrepared, ARefreshedBundleSearchesItsOwnRowsNotTheEarlierOnes) {
    FakeClock clock;
    CashListBundle first;
    // The search text is in incomes 1, 3 and 5 and in expenses 10 and 13.
    for (int i = 0; i < 6; ++i) {
        CashIncomeRecord row = income(i + 1, 100 + i);
        row.comment = i % 2 == 0 ? "лампы" : "клиент";
        first.incomes.push_back(row);
        CashOperationRecord out = expense(10 + i, 50 + i);
        out.comment = i % 3 == 0 ? "лампы" : "чек";
        first.expenses.push_back(out);
    }
    // A changed copy stands for the reloaded data. The expected ids become 2, 3, 5 and 7 for
    // incomes and 10, 11 and 13 for expenses, so a row leaves, others enter and one is new.
    CashListBundle second = first;
    second.incomes[0].comment = "клиент";  // no longer matches
    second.incomes[1].comment = "лампы";   // matches now
    second.expenses[1].comment = "лампы";
    second.incomes.push_back(income(7, 70));
    second.incomes.back().comment = "лампы";
    // `rows` is taken by mutable reference because a search stores its texts in it; that is what
    // the second preparation can take over.
    const auto searched = [&clock](const CashListBundle& data, CashPreparedRows& rows) {
        CashScreenInputs inputs;
        inputs.data = &data;
        CashScreenFilters filters;
        filters.searchText = "лампы";
        const CashScreenView view = buildCashScreenView(inputs, rows, filters, clock);
        std::vector<std::int64_t> ids;
        for (const CashIncomeRecord* row : view.incomes) ids.push_back(row->id);
        for (const CashOperationRecord* row : view.expenses) ids.push_back(row->id);
        return ids;
    };
    const auto reference = [&clock](const CashListBundle& data) {
        CashScreenFilters filters;
        filters.searchText = "лампы";
        std::vector<std::int64_t> ids;
        for (const CashIncomeRecord& row : data.incomes)
            if (cashIncomeMatchesFilters(row, filters, {}, clock)) ids.push_back(row.id);
        for (const CashOperationRecord& row : data.expenses)
            if (cashExpenseMatchesFilters(row, {}, filters, {}, clock)) ids.push_back(row.id);
        return ids;
    };
    CashPreparedRows earlier = prepareCashScreenRows(&first, {}, clock);
    // This search has to run before the next preparation. It fills the texts that are handed on,
    // and without it there would be nothing stale to guard against.
    EXPECT_EQ(searched(first, earlier), reference(first));
    CashPreparedRows again = prepareCashScreenRows(&second, {}, clock, &earlier);
    // Makes sure that earlier texts really were carried over, so that the comparison below tests
    // their reuse and not a plain rebuild.
    EXPECT_FALSE(again.earlierSearchMemo.empty());
    EXPECT_EQ(searched(second, again), reference(second));
    // Guards the test itself: if both bundles gave the same ids, stale texts would go unnoticed.
    EXPECT_NE(reference(second), reference(first));
}

TEST(CashScreenPrepared, RowsArePreparedAgainForOtherDataOtherNamesOrANewDay) {
    FakeClock clock;
    // Starts at noon, so one hour more stays on 10 January and a further 24 hours reach 13:00 on
    // the 11th.
    clock.setNow(*Instant::fromLocalFields(CalendarFields{2026, 1, 10, 12, 0, 0, 0}));
    CashListBundle data;
    data.incomes = {income(1, 100)};
    // Equal in content but another object. The preparation counts as outdated for it, so the data
    // is recognised by its address and not by comparing rows.
    CashListBundle other = data;
    const CashEmployeeNames names = {{1, "Вера Соколова"}};
    const CashPreparedRows prepared = prepareCashScreenRows(&data, names, clock);
    EXPECT_TRUE(cashPreparedRowsCurrent(prepared, &data, names, clock));
    EXPECT_FALSE(cashPreparedRowsCurrent(prepared, &other, names, clock));
    // A changed name is enough, since the labels and the employee options are built from the
    // directory.
    EXPECT_FALSE(cashPreparedRowsCurrent(prepared, &data, {{1, "Вера Петрова"}}, clock));
    clock.advance(std::chrono::hours(1));
    EXPECT_TRUE(cashPreparedRowsCurrent(prepared, &data, names, clock));
    clock.advance(std::chrono::hours(24));
    EXPECT_FALSE(cashPreparedRowsCurrent(prepared, &data, names, clock));
}

TEST(CashScreenSort, AColumnClickFlipsTheSameKeyAndSortsANewOneDescending) {
    std::string key = "date";
    bool ascending = false;
    // Both values are passed by reference and changed in place.
    applyCashSortClick(key, ascending, "date");
    EXPECT_TRUE(ascending);
    // The direction was ascending after the first click; a new column does not inherit it and
    // starts descending.
    applyCashSortClick(key, ascending, "amount");
    EXPECT_EQ(key, "amount");
    EXPECT_FALSE(ascending);
}

TEST(CashJournal, EqualTimesOrderByIdAndDescendingReversesTheTieToo) {
    CashOperationRecord a = expense(3, 10);
    CashOperationRecord b = expense(1, 20);
    CashOperationRecord c = expense(2, 30);
    // Rows 3 and 1 share one time, so the id decides between them. Row 2 is an hour earlier, and
    // the undated row sorts before any time when ascending.
    a.occurred_at = b.occurred_at = "2026-01-01T10:00:00Z";
    c.occurred_at = "2026-01-01T09:00:00Z";
    CashOperationRecord undated = expense(9, 5, "Хоз", "");
    const auto ids = [](const std::vector<CashJournalRow>& rows) {
        std::vector<std::int64_t> out;
        for (const CashJournalRow& row : rows) out.push_back(row.id);
        return out;
    };
    EXPECT_EQ(ids(buildCashJournalRows({}, {a, b, c, undated}, {}, "date", true)),
              (std::vector<std::int64_t>{9, 2, 1, 3}));
    // The exact reverse of the ascending list, with the tied pair turned round as well: 3 now
    // stands before 1.
    EXPECT_EQ(ids(buildCashJournalRows({}, {a, b, c, undated}, {}, "date", false)),
              (std::vector<std::int64_t>{3, 1, 2, 9}));
    EXPECT_EQ(ids(buildCashJournalRows({}, {a, b, c}, {}, "amount", false)), (std::vector<std::int64_t>{2, 1, 3}));
    // An unknown key falls back to the order by time: 2 at 09:00, then 1 and 3.
    EXPECT_EQ(ids(buildCashJournalRows({}, {a, b, c}, {}, "unknown", true)), (std::vector<std::int64_t>{2, 1, 3}));
}

TEST(CashJournal, SamePersonUpToShortFormCaseYoAndPunctuation) {
    struct Case {
        std::string person;
        std::string modifiedBy;
        bool same;
    };
    // Initials count for full names, ё equals е, and case and full stops do not matter. Two names
    // that come down to nothing, as "" and "..." do, are still not the same person.
    const std::vector<Case> cases = {
        {"Семёнов Пётр Ильич", "семенов п. и.", true},
        {"Семёнов Пётр Ильич", "Семенов П.И.", true},
        {"Семёнов Пётр", "Иванов Пётр", false},
        {"Семёнов", "", false},
        {"", "...", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSamePersonName(c.person, c.modifiedBy), c.same) << c.modifiedBy;
}

TEST(CashJournal, CellsShowTheDayTimePersonAndQueue) {
    CashOperationRecord row = expense(5, 1234.5);
    row.occurred_at = "2026-03-05T10:04:00";
    row.comment = "Лампы";
    row.correction_note = "Исправлено";
    row.modified_by_name = "Олег Петров";
    row.local_state = "pending";
    // The journal row is copied out of the temporary vector, so it stays valid after this
    // statement.
    const CashJournalRow journal = buildCashJournalRows({}, {row}, {}, "date", false).front();
    const CashJournalCells cells = cashJournalCells(journal);
    EXPECT_EQ(cells.dayTitle, "05.03.2026");
    EXPECT_EQ(cells.timeSubtitle, "10:04");
    // The comment and the correction note share one line, joined by a dot.
    EXPECT_EQ(cells.categorySubtitle, "Лампы · Исправлено");
    EXPECT_EQ(cells.amount, formatRublesExact(Money::fromKopecks(123450)));
    // The same person: no "провёл" part; the queued row says so.
    EXPECT_EQ(cells.pointSubtitle, "Олег П. · очередь");
    // The hint keeps full names and names the person who made the change even when it is the same
    // one, which the short line leaves out.
    EXPECT_EQ(cells.pointHint, "Набережная\nОлег Петров\nПровёл: Олег Петров");
    CashOperationRecord other = row;
    other.modified_by_name = "Анна Смирнова";
    // With the local state cleared the queue mark goes away, and the different second person now
    // appears in the short form.
    other.local_state.clear();
    other.category.clear();
    const CashJournalCells otherCells = cashJournalCells(buildCashJournalRows({}, {other}, {}, "date", false).front());
    EXPECT_EQ(otherCells.pointSubtitle, "Олег П. · провёл Анна С.");
    EXPECT_EQ(otherCells.categoryTitle, "Без категории");
}

TEST(CashJournal, EmployeeLabelsOfExpenseRows) {
    // Employee 8 has a blank name, which is treated as no name: the label becomes the number. A
    // row without employee_id falls back to its actor.
    const CashEmployeeNames employees = {{7, "Пётр Иванов"}, {8, "  "}};
    CashOperationRecord row = expense(1, 10);
    EXPECT_EQ(cashExpenseEmployeeLabel(row, employees), "Олег Петров");
    row.employee_id = 7;
    EXPECT_EQ(cashExpenseEmployeeLabel(row, employees), "Пётр Иванов");
    row.employee_id = 8;
    EXPECT_EQ(cashExpenseEmployeeLabel(row, employees), "Сотрудник #8");
}

// The row menus by row kind and rights: the entries' ids and labels in order.
TEST(CashJournal, MenusByRowKindAndRights) {
    // Each set of rights is copied from an earlier one and then extended, so a flag set here also
    // holds for the later ones. The super-administrator has all the administrator's rights too.
    CashJournalRights legacyAdmin;
    legacyAdmin.canEditRows = true;
    legacyAdmin.canDeleteExpenses = true;
    legacyAdmin.canDeleteIncome = true;
    legacyAdmin.hasEditExpense = true;
    CashJournalRights nextAdmin = legacyAdmin;
    nextAdmin.adminOnNext = true;
    nextAdmin.hasOpenIncome = true;
    CashJournalRights nextSuper = nextAdmin;
    nextSuper.isSuperAdmin = true;
    nextSuper.superAdminOnNext = true;
    CashJournalRights noIncomeAction = nextSuper;
    noIncomeAction.hasOpenIncome = false;
    noIncomeAction.canDeleteIncome = false;
    // Built from the administrator's rights and not the super-administrator's, so the one extra
    // flag alone explains the extra entry.
    CashJournalRights advanceRights = nextAdmin;
    advanceRights.canCorrectAdvance = true;

    CashOperationRecord plain = expense(1, 10);
    CashOperationRecord owned = expense(2, 10);
    // A type together with an id marks the row as belonging to another record. Its cancellation is
    // a separate entry, "cancel_owned", offered to the super-administrator.
    owned.entity_type = "rental";
    owned.entity_id = "r-1";
    CashOperationRecord payout = expense(3, 10);
    // Written with blanks and capitals to show that the type is normalised before it is compared.
    payout.entity_type = " Salary_Payout ";
    CashOperationRecord advance = expense(4, 10);
    advance.entity_type = "payroll_advance";
    CashIncomeRecord standalone = income(5, 10);
    CashIncomeRecord rental = income(6, 10);
    rental.entity_type = "rental";
    rental.entity_id = "r-2";

    const auto expenseRow = [](const CashOperationRecord& r) {
        return buildCashJournalRows({}, {r}, {}, "date", false).front();
    };
    const auto incomeRow = [](const CashIncomeRecord& r) {
        return buildCashJournalRows({r}, {}, {}, "date", false).front();
    };
    struct Case {
        const char* name;
        CashJournalRow row;
        bool incomeTable;
        CashJournalRights rights;
        std::vector<std::string> labels;
    };
    // The history and refresh entries close each menu. The id "delete" stays the same in both
    // modes while its label changes from deleting to cancelling, so code must go by the id and not
    // by the text.
    const std::vector<Case> cases = {
        {"legacy income",
         incomeRow(standalone),
         true,
         legacyAdmin,
         {"open:Открыть доход", "delete:Удалить доход", "history:История", "refresh:Обновить"}},
        // The change of an income is a super-administrator's correction.
        {"next admin stand-alone income",
         incomeRow(standalone),
         true,
         nextAdmin,
         {"delete:Отменить доход", "history:История", "refresh:Обновить"}},
        {"next super stand-alone income",
         incomeRow(standalone),
         true,
         nextSuper,
         {"open:Изменить доход", "delete:Отменить доход", "history:История", "refresh:Обновить"}},
        {"next admin rental income", incomeRow(rental), true, nextAdmin, {"history:История", "refresh:Обновить"}},
        {"next super rental income",
         incomeRow(rental),
         true,
         nextSuper,
         {"cancel_owned:Отменить доход…", "history:История", "refresh:Обновить"}},
        {"without income actions",
         incomeRow(standalone),
         true,
         noIncomeAction,
         {"history:История", "refresh:Обновить"}},
        {"legacy expense",
         expenseRow(plain),
         false,
         legacyAdmin,
         {"open:Редактировать расход", "delete:Удалить расход", "history:История", "refresh:Обновить"}},
        {"next admin expense",
         expenseRow(plain),
         false,
         nextAdmin,
         {"open:Изменить расход", "delete:Отменить расход", "history:История", "refresh:Обновить"}},
        {"next admin owned expense", expenseRow(owned), false, nextAdmin, {"history:История", "refresh:Обновить"}},
        {"next super owned expense",
         expenseRow(owned),
         false,
         nextSuper,
         {"cancel_owned:Отменить расход…", "history:История", "refresh:Обновить"}},
        {"payout, admin", expenseRow(payout), false, nextAdmin, {"history:История", "refresh:Обновить"}},
        {"payout, super",
         expenseRow(payout),
         false,
         nextSuper,
         {"open:Изменить способ выдачи", "cancel_owned:Отменить расход…", "history:История", "refresh:Обновить"}},
        {"advance without the right", expenseRow(advance), false, nextAdmin, {"history:История", "refresh:Обновить"}},
        {"advance with the right",
         expenseRow(advance),
         false,
         advanceRights,
         {"open:Изменить аванс", "history:История", "refresh:Обновить"}},
    };
    for (const Case& c : cases) {
        // Id and label are joined into one string, so a single comparison covers ids, texts and
        // order.
        std::vector<std::string> labels;
        for (const CashJournalMenuEntry& entry : cashJournalMenu(c.row, c.incomeTable, c.rights))
            labels.push_back(entry.id + ":" + entry.label);
        EXPECT_EQ(labels, c.labels) << c.name;
    }
}

TEST(CashJournal, ActionsRunTheRowsOperation) {
    CashJournalRights nextAdmin;
    nextAdmin.canEditRows = true;
    nextAdmin.canDeleteExpenses = true;
    nextAdmin.adminOnNext = true;
    nextAdmin.hasEditExpense = true;
    // Differs from the other set in this one flag, so a different outcome for the same action
    // comes from it.
    CashJournalRights legacy = nextAdmin;
    legacy.adminOnNext = false;
    CashOperationRecord plain = expense(1, 10);
    CashOperationRecord payout = expense(3, 10);
    payout.entity_type = "salary_payout";
    const CashJournalRow plainRow = buildCashJournalRows({}, {plain}, {}, "date", false).front();
    const CashJournalRow payoutRow = buildCashJournalRows({}, {payout}, {}, "date", false).front();
    const CashJournalRow incomeRow = buildCashJournalRows({income(5, 10)}, {}, {}, "date", false).front();
    EXPECT_EQ(handleCashJournalAction("open", plainRow, false, nextAdmin), CashJournalOutcome::editExpense);
    // The same "open" on the same row leads to the correction here and to editing above: the mode
    // decides, not the menu entry.
    EXPECT_EQ(handleCashJournalAction("open", plainRow, false, legacy), CashJournalOutcome::correctExpense);
    EXPECT_EQ(handleCashJournalAction("delete", plainRow, false, nextAdmin), CashJournalOutcome::deleteExpense);
    // The menu does not offer this entry for a payout, and the handler refuses it as well. It
    // checks the row again instead of relying on the menu having hidden the action.
    EXPECT_EQ(handleCashJournalAction("delete", payoutRow, false, nextAdmin), CashJournalOutcome::nothing);
    // "Открыть доход" shows the row's history.
    EXPECT_EQ(handleCashJournalAction("open", incomeRow, true, legacy), CashJournalOutcome::history);
    EXPECT_EQ(handleCashJournalAction("refresh", incomeRow, true, legacy), CashJournalOutcome::refresh);
    EXPECT_EQ(cashRowHistoryTarget(incomeRow), (std::pair<std::string, std::string>("доход #5", "5")));
    CashOperationRecord local = plain;
    // The local id, trimmed, is preferred for finding the history, while the title keeps the row's
    // number.
    local.local_expense_id = " exp-1 ";
    EXPECT_EQ(cashRowHistoryTarget(buildCashJournalRows({}, {local}, {}, "date", false).front()),
              (std::pair<std::string, std::string>("расход #1", "exp-1")));
}

TEST(CashJournal, TableHeightsAndShiftCells) {
    // An empty table is taller than one with a single row, 120 against 98, so zero is a case of
    // its own and does not follow from the height per row.
    EXPECT_EQ(cashOperationsTableHeight(0), 120);
    EXPECT_EQ(cashOperationsTableHeight(1), 98);
    EXPECT_EQ(cashOperationsTableHeight(8), cashOperationsTableHeight(9));  // nine rows scroll in eight rows
    EmployeeShiftRecord shift;
    shift.status = " Active ";
    shift.cash_expected = Money::fromKopecks(150000);
    // No employee is set yet, so the numbered label shows a dash in place of the id.
    EXPECT_EQ(cashShiftCells(shift).title, "Сотрудник #-");
    EXPECT_EQ(cashShiftCells(shift).status, "активна");
    shift.employee_id = 4;
    EXPECT_EQ(cashShiftCells(shift).title, "Сотрудник #4");
    EXPECT_EQ(cashShiftCells(shift).cashTitle, "ожидается " + formatRublesExact(Money::fromKopecks(150000)));
    // A queued row shows its queue state in place of the shift's status.
    shift.local_state = "pending";
    EXPECT_EQ(cashShiftCells(shift).status, "очередь");
    shift.status = "closed";
    // Needed before the next check, because the pending state would otherwise still cover the
    // closed status.
    shift.local_state.clear();
    EXPECT_EQ(cashShiftCells(shift).status, "закрыта");
    EXPECT_FALSE(cashShiftCells(shift).accent);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// A journal of a thousand rows: its category column is measured by the
// words of its first rows only, each word once, a word of a longer title
// with the blank and ellipsis of a cut line; a word only a later row shows
// is not read.
TEST(CashScreenView, TheCategoryColumnIsMeasuredByTheFirstRowsWords) {
    int read = 0;
    // Counts its calls, so the test can tell how many titles were read and not just which words
    // came out.
    const auto titleOf = [&read](int row) -> std::string {
        ++read;
        // Rows count from zero, so this is the first row past the sample. Its long word in the
        // result would mean that one row too many was read.
        if (row == kCashCategorySampleRows) return "Электротехническиекомплектующие";
        // The two blanks between the words must not produce an empty word. Both words get the
        // blank and ellipsis, while a title of one word is kept bare.
        return row % 2 == 0 ? "Канцелярия" : "Хозяйственные  расходы";
    };
    const std::set<std::string> words = cashCategorySampleWords(1000, titleOf);
    EXPECT_EQ(words, (std::set<std::string>{"Канцелярия", "Хозяйственные …", "расходы …"}));
    EXPECT_EQ(read, kCashCategorySampleRows);
    read = 0;
    // Rows 0 and 2 share one title and row 1 adds two words, which makes 3 different words from 3
    // reads.
    EXPECT_EQ(cashCategorySampleWords(3, titleOf).size(), 3u);
    EXPECT_EQ(read, 3);
    // With no rows the result is empty and no title is asked for.
    EXPECT_TRUE(cashCategorySampleWords(0, titleOf).empty());
}

}  // namespace
}  // namespace nurv
