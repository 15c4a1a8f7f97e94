/*
 * Checks how cached cash rows and drawer snapshots become the lists, sums and current shift that
 * the cash section shows. The fixture writes points, shifts and operations into a test database,
 * and a fake fetcher answers drawer requests from a map. A test writes its rows, prepares a drawer
 * if the load will ask for one, runs the load and compares the bundle. Later tests cover the paged
 * period bundle and then a whole refresh, driven through a recording shell that can change the
 * point or the period midway; such a change must end in a failure with nothing published.
 */
#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "cash/shifts/history/cash_period_bundle.h"
#include "cash/shifts/history/point_cash_shifts.h"
#include "cash/shifts/history/scoped_cash_refresh.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cash_shifts_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

const char* const kScopedPointA = "b1b1b1b1-0000-4000-8000-00000000000a";
const char* const kScopedPointB = "b1b1b1b1-0000-4000-8000-00000000000b";
// Rows and drawers are keyed by the external id text. The numbers 1 and 2 are not written to any
// row here, so a lookup by number would find nothing.
const RentalPoint kScopedRentalA{1, "Центр", kScopedPointA};
const RentalPoint kScopedRentalB{2, "Набережная", kScopedPointB};

// Answers drawer requests from a map the test fills. Tests read the fetched list to prove how
// often, and for which points, a drawer was requested.
class ScopedDrawerFetcher final : public CashDrawerSnapshotFetcher {
public:
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, int, Duration) override {
        // Recorded before the lookup, so a request for a point with no prepared drawer still shows
        // up in the list.
        fetched.push_back(point.external_id.value_or(""));
        // at() throws for a point the test did not prepare, so an unexpected request ends in an
        // exception instead of an empty drawer.
        CashDrawerSnapshot drawer = drawers.at(point.external_id.value_or(""));
        co_return drawer;
    }
    std::map<std::string, CashDrawerSnapshot> drawers;
    std::vector<std::string> fetched;
};

// The result is always marked initialized. Amounts are given in roubles and converted to Money,
// the type the loads add up.
CashDrawerSnapshot scopedDrawer(const std::string& point, double opening, double current,
                                const std::string& openShift = "") {
    CashDrawerSnapshot drawer;
    drawer.point_id = point;
    drawer.initialized = true;
    drawer.opening_amount = Money::fromRoubles(opening);
    drawer.current_amount = Money::fromRoubles(current);
    // With an empty id the field stays unset, so the drawer names no shift at all rather than a
    // shift with an empty id.
    if (!openShift.empty()) drawer.open_shift_id = openShift;
    return drawer;
}

// Shared by all the suites of this file. The reader keeps using the fixture's fetcher, so drawers
// added after SetUp are still found; the fetcher is declared first and therefore outlives the
// reader.
class ScopedCashDataTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        // The base goes first because the reader built next dereferences the store.
        CashShiftsDatabaseTest::SetUp();
        reader = std::make_unique<CashDrawerStateReader>(*store, clock, fetcher, [] {
            return DrawerDeviceScope{"", true};
        });
        // AllPointsOnTheServerSumTheDrawers passes no point, so these two rows are all that names
        // the points to its load.
        putRow("rental_points", kScopedPointA, {{"name", "Центр"}});
        putRow("rental_points", kScopedPointB, {{"name", "Набережная"}});
    }
    void TearDown() override {
        // The reader was built on the base fixture's store, so it has to go before the base tears
        // down.
        reader.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    // Writes one cached shift that opens at 08:00 UTC of the given date. The employee id is stored
    // as text although tests pass and ask for it as a number, so loads have to convert it.
    void shift(const std::string& id, const std::string& point, const std::string& status, const std::string& date,
               double opening, int employee, const std::string& openedBy = "") {
        Json payload = {{"status", status},
                        {"point_id", point},
                        {"date", date},
                        {"opened_at", date + "T08:00:00Z"},
                        {"opening_cash_amount", opening},
                        {"employee_id", std::to_string(employee)}};
        // The key is left out, not written empty, so the row looks like a shift whose opener is
        // unknown.
        if (!openedBy.empty()) payload["opened_by_user_id"] = openedBy;
        putRow("cash_shifts", id, payload);
    }
    // Writes one cached cash operation. The trailing defaults place it at point A on 1 May 2026
    // without a category; a test that needs point B has to spell out the date and the category
    // too.
    void operation(const std::string& id, const std::string& type, double amount, const std::string& method,
                   const std::string& shiftId, const std::string& date = "2026-05-01", const std::string& category = "",
                   const std::string& point = kScopedPointA) {
        Json payload = {{"type", type},      {"amount", amount}, {"payment_method", method},
                        {"point_id", point}, {"date", date},     {"created_at", date + "T10:00:00Z"}};
        // An operation without a shift leaves the key out. Such a row still appears in the
        // period's lists but belongs to no shift's sums.
        if (!shiftId.empty()) payload["shift_id"] = shiftId;
        if (!category.empty()) payload["category"] = category;
        putRow("cash_operations", id, payload);
    }
    // Bundles references to the fixture's own store and reader, so the result must not outlive the
    // test. The callback only counts its calls, which lets tests tell whether a load applied the
    // rejected server state itself.
    ScopedCashSources sources() {
        return ScopedCashSources{*store, *reader, [this] { ++rejectedApplied; }};
    }
    // Runs the coroutine to its end before returning, so a test can check the bundle and the
    // counters right away, and a failure of the load is thrown from here.
    CashListBundle load(ScopedCashDataOptions options) {
        return testing::runTask(loadScopedCashData(sources(), std::move(options)));
    }
    // Noon keeps the calendar date unchanged when a time zone moves the moment by a few hours
    // either way.
    static std::optional<Instant> day(const char* date) {
        return Instant::parseIso8601(std::string(date) + "T12:00:00");
    }

    ScopedDrawerFetcher fetcher;
    std::unique_ptr<CashDrawerStateReader> reader;
    int rejectedApplied = 0;
};

