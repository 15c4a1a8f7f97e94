// The journal's query with its UTC bounds, the merge of appended pages, the
// display order and the sort switch, the picked dates, the filter widths,
// the late-receipt note, the success words and the row links; the page
// reader's technical types and filters; the staff page's rules.

#include "settings/control_centre/activity_journal_rules.h"
#include "settings/control_centre/employee_control_rules.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

Instant local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *Instant::fromLocalFields(CalendarFields{y, mo, d, h, mi, s, 0});
}

ActivityJournalEntry entry(std::int64_t id, std::optional<Instant> at, const char* actor = "", const char* point = "") {
    ActivityJournalEntry e;
    e.id = id;
    e.idText = std::to_string(id);
    e.occurredAt = at;
    e.actorName = actor;
    e.pointName = point;
    return e;
}

std::vector<std::int64_t> ids(const std::vector<ActivityJournalEntry>& entries) {
    std::vector<std::int64_t> list;
    for (const ActivityJournalEntry& e : entries) list.push_back(e.id);
    return list;
}

TEST(ActivityJournalRulesTest, TheQueryCarriesBothUtcBoundsAndTheTrimmedFilters) {
    const Instant from = journalDayBound(local(2026, 3, 5, 15), false);
    const Instant to = journalDayBound(local(2026, 3, 5, 15), true);
    const QueryParameters first = activityJournalQuery(from, to, "  ремонт ", " ", "u-7", 0);
    const QueryParameters expected = {{"from_date", from.toUtc().toIso8601()},
                                      {"to_date", to.toUtc().toIso8601()},
                                      {"search", "ремонт"},
                                      {"actor_user_id", "u-7"},
                                      {"include_filters", "true"},
                                      {"limit", "50"},
                                      {"offset", "0"}};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(first[0].second.back(), 'Z');
    EXPECT_EQ(local(2026, 3, 5).toUtc().toIso8601(), first[0].second);
    const QueryParameters next = activityJournalQuery(std::nullopt, std::nullopt, "", "", "", 50);
    EXPECT_EQ(next, (QueryParameters{{"include_filters", "false"}, {"limit", "50"}, {"offset", "50"}}));
}

TEST(ActivityJournalRulesTest, StoredAndPickedDays) {
    const Instant now = local(2026, 3, 5, 15, 20);
    EXPECT_EQ(storedJournalDay(std::nullopt, now, false), local(2026, 3, 5));
    EXPECT_EQ(storedJournalDay(std::string("nonsense"), now, true), local(2026, 3, 5, 23, 59, 59));
    EXPECT_EQ(storedJournalDay(std::string("2026-02-10"), now, false), local(2026, 2, 10));
    struct Case {
        ActivityJournalRange range;
        Instant picked;
        bool isFrom;
        ActivityJournalRange expected;
    };
    const ActivityJournalRange march5 = {local(2026, 3, 5), local(2026, 3, 5, 23, 59, 59)};
    const std::vector<Case> cases = {
        {march5, local(2026, 3, 9, 12), true, {local(2026, 3, 9), local(2026, 3, 9, 23, 59, 59)}},
        {march5, local(2026, 3, 1, 12), true, {local(2026, 3, 1), local(2026, 3, 5, 23, 59, 59)}},
        {march5, local(2026, 3, 2, 12), false, {local(2026, 3, 2), local(2026, 3, 2, 23, 59, 59)}},
        {march5, local(2026, 3, 8, 12), false, {local(2026, 3, 5), local(2026, 3, 8, 23, 59, 59)}},
    };
    for (const Case& c : cases) {
        const ActivityJournalRange range = applyPickedJournalDate(c.range, c.picked, c.isFrom);
        EXPECT_EQ(range.from, c.expected.from) << c.picked.toIso8601();
        EXPECT_EQ(range.to, c.expected.to) << c.picked.toIso8601();
    }
}

