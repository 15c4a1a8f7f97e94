/*
 * Runs the two cash "load more" handlers against a scripted shell and checks what a page does to
 * the cash history state. A request passes its guards, hands the stored cursor to the shell's
 * loader, merges the returned rows into the bundle, and then updates the cursor, the more flag and
 * the notices. Shifts and operations keep separate cursors and flags but share one bundle, point
 * and period. A test queues a page before a call that is expected to read, and may set a hook that
 * changes the state or throws during that read.
 */
#include "cache/workspace/cash_history_load_more.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "recording_workspace_shell.h"

namespace nurv {
namespace {

// A cursor with a plain number inside, so a test can tell which page was asked for. The handlers
// deal with the base type and pass it along.
struct PageCursor : CashPageCursorState {
    explicit PageCursor(int n) : number(n) {}
    int number;
};

CashPageCursor cursorOf(int number) { return std::make_shared<PageCursor>(number); }

// An empty cursor reads as -1. The cast is to a reference, so a cursor of another type throws
// std::bad_cast instead of passing for a number.
int numberOf(const CashPageCursor& cursor) { return cursor ? dynamic_cast<const PageCursor&>(*cursor).number : -1; }

// Point and date are the same for these shifts, so shifts without a reference differ by their id.
EmployeeShiftRecord shift(std::int64_t id, std::optional<std::string> local, std::string status = "closed") {
    EmployeeShiftRecord s;
    s.id = id;
    s.local_shift_id = std::move(local);
    s.point_name = "Набережная";
    s.date = "2026-03-01";
    s.status = std::move(status);
    return s;
}

// The amount is in roubles: 300 here is compared later as 30000 kopecks.
CashIncomeRecord income(std::int64_t id, std::optional<std::string> local, double amount) {
    CashIncomeRecord r;
    r.id = id;
    r.local_income_id = std::move(local);
    r.amount = Money::fromRoubles(amount);
    r.category = "Прокат";
    r.payment_type = "Наличные";
    return r;
}

// The category is a parameter because the totals depend on it: "Инкассация" is counted apart from
// the other expenses.
CashOperationRecord expense(std::int64_t id, std::optional<std::string> local, double amount, std::string category) {
    CashOperationRecord r;
    r.id = id;
    r.local_expense_id = std::move(local);
    r.amount = Money::fromRoubles(amount);
    r.category = std::move(category);
    r.payment_type = "Наличные";
    return r;
}

// A shell whose page loaders hand out scripted pages and record the cursors
// they were asked for.
class CashShell : public testing::RecordingShell, public CashHistoryShell {
public:
    CashHistoryState cash;
    // Pages leave from the front in the order they were queued. A read that gets as far as taking
    // one needs a queued page, as front() on an empty deque is undefined.
    std::deque<CashShiftPage> shiftPages;
    std::deque<CashOperationPage> operationPages;
    std::vector<int> askedCursors;
    std::function<void()> duringRead;  // a reload, switch or failure while a page is read