// With serverDrawer off, the expected cash is worked out from the cached rows. The five operations
// cover each way a row can count: cash in, card in, cash out, encashment, and a deposit that
// counts in no list or sum checked here.
TEST_F(ScopedCashDataTest, LocalDrawerExpectsOpeningPlusCashInMinusCashOut) {
    shift("shift-a", kScopedPointA, "open", "2026-05-01", 1000, 7);
    operation("op-cash-in", "income", 500, "cash", "shift-a");
    operation("op-card-in", "income", 300, "card", "shift-a");
    operation("op-out", "expense", 120, "cash", "shift-a", "2026-05-01", "Хозтовары");
    operation("op-encash", "expense", 200, "cash", "shift-a", "2026-05-01", "Инкассация");
    operation("op-deposit", "deposit", 999, "cash", "shift-a");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.serverDrawer = false;
    const CashListBundle bundle = load(options);

    // The options leave applyRejectedState at its default, and the load then calls the callback
    // exactly once.
    EXPECT_EQ(rejectedApplied, 1);
    EXPECT_EQ(bundle.incomes.size(), 2U);
    EXPECT_EQ(bundle.expenses.size(), 2U);  // the deposit row is in neither list
    ASSERT_TRUE(bundle.current_shift.has_value());
    EXPECT_EQ(bundle.current_shift->local_shift_id, "shift-a");
    // The card income leaves the drawer alone; the encashment lowers it.
    EXPECT_DOUBLE_EQ(bundle.current_shift->cash_expected.roubles(), 1000 + 500 - 120 - 200);
    // The shift's cash income leaves out the 300 paid by card, while income_total below takes both
    // rows: 500 + 300 = 800.
    EXPECT_DOUBLE_EQ(bundle.current_shift_cash_income.roubles(), 500);
    // The encashment is part of the shift's cash expense, 120 + 200 = 320, and is also reported by
    // itself. The expense_total below is 120, because moving cash out of the drawer is not counted
    // as spending.
    EXPECT_DOUBLE_EQ(bundle.current_shift_cash_expense.roubles(), 320);
    EXPECT_DOUBLE_EQ(bundle.current_shift_encashment.roubles(), 200);
    EXPECT_DOUBLE_EQ(bundle.income_total.roubles(), 800);
    EXPECT_DOUBLE_EQ(bundle.expense_total.roubles(), 120);
    EXPECT_EQ(bundle.drawer.point_id, kScopedPointA);
}

// The operations hold only user ids or none, so names come from the users rows, and the correction
// note comes from a separate business operation that points at the cash operation by id.
TEST_F(ScopedCashDataTest, RowsCarryAuthorNamesAndCorrectionNotes) {
    shift("shift-a", kScopedPointA, "open", "2026-05-01", 1000, 7);
    putRow("users", "u-1", {{"full_name", "Ирина Петрова"}, {"login", "irina"}});
    // This user has no full name, so the login is what must be shown. User u-1 has both, and the
    // full name wins.
    putRow("users", "u-2", {{"login", "oleg"}});
    operation("op-1", "expense", 500, "cash", "shift-a", "2026-05-01", "Хоз");
    Json edited = {{"type", "income"},          {"amount", 300},        {"payment_method", "cash"},
                   {"point_id", kScopedPointA}, {"date", "2026-05-01"}, {"modified_by_user_id", "u-2"}};
    putRow("cash_operations", "op-2", edited);
    // The link to op-1 sits inside result_json, which is itself JSON stored as text and has to be
    // parsed a second time to reach the old and new amounts.
    putRow("business_operations", "corr-1",
           {{"kind", "cash_operation_correction"},
            {"status", "applied"},
            {"occurred_at", "2026-05-01T09:30:00Z"},
            {"actor_user_id", "u-1"},
            {"result_json",
             Json({{"cash_operation_id", "op-1"}, {"previous_amount", 600}, {"amount", 500}, {"reason", "опечатка"}})
                 .dump()}});
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.serverDrawer = false;
    const CashListBundle bundle = load(options);
    ASSERT_EQ(bundle.expenses.size(), 1U);
    ASSERT_EQ(bundle.incomes.size(), 1U);
    const std::string nbsp = "\u00a0";
    // The correction happened at 09:30 UTC and is shown as 12:30, three hours ahead. A no-break
    // space joins each amount to its rouble sign, so an ordinary space here would fail the
    // comparison.
    EXPECT_EQ(bundle.expenses[0].correction_note, "Исправлено 01.05 12:30 · было 600" + nbsp +
                                                      "₽ → стало 500" + nbsp +
                                                      "₽ · Ирина Петрова · «опечатка»");
    // A correction does not make its actor the modifier: that name comes from modified_by_user_id,
    // which op-1 lacks. The row op-2 is the opposite case, with a modifier and no note.
    EXPECT_EQ(bundle.expenses[0].modified_by_name, "");
    EXPECT_EQ(bundle.incomes[0].modified_by_name, "oleg");
    EXPECT_EQ(bundle.incomes[0].correction_note, "");
}