TEST(ActivityJournalRulesTest, AppendedPagesAddNewIdsAndKeepOptions) {
    ActivityJournalPage first;
    for (int i = 1; i <= 50; ++i) first.entries.push_back(entry(i, std::nullopt));
    first.total = 120;
    first.pointOptions = {{"p1", "Центр"}};
    ActivityJournalPage second;
    for (int i = 50; i <= 100; ++i) second.entries.push_back(entry(i, std::nullopt));
    second.entries.push_back(entry(60, std::nullopt));
    second.total = 121;
    second.limit = 50;
    const ActivityJournalPage merged = mergeActivityJournalPage(first, second, true);
    EXPECT_EQ(merged.entries.size(), 100u) << "entry 50 and the repeated 60 once";
    EXPECT_EQ(merged.total, 121);
    EXPECT_EQ(merged.pointOptions, first.pointOptions);
    const ActivityJournalPage replaced = mergeActivityJournalPage(first, second, false);
    EXPECT_EQ(replaced.entries.size(), second.entries.size());
    EXPECT_TRUE(replaced.pointOptions.empty());
    EXPECT_TRUE(activityJournalNextPageDue(100, false, first));
    EXPECT_FALSE(activityJournalNextPageDue(240, false, first));
    EXPECT_FALSE(activityJournalNextPageDue(0, true, first));
    EXPECT_FALSE(activityJournalNextPageDue(0, false, std::nullopt));
}

TEST(ActivityJournalRulesTest, SortingAndItsSwitch) {
    const std::vector<ActivityJournalEntry> rows = {entry(1, local(2026, 3, 5, 10), "вера", "Центр"),
                                                    entry(2, std::nullopt, "Антон", "вокзал"),
                                                    entry(3, local(2026, 3, 5, 9), "Борис", "Центр")};
    struct Case {
        ActivityJournalSort sort;
        std::vector<std::int64_t> order;
    };
    const std::vector<Case> cases = {
        {{"date", false}, {1, 3, 2}}, {{"date", true}, {2, 3, 1}},   {{"employee", true}, {2, 3, 1}},
        {{"point", true}, {2, 3, 1}}, {{"point", false}, {1, 3, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(sortActivityJournalRows(rows, c.sort)), c.order) << c.sort.column;
    ActivityJournalSort sort;
    sort = setActivityJournalSort(sort, "point");
    EXPECT_EQ(sort, (ActivityJournalSort{"point", true}));
    sort = setActivityJournalSort(sort, "point");
    EXPECT_EQ(sort, (ActivityJournalSort{"point", false}));
    sort = setActivityJournalSort(sort, "date");
    EXPECT_EQ(sort, (ActivityJournalSort{"date", false}));
}

TEST(ActivityJournalRulesTest, FilterWidthsLateReceiptsResultsAndLinks) {
    for (const auto& [width, expected] :
         std::vector<std::pair<int, int>>{{1090, 210}, {1050, 202}, {800, 260}, {760, 246}, {600, 295}, {400, 400}})
        EXPECT_EQ(activityJournalFilterWidth(width), expected) << width;

    const Instant at = local(2026, 3, 5, 10);
    const std::string note = "Действие выполнено в указанное время. Сервер получил запись позже: ";
    struct Case {
        std::optional<Instant> received;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {at + std::chrono::seconds(59), ""},
        {at + std::chrono::minutes(1), note + "1 мин."},
        {at + std::chrono::hours(26) + std::chrono::minutes(30), note + "1 дн. 2 ч."},
        {at + std::chrono::hours(3), note + "3 ч."},
        {at - std::chrono::minutes(5), note + "5 мин."},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(describeLateServerReceipt(at, c.received), c.expected);

    for (const char* word : {"Успешно", " OK ", "success", "выполнено"}) EXPECT_TRUE(isActivityJournalSuccess(word));
    for (const char* word : {"", "rejected"}) EXPECT_FALSE(isActivityJournalSuccess(word));

    ActivityJournalEntry repair = entry(1, at);
    repair.entityType = "Repairs";
    repair.entityId = "r-1";
    EXPECT_TRUE(canOpenActivityJournalEntry(repair, true));
    EXPECT_FALSE(canOpenActivityJournalEntry(repair, false));
    repair.entityType = "clients";
    EXPECT_FALSE(canOpenActivityJournalEntry(repair, true));
    repair.entityType = "bikes";
    repair.entityId = " ";
    EXPECT_FALSE(canOpenActivityJournalEntry(repair, true));
}

TEST(ActivityJournalRulesTest, ThePageReaderDropsTechnicalTypesAndChecksItsFilters) {
    const Json answer = Json::parse(R"({
        "items": [{"id": 1, "entity_type": "Payments"}, {"id": 2, "entity_type": "rentals"}, "x"],
        "total": 3.0, "limit": 50,
        "filters": {"points": [{"id": "p1", "label": " Центр "}, {"id": "", "label": "x"}],
                    "employees": [{"id": "u1", "label": "Вера"}]}})");
    const ActivityJournalPage page = readActivityJournalPage(answer);
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].id, 2);
    EXPECT_EQ(page.total, 0) << "3.0 reads 0";
    EXPECT_EQ(page.pointOptions, (std::vector<JournalFilterOption>{{"p1", "Центр"}}));
    EXPECT_EQ(page.employeeOptions.size(), 1u);
    EXPECT_TRUE(readActivityJournalPage(Json{{"items", Json::array()}}).pointOptions.empty());
    EXPECT_THROW(readActivityJournalPage(Json{{"filters", "all"}}), FormatError);
    const EmployeeControlStatsResult stats = readEmployeeControlStatsResult(
        Json{{"days", 7},
             {"items", Json::array({Json{{"review_items", Json::array({Json{{"entity_type", "payments"}}})}}})}});
    ASSERT_EQ(stats.items.size(), 1u);
    EXPECT_EQ(stats.items[0].reviewItems.size(), 1u) << "review items keep every type";
    EXPECT_EQ(formatDayMonthTime(std::nullopt), "—");
    EXPECT_EQ(formatDayMonthYear(local(2026, 3, 5, 22)), "05.03.2026");
}