    CashHistoryState& cashHistory() override { return cash; }
    CashShiftPage fetchCashShiftHistoryPage(const std::optional<Instant>&, const std::optional<Instant>&,
                                            const std::optional<RentalPoint>&,
                                            const std::map<std::string, RentalPoint>&,
                                            const CashPageCursor& cursor) override {
        // The cursor is recorded before the hook runs, so a read that fails still counts as asked.
        askedCursors.push_back(numberOf(cursor));
        // The exchange empties the hook before calling it, so it fires once and later reads go
        // undisturbed. It runs before the page is taken, so a hook that throws needs no page in
        // the queue.
        if (duringRead) std::exchange(duringRead, nullptr)();
        CashShiftPage page = shiftPages.front();
        shiftPages.pop_front();
        return page;
    }
    CashOperationPage loadCashOperationHistoryPage(const std::optional<Instant>&, const std::optional<Instant>&,
                                                   const std::optional<RentalPoint>&,
                                                   const std::map<std::string, RentalPoint>&,
                                                   const CashPageCursor& cursor) override {
        askedCursors.push_back(numberOf(cursor));
        if (duringRead) std::exchange(duringRead, nullptr)();
        CashOperationPage page = operationPages.front();
        operationPages.pop_front();
        return page;
    }
};

class CashHistoryLoadMoreTest : public ::testing::Test {
protected:
    // Some tests call this again to start a fresh pass. It rewrites just the fields named here:
    // periodEnd, the notices, the asked cursors and the loading flags keep their values, and a
    // loop has to reset those it relies on.
    void SetUp() override {
        shell.point = RentalPoint{3, "Набережная", std::string("pt-river")};
        CashListBundle bundle;
        // One row with a local reference and one without in both shifts and incomes, so both ways
        // of recognising a repeated row are exercised.
        bundle.shifts = {shift(1, std::string("sh-1"), "active"), shift(2, std::nullopt)};
        bundle.incomes = {income(10, std::string("in-a"), 300), income(11, std::nullopt, 200)};
        bundle.expenses = {expense(20, std::string("ex-a"), 50, "Хоз")};
        bundle.current_shift = bundle.shifts.front();
        // Equals the two incomes above, 300 + 200. A page of further shifts must leave it alone.
        bundle.current_shift_cash_income = Money::fromRoubles(500);
        shell.cash.bundle = bundle;
        shell.cash.shiftCursor = cursorOf(1);
        shell.cash.hasMoreShifts = true;
        shell.cash.operationCursor = cursorOf(1);
        shell.cash.hasMoreOperations = true;
        shell.cash.periodStart = Instant::parseIso8601("2026-03-01T00:00:00Z");
    }
    CashShell shell;
};

TEST_F(CashHistoryLoadMoreTest, AShiftPageReplacesARepeatedShiftInPlaceAndAppendsTheRest) {
    CashShiftPage page;
    // The blanks around " sh-1 " are trimmed, so it matches the first shift and takes its place
    // with the new status. Shift 2 has no reference and matches by its other fields. Shift 3 is
    // new and goes to the end, so the order becomes 1, 2, 3 although the page brought 1, 3, 2.
    page.items = {shift(1, std::string(" sh-1 "), "closed"), shift(3, std::nullopt), shift(2, std::nullopt)};
    page.hasMore = true;
    page.nextCursor = cursorOf(2);
    shell.shiftPages.push_back(page);
    loadMoreCashShifts(shell);

    const std::vector<EmployeeShiftRecord>& shifts = shell.cash.bundle->shifts;
    ASSERT_EQ(shifts.size(), 3u);
    EXPECT_EQ(shifts[0].status, "closed");
    EXPECT_EQ(shifts[1].id, 2);
    EXPECT_EQ(shifts[2].id, 3);
    EXPECT_EQ(shell.cash.bundle->current_shift_cash_income.roubles(), 500);
    EXPECT_EQ(shell.askedCursors, std::vector<int>{1});
    EXPECT_EQ(numberOf(shell.cash.shiftCursor), 2);
    EXPECT_TRUE(shell.cash.hasMoreShifts);
    EXPECT_FALSE(shell.cash.loadingShifts);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Загружена следующая страница кассовых смен"});

    // The last page: the complete notice, then nothing more is read.
    shell.shiftPages.push_back(CashShiftPage{});
    // A default page has no rows, no cursor and no more to come. This call reads it with cursor 2
    // and turns the more flag off, so the call after it stops at the guard: three calls in all,
    // two reads and two notices.
    loadMoreCashShifts(shell);
    loadMoreCashShifts(shell);
    EXPECT_FALSE(shell.cash.hasMoreShifts);
    EXPECT_EQ(shell.askedCursors, (std::vector<int>{1, 2}));
    EXPECT_EQ(shell.notices.back(), "История кассовых смен загружена полностью");
    EXPECT_EQ(shell.notices.size(), 2u);
}

TEST_F(CashHistoryLoadMoreTest, AnOperationPageAddsOnlyRowsNotShownAndCountsAgain) {
    CashOperationPage page;
    CashIncomeRecord copy = income(99, std::string("in-a"), 9999);  // shown already under its reference
    // For operations the row already shown wins, unlike a shift page, where the repeated row
    // replaces it. Neither 9999 nor 7777 may therefore reach the amounts or the totals.
    page.items = {{copy, std::nullopt},
                  {income(11, std::nullopt, 7777), std::nullopt},  // same id, no reference: shown
                  {income(12, std::nullopt, 100), std::nullopt},
                  {std::nullopt, expense(21, std::nullopt, 30, " Аренда места ")},
                  {std::nullopt, expense(22, std::nullopt, 1000, "Инкассация")}};
    page.hasMore = false;
    shell.operationPages.push_back(page);
    loadMoreCashOperations(shell);

    const CashListBundle& bundle = *shell.cash.bundle;
    ASSERT_EQ(bundle.incomes.size(), 3u);
    EXPECT_EQ(bundle.incomes[0].amount, Money::fromKopecks(30000));
    EXPECT_EQ(bundle.incomes[1].amount, Money::fromKopecks(20000));
    EXPECT_EQ(bundle.incomes[2].id, 12);
    ASSERT_EQ(bundle.expenses.size(), 3u);
    // Totals are counted over the merged rows: incomes 300 + 200 + 100 = 600, and expenses 50 + 30
    // = 80.
    EXPECT_EQ(bundle.income_total.roubles(), 600);
    EXPECT_EQ(bundle.expense_total.roubles(), 80);  // encashment is no business expense
    EXPECT_EQ(bundle.encashment_total.roubles(), 1000);
    // The balance is 600 - 80 = 520, so the 1000 of encashment is not taken off it.
    EXPECT_EQ(bundle.balance.roubles(), 520);
    // Categories are rebuilt from the merged expenses: trimmed, numbered from 1 and without
    // encashment. "Аренда места" comes first although its row was added after "Хоз".
    ASSERT_EQ(bundle.expense_categories.size(), 2u);
    EXPECT_EQ(bundle.expense_categories[0].id, 1);
    EXPECT_EQ(bundle.expense_categories[0].name, "Аренда места");
    EXPECT_EQ(bundle.expense_categories[1].name, "Хоз");
    EXPECT_EQ(bundle.shifts.size(), 2u);
    EXPECT_TRUE(bundle.current_shift);
    EXPECT_FALSE(shell.cash.hasMoreOperations);
    // The last page brings no cursor, and the old one must not stay behind.
    EXPECT_FALSE(shell.cash.operationCursor);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"История кассовых операций загружена полностью"});
}