// The bounds are passed as 5 May to 1 May. Once swapped, they take in 1 and 3 May, leave out 9
// May, and the shift of 2 May drops out because it belongs to point B.
TEST_F(ScopedCashDataTest, ShiftsOfAPeriodNewestFirstWithReversedBoundsSwapped) {
    shift("shift-early", kScopedPointA, "closed", "2026-05-01", 0, 7);
    shift("shift-late", kScopedPointA, "closed", "2026-05-03", 0, 7);
    shift("shift-outside", kScopedPointA, "closed", "2026-05-09", 0, 7);
    shift("shift-other", kScopedPointB, "closed", "2026-05-02", 0, 8);
    std::vector<std::string> ids;
    for (const EmployeeShiftRecord& s :
         listCachedShiftsForPeriod(*store, kScopedRentalA, std::nullopt, day("2026-05-05"), day("2026-05-01"))) {
        ids.push_back(s.local_shift_id.value_or(""));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"shift-late", "shift-early"}));
}

// A server row is written only if its revision is not lower than the cached one. The batch also
// holds rows that are malformed in different ways, and one bad row must not stop the others from
// being stored.
TEST_F(ScopedCashDataTest, ServerCashRowsNeverReplaceANewerRevision) {
    // The cached row sits under the type name with a slash, yet it has to be recognised as the
    // same operation as the server row.
    putRow("cash/operations", "op-1", {{"type", "income"}, {"amount", 10}, {"revision", 3}}, 1);
    storeServerCashOperations(
        *store, {Json{{"id", " op-1 "}, {"amount", 20}, {"revision", 2}}, Json{{"id", ""}, {"amount", 30}},
                 Json{{"id", "op-2"}, {"amount", 40}, {"revision", "x"}}, Json("not a row")});
    // group_concat joins the amounts of every row with this id. The value 10 therefore shows that
    // revision 2 lost to revision 3, and also that the padded id did not create a second row,
    // which would have added 20 to the text.
    EXPECT_EQ(db().queryValue("SELECT group_concat(json_extract(payload_json, '$.amount')) FROM next_entity_cache "
                              "WHERE entity_id = 'op-1'"),
              "10");
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE entity_id = ''"), 0);
    // A revision that is not a number does not discard the row; it is stored as revision 1.
    EXPECT_EQ(db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_id = 'op-2'"), 1);
    // An equal revision does replace the cached row here: 3 meets 3, the incoming row carries an
    // updated_at that the cached one lacks, and the amount becomes 25. The query then finds it
    // under cash_operations.
    storeServerCashOperations(
        *store, {Json{{"id", "op-1"}, {"amount", 25}, {"revision", 3}, {"updated_at", "2026-05-02T10:00:00Z"}}});
    EXPECT_EQ(db().queryValue("SELECT json_extract(payload_json, '$.amount') FROM next_entity_cache WHERE "
                              "entity_type = 'cash_operations' AND entity_id = 'op-1'"),
              25);
}

// Rows are told apart by their entity id text: two ids whose 31-bit hashes
// collide stay two rows.
TEST_F(ScopedCashDataTest, RowsWithCollidingNumericIdsStayTwoRows) {
    shift("shift-a", kScopedPointA, "open", "2026-05-01", 0, 7);
    operation("cash-row-49033", "income", 10, "cash", "shift-a");
    operation("cash-row-69695", "income", 20, "cash", "shift-a");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.serverDrawer = false;
    const CashListBundle bundle = load(options);
    ASSERT_EQ(bundle.incomes.size(), 2U);
    // Equal numbers confirm that the two texts really collide. Without this check the test could
    // pass on ids that never clashed.
    EXPECT_EQ(bundle.incomes[0].id, bundle.incomes[1].id);
    EXPECT_NE(bundle.incomes[0].local_income_id, bundle.incomes[1].local_income_id);
    // Both rows count, 10 + 20 = 30. Merging rows by the numeric id would leave only one of the
    // amounts.
    EXPECT_EQ(bundle.income_total.roubles(), 30);
    EXPECT_EQ(bundle.current_shift_cash_income.roubles(), 30);
}

// Three cash incomes of 0.1 are 0.3 exactly in every sum, not the binary
// 0.30000000000000004 of adding the reals.
TEST_F(ScopedCashDataTest, SumsAreKopeckExact) {
    shift("shift-a", kScopedPointA, "open", "2026-05-01", 0.7, 7);
    for (const char* id : {"op-1", "op-2", "op-3"}) operation(id, "income", 0.1, "cash", "shift-a");
    operation("op-4", "expense", 0.3, "cash", "shift-a", "2026-05-01", "Хоз");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.serverDrawer = false;
    const CashListBundle bundle = load(options);
    // The comparison is exact on purpose: EXPECT_DOUBLE_EQ allows a few units in the last place
    // and would accept 0.30000000000000004.
    EXPECT_EQ(bundle.income_total.roubles(), 0.3);
    EXPECT_EQ(bundle.cash_income_total.roubles(), 0.3);
    EXPECT_EQ(bundle.balance.roubles(), 0.0);
    EXPECT_EQ(bundle.current_shift_cash_income.roubles(), 0.3);
    ASSERT_TRUE(bundle.current_shift.has_value());
    // 0.7 opening + 0.3 in - 0.3 out has to come back to exactly 0.7.
    EXPECT_EQ(bundle.current_shift->cash_expected.roubles(), 0.7);
}

// Without a period, a closed shift is listed only if a loaded operation refers to it. Otherwise an
// undated load would bring in the point's whole shift history.
TEST_F(ScopedCashDataTest, WithoutDatesOnlyOpenAndReferencedShiftsAreListed) {
    shift("shift-open", kScopedPointA, "open", "2026-05-03", 0, 7);
    shift("shift-named", kScopedPointA, "closed", "2026-05-02", 0, 7);
    shift("shift-idle", kScopedPointA, "closed", "2026-05-01", 0, 7);
    shift("shift-other", kScopedPointB, "open", "2026-05-03", 0, 8);
    // This reference is the only thing that sets shift-named apart from shift-idle; both are
    // closed.
    operation("op-1", "income", 10, "cash", "shift-named");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.serverDrawer = false;
    const CashListBundle bundle = load(options);
    std::vector<std::string> ids;
    for (const EmployeeShiftRecord& s : bundle.shifts) ids.push_back(s.local_shift_id.value_or(""));
    EXPECT_EQ(ids, (std::vector<std::string>{"shift-open", "shift-named"}));
}

// The period is a single day, but the open shift began eleven days before it. Filtering shifts by
// date alone would lose the current shift.
TEST_F(ScopedCashDataTest, ADatedLoadStillListsTheShiftOpenedBeforeIt) {
    shift("shift-long", kScopedPointA, "open", "2026-04-20", 100, 7);
    operation("op-early", "income", 50, "cash", "shift-long", "2026-04-21");
    operation("op-today", "income", 30, "cash", "shift-long", "2026-05-01");
    // The server's amount agrees with the rows: 100 opening + 50 + 30 = 180.
    fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 100, 180, "shift-long");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.from = day("2026-05-01");
    options.to = day("2026-05-01");
    const CashListBundle bundle = load(options);
    ASSERT_TRUE(bundle.current_shift.has_value());
    EXPECT_EQ(bundle.current_shift->local_shift_id, "shift-long");
    EXPECT_DOUBLE_EQ(bundle.current_shift->cash_expected.roubles(), 180);
    // Only op-today falls into the period, so the list is shorter than the set of rows behind the
    // shift's sums.
    EXPECT_EQ(bundle.incomes.size(), 1U);
    // The sums cover every row of the shift, not only the period's.
    EXPECT_DOUBLE_EQ(bundle.current_shift_cash_income.roubles(), 80);
    // One load of one point asks for its drawer once.
    EXPECT_EQ(fetcher.fetched, (std::vector<std::string>{kScopedPointA}));
}