TEST(EmployeeControlRulesTest, PeriodSearchSubtitleAndReviewLines) {
    for (const auto& [stored, days] : std::vector<std::pair<std::optional<std::string>, int>>{
             {std::nullopt, 1}, {"7", 7}, {"90", 90}, {"14", 1}, {"семь", 1}, {" 30 ", 30}})
        EXPECT_EQ(storedEmployeeControlDays(stored), days) << stored.value_or("<none>");
    EmployeeControlStats vera;
    vera.employeeName = "Вера";
    vera.riskLevel = "warning";
    vera.riskReasons = {"Кассовые отмены"};
    EmployeeControlStats boris;
    boris.employeeName = "Борис";
    const EmployeeControlStatsResult result{{vera, boris}};
    EXPECT_EQ(filterEmployeeControlStats(result, " КАСС ").size(), 1u);
    EXPECT_EQ(filterEmployeeControlStats(result, "").size(), 2u);
    EXPECT_TRUE(filterEmployeeControlStats(std::nullopt, "").empty());
    EXPECT_EQ(countEmployeesNeedingAttention(filterEmployeeControlStats(result, "")), 1);
    EXPECT_EQ(employeeControlSubtitle(1),
              "Статистика за сегодня. Подсветка означает повод проверить журнал, а не автоматическое обвинение.");
    EXPECT_EQ(employeeControlSubtitle(30).rfind("Статистика за 30 дней. Подсветка", 0), 0u);

    vera.employeeId = "E-1";
    EXPECT_EQ(employeeReviewUserId(vera, {{"e-1", " u-9 "}}), "u-9");
    vera.userId = "u-1";
    EXPECT_EQ(employeeReviewUserId(vera, {{"e-1", "u-9"}}), "u-1");
    EXPECT_EQ(employeeReviewUserId(boris, {}), "");

    vera.cashCancellations = 1;
    vera.cashCancellationAmount = Money::fromRoubles(1500);
    vera.cashCancellationShare = 0.125;
    const std::vector<ReviewFigureLine> lines = employeeReviewFigureLines(vera);
    EXPECT_EQ(lines[4].text, "Из них наличными: 1 на " + formatRoubles(Money::fromRoubles(1500)) + " (13%)");
    EXPECT_TRUE(lines[4].warning);
    EXPECT_EQ(lines.back().text, "Что проверить: Кассовые отмены");
    boris.lastAction = "Закрыл прокат";
    const std::vector<ReviewFigureLine> plain = employeeReviewFigureLines(boris);
    EXPECT_FALSE(plain[4].warning);
    EXPECT_EQ(plain.back().text, "Последнее действие: Закрыл прокат · —");
}

}  // namespace
}  // namespace nurv