TEST_F(CashHistoryLoadMoreTest, GuardsAndAMissingCursor) {
    // A different guard stops each handler: shifts are already loading, and operations have
    // nothing more. Neither case gives a notice.
    shell.cash.loadingShifts = true;
    shell.cash.hasMoreOperations = false;
    loadMoreCashShifts(shell);
    loadMoreCashOperations(shell);
    shell.cash.loadingShifts = false;
    // The loading flag was released just before, so it is now the backend switch alone that stops
    // the call.
    shell.nextBackend = false;
    loadMoreCashShifts(shell);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_TRUE(shell.askedCursors.empty());

    shell.nextBackend = true;
    // More rows are promised but there is no place to read from. The handler settles this by
    // turning the more flag off, and it says so without asking for a page.
    shell.cash.shiftCursor.reset();
    loadMoreCashShifts(shell);
    EXPECT_FALSE(shell.cash.hasMoreShifts);
    EXPECT_TRUE(shell.askedCursors.empty());
    EXPECT_EQ(shell.notices, std::vector<std::string>{"История кассовых смен уже загружена полностью"});
}

TEST_F(CashHistoryLoadMoreTest, AnOperationPageWithMoreToComeAdvancesTheCursor) {
    CashOperationPage page;
    page.items = {{income(12, std::nullopt, 100), std::nullopt}};
    page.hasMore = true;
    page.nextCursor = cursorOf(2);
    shell.operationPages.push_back(page);
    loadMoreCashOperations(shell);
    // Two incomes were shown and income 12 is new, which makes three.
    EXPECT_EQ(shell.cash.bundle->incomes.size(), 3u);
    EXPECT_EQ(numberOf(shell.cash.operationCursor), 2);
    EXPECT_TRUE(shell.cash.hasMoreOperations);
    EXPECT_FALSE(shell.cash.loadingOperations);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Загружена следующая страница кассовых операций"});
    // The shift history is its own.
    EXPECT_EQ(numberOf(shell.cash.shiftCursor), 1);
    EXPECT_TRUE(shell.cash.hasMoreShifts);

    // The next request reads after the new cursor.
    shell.operationPages.push_back(CashOperationPage{});
    loadMoreCashOperations(shell);
    EXPECT_EQ(shell.askedCursors, (std::vector<int>{1, 2}));
    EXPECT_FALSE(shell.cash.hasMoreOperations);
    EXPECT_EQ(shell.notices.back(), "История кассовых операций загружена полностью");
}

TEST_F(CashHistoryLoadMoreTest, AMissingCursorEndsOnlyItsOwnHistory) {
    // Pointers to members let one loop body check both handlers. "more" is the flag the handler
    // has to turn off, and "otherMore" belongs to the other history and must stay on.
    struct Case {
        const char* name;
        CashPageCursor CashHistoryState::*cursor;
        bool CashHistoryState::*more;
        bool CashHistoryState::*otherMore;
        void (*run)(CashHistoryShell&);
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"shifts", &CashHistoryState::shiftCursor, &CashHistoryState::hasMoreShifts,
         &CashHistoryState::hasMoreOperations, loadMoreCashShifts, "История кассовых смен уже загружена полностью"},
        {"operations", &CashHistoryState::operationCursor, &CashHistoryState::hasMoreOperations,
         &CashHistoryState::hasMoreShifts, loadMoreCashOperations, "История кассовых операций уже загружена полностью"},
    };
    for (const Case& c : cases) {
        // The first pass turned hasMoreShifts off, and the second expects it on as the other
        // history's flag, so the state is built anew.
        SetUp();
        shell.notices.clear();
        shell.askedCursors.clear();
        (shell.cash.*c.cursor).reset();
        c.run(shell);
        EXPECT_FALSE(shell.cash.*c.more) << c.name;
        EXPECT_TRUE(shell.cash.*c.otherMore) << c.name;
        EXPECT_TRUE(shell.askedCursors.empty()) << c.name;
        EXPECT_EQ(shell.notices, std::vector<std::string>{c.notice}) << c.name;
        // The more flag is off now: nothing happens.
        c.run(shell);
        EXPECT_EQ(shell.notices.size(), 1u) << c.name;
    }
}