// Default options name no point and leave the server drawer on, so both drawers are fetched and
// added: 100 + 50 opening and 250 + 75 current.
TEST_F(ScopedCashDataTest, AllPointsOnTheServerSumTheDrawers) {
    fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 100, 250);
    fetcher.drawers[kScopedPointB] = scopedDrawer(kScopedPointB, 50, 75);
    const CashListBundle bundle = load(ScopedCashDataOptions{});
    // A sum over several points belongs to none of them, so it carries no point id.
    EXPECT_EQ(bundle.drawer.point_id, "");
    EXPECT_TRUE(bundle.drawer.initialized);
    EXPECT_DOUBLE_EQ(bundle.drawer.opening_amount.roubles(), 150);
    EXPECT_DOUBLE_EQ(bundle.drawer.current_amount.roubles(), 325);
}

// Two shifts are open at once. The active one must satisfy the drawer, the employee and the opener
// together; if they disagree there is no active shift, and no other open shift is picked instead.
TEST_F(ScopedCashDataTest, TheActiveShiftFollowsTheDrawerEmployeeAndOpener) {
    shift("shift-seven", kScopedPointA, "open", "2026-05-01", 0, 7, "current_user");
    shift("shift-eight", kScopedPointA, "open", "2026-05-02", 0, 8, "user-8");
    // The drawer names shift-seven although shift-eight opened a day later, so picking the newest
    // open shift would give a wrong answer.
    fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 0, 40, "shift-seven");
    struct Case {
        const char* name;
        std::optional<std::int64_t> employee;
        std::string openedBy;
        std::string active;
    };
    const std::vector<Case> cases = {
        {"the drawer's shift", std::nullopt, "", "shift-seven"},
        {"the drawer's shift of its employee", 7, "", "shift-seven"},
        // Another employee's shift is active, but the drawer names shift-seven.
        {"another employee", 8, "", ""},
        // Opened by current_user: listed, never the active shift.
        {"an opener asked for", std::nullopt, "user-8", ""},
    };
    for (const Case& c : cases) {
        ScopedCashDataOptions options;
        options.point = kScopedRentalA;
        options.employeeId = c.employee;
        options.openedByUser = c.openedBy;
        const CashListBundle bundle = load(options);
        // The employee and the opener narrow only the choice of the active shift; the list keeps
        // both shifts in every case.
        EXPECT_EQ(bundle.shifts.size(), 2U) << c.name;
        EXPECT_EQ(bundle.current_shift ? bundle.current_shift->local_shift_id.value_or("") : "", c.active) << c.name;
    }
}

// With the drawer switched off, the shift keeps the expected cash stored in its row. No drawer is
// prepared either, so a fetch would throw.
TEST_F(ScopedCashDataTest, WithoutTheDrawerNothingIsReadOrRecomputed) {
    putRow("cash_shifts", "shift-a",
           {{"status", "open"}, {"point_id", kScopedPointA}, {"date", "2026-05-01"}, {"cash_expected", 77}});
    // This row of 10 would change the expected cash or the shift's income if anything were
    // recomputed; the checks below expect 77 and 0.
    operation("op-1", "income", 10, "cash", "shift-a");
    ScopedCashDataOptions options;
    options.point = kScopedRentalA;
    options.withDrawer = false;
    options.applyRejectedState = false;
    const CashListBundle bundle = load(options);
    EXPECT_TRUE(fetcher.fetched.empty());
    EXPECT_EQ(rejectedApplied, 0);
    EXPECT_EQ(bundle.drawer.point_id, "");
    EXPECT_FALSE(bundle.drawer.initialized);
    ASSERT_TRUE(bundle.current_shift.has_value());
    EXPECT_DOUBLE_EQ(bundle.current_shift->cash_expected.roubles(), 77);
    EXPECT_DOUBLE_EQ(bundle.current_shift_cash_income.roubles(), 0);
}

TEST_F(ScopedCashDataTest, ADatedLocalDrawerCountsTheRowsOutsideThePeriodAsTheUndatedLoadDoes) {
    // The saved drawer state gives the starting point of the local sum: 1000 at the reset of 1
    // April. Rows from before that moment are already contained in the 1000.
    putRow("global_settings", "gs-drawer-a",
           {{"key", std::string("cash_drawer_state:") + kScopedPointA},
            {"value", {{"reset_at", "2026-04-01T00:00:00Z"}, {"opening_amount", 1000}, {"initialized", true}}}});
    shift("shift-a", kScopedPointA, "open", "2026-04-20", 200, 7);
    // Dated before the reset, so adding its 999 again would count that money twice.
    operation("op-before-reset", "income", 999, "cash", "", "2026-03-20");
    operation("op-april", "income", 300, "cash", "shift-a", "2026-04-20");
    operation("op-may", "income", 500, "cash", "shift-a", "2026-05-10");
    operation("op-may-card", "income", 50, "card", "shift-a", "2026-05-10");
    operation("op-june", "expense", 100, "cash", "shift-a", "2026-06-02", "Хозтовары");
    operation("op-june-encash", "expense", 40, "cash", "shift-a", "2026-06-02", "Инкассация");
    // This row is listed when all points are loaded, but it must not enter the drawer: point B has
    // no saved drawer state here, and the expected amount is the same in both cases.
    operation("op-other-point", "income", 70, "cash", "", "2026-05-10", "", kScopedPointB);
    struct Case {
        const char* name;
        std::optional<RentalPoint> point;
        std::size_t periodIncomes;
    };
    // In May, point A has a cash income and a card income, which makes 2. All points add the
    // income of point B, which makes 3.
    const std::vector<Case> cases = {{"one point", kScopedRentalA, 2}, {"all points", std::nullopt, 3}};
    for (const Case& c : cases) {
        ScopedCashDataOptions undated;
        undated.point = c.point;
        undated.serverDrawer = false;
        // Copied from the undated options so that the period is the only difference between the
        // two loads.
        ScopedCashDataOptions dated = undated;
        dated.from = day("2026-05-01");
        dated.to = day("2026-05-31");
        const CashListBundle whole = load(undated);
        const CashListBundle month = load(dated);
        // The drawer and the shift's sums count every row of the point since
        // the reset, whichever period the lists show.
        EXPECT_DOUBLE_EQ(month.drawer.current_amount.roubles(), 1000 + 300 + 500 - 100 - 40) << c.name;
        EXPECT_DOUBLE_EQ(month.drawer.current_amount.roubles(), whole.drawer.current_amount.roubles()) << c.name;
        ASSERT_TRUE(month.current_shift.has_value()) << c.name;
        ASSERT_TRUE(whole.current_shift.has_value()) << c.name;
        // The shift starts from its own opening of 200, not from the drawer's 1000, and reaches
        // 860 where the drawer reaches 1660.
        EXPECT_DOUBLE_EQ(month.current_shift->cash_expected.roubles(), 200 + 300 + 500 - 100 - 40) << c.name;
        EXPECT_EQ(month.current_shift->cash_expected, whole.current_shift->cash_expected) << c.name;
        EXPECT_DOUBLE_EQ(month.current_shift_cash_income.roubles(), 800) << c.name;
        EXPECT_DOUBLE_EQ(month.current_shift_cash_expense.roubles(), whole.current_shift_cash_expense.roubles())
            << c.name;
        EXPECT_DOUBLE_EQ(month.current_shift_encashment.roubles(), 40) << c.name;
        EXPECT_EQ(month.incomes.size(), c.periodIncomes) << c.name;
    }
}