TEST_F(CashHistoryLoadMoreTest, APageOvertakenByAReloadIsDroppedSilently) {
    // What can change while a page is read: the list generation, the point or the period. Each
    // change is made alone, so each has to be enough to drop the page.
    struct Case {
        const char* name;
        std::function<void(CashShell&)> change;
    };
    const std::vector<Case> cases = {
        {"reload", [](CashShell& s) { ++s.cash.cashListGeneration; }},
        {"point",
         [](CashShell& s) {
             s.point = RentalPoint{4, "Парк", std::string("pt-park")};
         }},
        {"period", [](CashShell& s) { s.cash.periodEnd = Instant::parseIso8601("2026-03-31T00:00:00Z"); }},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp leaves periodEnd as it was. An end date set by an earlier pass would remain, and
        // setting the same date again would be no change.
        shell.cash.periodEnd.reset();
        shell.notices.clear();
        CashOperationPage page;
        // Were this page merged, it would show: the incomes would grow from 2 to 3 and the cursor
        // would move from 1 to 2.
        page.items = {{income(40, std::nullopt, 1), std::nullopt}};
        page.hasMore = true;
        page.nextCursor = cursorOf(2);
        shell.operationPages.push_back(page);
        shell.duringRead = [&] { c.change(shell); };
        loadMoreCashOperations(shell);
        EXPECT_EQ(shell.cash.bundle->incomes.size(), 2u) << c.name;
        EXPECT_EQ(numberOf(shell.cash.operationCursor), 1) << c.name;
        EXPECT_TRUE(shell.notices.empty()) << c.name;
        // The reload that overtook the page holds the flag and releases it.
        EXPECT_TRUE(shell.cash.loadingOperations) << c.name;
        // No real reload runs here to release the flag, so the test does it. Otherwise the next
        // pass would stop at the loading guard and its change would not be made.
        shell.cash.loadingOperations = false;
    }
}

TEST_F(CashHistoryLoadMoreTest, AFailedReadShowsItsTextAndKeepsTheRows) {
    shell.duringRead = [] { throw StateError("Cash operation history cursor did not advance"); };
    loadMoreCashOperations(shell);
    // The program's own English refusal reads as a Russian sentence; the log keeps it.
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Не удалось догрузить операции кассы: " +
                                                      stateRefusalForPerson(StateError("x"), "x")});
    EXPECT_EQ(shell.logLines,
              std::vector<std::string>{"history:more cash Cash operation history cursor did not advance"});
    // Rows, cursor and more flag stay as they were and the loading flag is down, so the same page
    // can be asked for again.
    EXPECT_EQ(shell.cash.bundle->incomes.size(), 2u);
    EXPECT_TRUE(shell.cash.hasMoreOperations);
    EXPECT_EQ(numberOf(shell.cash.operationCursor), 1);
    EXPECT_FALSE(shell.cash.loadingOperations);

    // Without a cash bundle a page is read but neither merged nor noticed.
    shell.notices.clear();
    shell.cash.bundle.reset();
    shell.shiftPages.push_back(CashShiftPage{});
    loadMoreCashShifts(shell);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_FALSE(shell.cash.loadingShifts);
    // The page said there was nothing more, yet the flag stays on: without a bundle the page's
    // outcome is not applied at all.
    EXPECT_TRUE(shell.cash.hasMoreShifts);
}

TEST(CashHistoryKeysTest, KeysOfPeriodsAndShifts) {
    // An open end of the period is written as "*". A given instant is written in UTC with
    // milliseconds, so equal instants give equal keys.
    EXPECT_EQ(historyPeriodKey(std::nullopt, std::nullopt), "*|*");
    EXPECT_EQ(historyPeriodKey(Instant::parseIso8601("2026-03-01T00:00:00Z"), std::nullopt),
              "2026-03-01T00:00:00.000Z|*");
    // A reference made of blanks counts as none, so the key falls back to id, point, employee,
    // date and start time.
    EmployeeShiftRecord s = shift(7, std::string("  "));
    s.employee_id = 4;
    s.started_at = "09:00";
    EXPECT_EQ(cashShiftHistoryKey(s), "7|Набережная|4|2026-03-01|09:00");
    s.employee_id.reset();
    s.started_at.reset();
    // A missing employee becomes 0 and a missing start becomes empty text, but the bars stay, so
    // the parts keep their positions.
    EXPECT_EQ(cashShiftHistoryKey(s), "7|Набережная|0|2026-03-01|");
}

}  // namespace
}  // namespace nurv