// Without an external id there is nothing to look a drawer up by, so the load fails instead of
// showing an empty drawer.
TEST_F(ScopedCashDataTest, APointWithoutServerIdHasNoDrawer) {
    ScopedCashDataOptions options;
    options.point = RentalPoint{9, "Без сервера", std::nullopt};
    options.serverDrawer = false;
    // The message ends right after the word "point" because the id it would name is missing.
    EXPECT_EQ(failureOf([&] { load(options); }), "Server cash drawer state is missing for point ");
    // The cash screen says what to do, not that the program failed.
    try {
        load(options);
        ADD_FAILURE() << "loaded";
    } catch (const StateError& error) {
        EXPECT_EQ(personRefusalShown(error, "cash:load", nullptr),
                  "Состояние кассы точки ещё не получено с сервера. Нажмите «Синх» и повторите.");
    }
}

// Shift n is dated May n + 1, so shift-09 is the newest, and a limit of 3 must return 09, 08 and
// 07 in that order.
TEST_F(ScopedCashDataTest, TheShiftHistoryKeepsTheNewestUpToItsLimit) {
    for (int n = 0; n < 10; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "shift-%02d", n);
        char date[16];
        std::snprintf(date, sizeof date, "2026-05-%02d", n + 1);
        shift(id, kScopedPointA, "closed", date, 0, 7);
    }
    const std::set<std::string> keys{kScopedPointA};
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : loadCashShiftHistoryPage(*store, keys, "", "", 3))
        ids.push_back(row.entity_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"shift-09", "shift-08", "shift-07"}));
    // A limit of zero means no rows, not an unlimited query. The call below leaves the limit out,
    // and its default has room for all ten.
    EXPECT_TRUE(loadCashShiftHistoryPage(*store, keys, "", "", 0).empty());
    EXPECT_EQ(loadCashShiftHistoryPage(*store, keys, "", "").size(), 10U);
    // Dates in the wrong order are swapped; a point without a server id has none.
    EXPECT_EQ(queryPointCashShifts(*store, "2026-05-04", "2026-05-02", kScopedRentalA, {}).size(), 3U);
    EXPECT_TRUE(queryPointCashShifts(*store, "", "", RentalPoint{9, "Без сервера", std::nullopt}, {}).empty());
}

// Adds nothing to the fixture, but gives the period bundle tests a suite name by which they can be
// run separately.
class CashPeriodBundleTest : public ScopedCashDataTest {};

// There are 51 operations and a page holds 50, so exactly one row is left for the next page.
TEST_F(CashPeriodBundleTest, TheBundleIsBuiltFromTheFirstPagesRows) {
    for (int n = 0; n < 51; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "op-%02d", n);
        operation(id, "income", 1, "cash", "", "2026-05-01");
    }
    fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 0, 51);
    const std::map<std::string, RentalPoint> points{{kScopedPointA, kScopedRentalA}};
    const CashPeriodBundle bundle = testing::runTask(
        loadCashPeriodBundle(sources(), std::nullopt, day("2026-05-01"), day("2026-05-01"), kScopedRentalA, points));
    // Loading the period bundle leaves the rejected state alone; the caller has to apply it
    // beforehand.
    EXPECT_EQ(rejectedApplied, 0);
    EXPECT_EQ(bundle.operations.items.size(), 50U);
    EXPECT_TRUE(bundle.operations.hasMore);
    EXPECT_EQ(bundle.data.incomes.size(), 50U);
    // The total is 50, not 51: it adds up the rows of the first page and is not a total for the
    // whole period.
    EXPECT_DOUBLE_EQ(bundle.data.income_total.roubles(), 50);
    EXPECT_FALSE(bundle.shifts.hasMore);
}

// A day the work schedule planned is no cash shift: the cash section lists
// only the shift that was opened, while the schedule and the payroll still
// read both.
TEST_F(CashPeriodBundleTest, APlannedWorkDayIsNoShiftOfTheCashSection) {
    shift("shift-cash", kScopedPointA, "closed", "2026-05-01", 0, 7);
    // The row has an employee, a point and both times like a real shift. Only schedule_source
    // marks it as planned, and that mark must be recognised despite the spaces and capitals.
    putRow("cash_shifts", "shift-planned",
           {{"status", "completed"},
            {"point_id", kScopedPointA},
            {"date", "2026-05-01"},
            {"opened_at", "2026-05-01T06:00:00Z"},
            {"closed_at", "2026-05-01T15:00:00Z"},
            {"employee_id", "8"},
            {"schedule_source", " Work_Schedule "}});
    fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 0, 0);
    const std::map<std::string, RentalPoint> points{{kScopedPointA, kScopedRentalA}};
    const CashPeriodBundle bundle = testing::runTask(
        loadCashPeriodBundle(sources(), std::nullopt, day("2026-05-01"), day("2026-05-01"), kScopedRentalA, points));
    const auto idsOf = [](const std::vector<EmployeeShiftRecord>& shifts) {
        std::vector<std::string> ids;
        for (const EmployeeShiftRecord& s : shifts) ids.push_back(s.local_shift_id.value_or(""));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(idsOf(bundle.shifts.items), (std::vector<std::string>{"shift-cash"}));
    EXPECT_EQ(idsOf(bundle.data.shifts), (std::vector<std::string>{"shift-cash"}));
    // This function is the reader that keeps planned days, so it returns both rows.
    EXPECT_EQ(idsOf(listCachedShiftsForPeriod(*store, kScopedRentalA, points, day("2026-05-01"), day("2026-05-01"))),
              (std::vector<std::string>{"shift-cash", "shift-planned"}));
}

// Each row differs from a match in one respect: the kind of entity, the direction of the money, or
// a rental that was not asked for. The two matches show that singular, plural and capitals are all
// accepted.
TEST_F(CashPeriodBundleTest, RentalIncomesCountRentalsInAnyCaseOnly) {
    // Writes an operation tied to an entity in three id fields at once, so a row that is left out
    // is not left out for lack of a link.
    const auto bound = [this](const std::string& id, const std::string& type, const std::string& entityType,
                              const std::string& entityId) {
        putRow("cash_operations", id,
               {{"type", type},
                {"amount", 10},
                {"payment_method", "cash"},
                {"point_id", kScopedPointA},
                {"entity_type", entityType},
                {"entity_id", entityId},
                {"parent_id", entityId},
                {"rental_id", entityId}});
    };
    bound("in-rentals", "income", "Rentals", "group-1");
    bound("in-rental", "income", "rental", "group-2");
    bound("in-booking", "income", "booking", "group-1");
    bound("out-rental", "expense", "rental", "group-1");
    bound("in-unshown", "income", "rental", "group-9");
    std::vector<std::string> ids;
    // Requested ids are trimmed before the comparison, and blank ones are dropped.
    for (const CashIncomeRecord& income : listRentalIncomeOperations(*store, {" group-1 ", "group-2", ""})) {
        ids.push_back(income.local_income_id.value_or(""));
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"in-rental", "in-rentals"}));
    // If only blanks are requested the answer is empty; they must not turn into a search without a
    // filter.
    EXPECT_TRUE(listRentalIncomeOperations(*store, {"", " "}).empty());
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// Plays the workspace for a refresh. It logs the preparing steps in order, collects what is
// published, and can change the point or the period between two reads, as a user might while the
// data loads.
class RecordingScopedCashShell final : public ScopedCashRefreshShell {
public:
    void bumpWorkspaceRefreshGeneration() override { steps.push_back("generation"); }
    void applyRejectedServerStateForScope() override { steps.push_back("rejected"); }
    void loadGlobalSettingsCategories() override { steps.push_back("settings"); }
    std::optional<RentalPoint> scopedPointOfWorkspace() override {
        ++pointReads;
        // The first read sees the original point and every later one sees point B, so only a
        // refresh that reads the point again can notice the switch.
        if (switchPointOnSecondRead && pointReads > 1) return kScopedRentalB;
        return point;
    }
    ScopedCashPeriod cashPeriodFilter() override {
        const ScopedCashPeriod current = period;
        // The user picks another period while the refresh reads.
        if (changePeriodOnRead) period = *changePeriodOnRead;
        return current;
    }
    std::map<std::string, RentalPoint> mapRentalsToPoints() override {
        return {{kScopedPointA, kScopedRentalA}, {kScopedPointB, kScopedRentalB}};
    }
    std::optional<std::int64_t> employeeIdOfAdministrator() override { return std::nullopt; }
    bool userHasAllPointsAccess() override { return allPoints; }
    std::set<std::string> shownRentalIds() override { return {"group-1"}; }
    void publishScopedCash(ScopedCashResult result) override { published.push_back(std::move(result)); }

    std::optional<RentalPoint> point = kScopedRentalA;
    ScopedCashPeriod period;
    bool allPoints = true;
    bool switchPointOnSecondRead = false;
    std::optional<ScopedCashPeriod> changePeriodOnRead;
    int pointReads = 0;
    std::vector<std::string> steps;
    std::vector<ScopedCashResult> published;
};

class ScopedCashRefreshTest : public ScopedCashDataTest {
protected:
    void SetUp() override {
        ScopedCashDataTest::SetUp();
        // Fixes today as 1 May 2026, the date used by the operations meant for the daily sums.
        clock.setNow(*Instant::parseIso8601("2026-05-01T09:00:00Z"));
        fetcher.drawers[kScopedPointA] = scopedDrawer(kScopedPointA, 0, 100);
        fetcher.drawers[kScopedPointB] = scopedDrawer(kScopedPointB, 0, 20);
        // The period ends today and starts a month earlier, so the daily sums and the period's
        // sums differ once a test adds an April row.
        shell.period = {day("2026-04-01"), day("2026-05-01")};
    }
    void refresh() { testing::runTask(scopedCashRefresh(shell, sources(), clock)); }
    RecordingScopedCashShell shell;
};

// One refresh yields three views: today at point A is 10, today at all points is 10 + 7 = 17, and
// the period at point A is 10 + 5 = 15.
TEST_F(ScopedCashRefreshTest, PublishesTodayAllPointsAndThePeriodTogether) {
    operation("op-today", "income", 10, "cash", "", "2026-05-01");
    operation("op-april", "income", 5, "cash", "", "2026-04-10");
    operation("op-b", "income", 7, "cash", "", "2026-05-01", "", kScopedPointB);
    refresh();
    ASSERT_EQ(shell.published.size(), 1U);
    const ScopedCashResult& result = shell.published[0];
    // The order matters to the reads: the rejected state and the settings are in place before
    // anything is loaded.
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"generation", "rejected", "settings"}));
    EXPECT_EQ(rejectedApplied, 0);  // the shell applied it once, the loads do not again
    EXPECT_DOUBLE_EQ(result.today.income_total.roubles(), 10);
    EXPECT_DOUBLE_EQ(result.todayAllPoints.income_total.roubles(), 17);
    // The drawers prepared in SetUp add up to 100 + 20.
    EXPECT_DOUBLE_EQ(result.todayAllPoints.drawer.current_amount.roubles(), 120);
    EXPECT_DOUBLE_EQ(result.period.data.income_total.roubles(), 15);
    EXPECT_EQ(result.period.operations.items.size(), 2U);
    EXPECT_EQ(result.bounds.from, shell.period.from);
}

// Without access to all points, the all-points result shows the same figures as the own point
// instead of loading the others.
TEST_F(ScopedCashRefreshTest, WithoutAllPointsAccessTheDayIsReadOnce) {
    operation("op-today", "income", 10, "cash", "", "2026-05-01");
    shell.allPoints = false;
    refresh();
    ASSERT_EQ(shell.published.size(), 1U);
    EXPECT_DOUBLE_EQ(shell.published[0].todayAllPoints.income_total.roubles(), 10);
    // Point A is asked for twice, once for the day and once for the period. A separate all-points
    // load would show up here as further requests.
    EXPECT_EQ(fetcher.fetched, (std::vector<std::string>{kScopedPointA, kScopedPointA}));
}

// Data read for point A must not appear under point B, so the refresh fails with the message about
// changed filters and drops its result.
TEST_F(ScopedCashRefreshTest, APointSwitchDuringTheRefreshPublishesNothing) {
    shell.switchPointOnSecondRead = true;
    EXPECT_EQ(failureOf([&] { refresh(); }), kCashFiltersChangedMessage);
    EXPECT_TRUE(shell.published.empty());
}

TEST_F(ScopedCashRefreshTest, APeriodChangeDuringTheRefreshPublishesNothing) {
    // Takes effect after the first read of the period, so the loads run for April while the filter
    // already says March.
    shell.changePeriodOnRead = {day("2026-03-01"), day("2026-03-31")};
    EXPECT_EQ(failureOf([&] { refresh(); }), kCashFiltersChangedMessage);
    EXPECT_TRUE(shell.published.empty());
}

}  // namespace
}  // namespace nurv
