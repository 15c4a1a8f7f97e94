// The control centre's records read leniently (a count sent as 3.0 is 0,
// user_id stands in for employee_id, blank reasons drop out, comments fall
// back in order), an entry's description rules, and the money and time
// texts.

#include "settings/control_centre/control_centre_records.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ControlCentreRecordsTest, ReadersTakeTheDefaults) {
    const EmployeeControlStats stats = readEmployeeReviewSummary(Json{
        {"user_id", " u-7 "},
        {"employee_name", " Соколова Вера "},
        {"operations", 3.0},
        {"changes", "4"},
        {"cancellations", 3},
        {"cash_cancellation_amount", "1500,5"},
        {"risk_reasons", Json::array({" ", "Много отмен за наличные", 12})},
        {"recent_cancellations",
         Json::array({Json{{"operation_id", "op-1"}, {"is_cash", "true"}, {"amount", 300}}, "not an object"})},
        {"review_items", Json::array({Json{{"id", 12}, {"entity_type", "Payments"}, {"audit_comment", " a \n b "}}})},
    });
    EXPECT_EQ(stats.employeeId, "u-7");
    EXPECT_EQ(stats.userId, "u-7");
    EXPECT_EQ(stats.employeeName, "Соколова Вера");
    EXPECT_EQ(stats.operations, 0);
    EXPECT_EQ(stats.changes, 4);
    EXPECT_EQ(stats.cancellations, 3);
    EXPECT_DOUBLE_EQ(stats.cashCancellationAmount.roubles(), 1500.5);
    EXPECT_EQ(stats.riskLevel, "normal");
    EXPECT_EQ(stats.riskScore, 0);
    EXPECT_EQ(stats.riskReasons, (std::vector<std::string>{"Много отмен за наличные", "12"}));
    ASSERT_EQ(stats.recentCancellations.size(), 1u);
    EXPECT_FALSE(stats.recentCancellations[0].isCash);
    ASSERT_EQ(stats.reviewItems.size(), 1u);
    EXPECT_EQ(stats.reviewItems[0].id, 12);
    EXPECT_EQ(stats.reviewItems[0].idText, "12");
    EXPECT_EQ(stats.reviewItems[0].comment, "a b");
    EXPECT_EQ(readEmployeeReviewSummary(Json{{"employee_id", "e-1"}, {"user_id", "u-1"}}).employeeId, "e-1");
}

TEST(ControlCentreRecordsTest, DescriptionRules) {
    const auto entry = [](const char* description, const char* action, const char* object, const char* label) {
        ActivityJournalEntry e;
        e.description = description;
        e.action = action;
        e.object = object;
        e.objectLabel = label;
        return e;
    };
    const std::pair<ActivityJournalEntry, std::string> cases[] = {
        {entry("Закрыт прокат", "", "", "Прокат 12"), "Закрыт прокат · Прокат 12"},
        {entry("Закрыт прокат 12", "", "", "Прокат 12"), "Закрыт прокат 12"},
        {entry("", "Изменил клиента", "Клиент · карта 0042", ""), "Изменил клиента · карта 0042"},
        {entry("", "Удалил запись", "Ремонт · …1a2b3c4d", ""), "Удалил запись · Ремонт"},
        {entry("", "Удалил запись", "7c2e0000-0000-4000-8000-0000000000d1", ""), "Удалил запись"},
        {entry("", "", "Склад", ""), "Склад"},
        {entry("", "", "", ""), "Изменение без описания"},
    };
    for (const auto& [e, expected] : cases) EXPECT_EQ(activityJournalDescription(e), expected) << expected;
}

TEST(ControlCentreRecordsTest, MoneyAndTimeTexts) {
    EXPECT_EQ(formatRoubles(Money::fromRoubles(1234567.5)), "1\u00a0234\u00a0567,50\u00a0₽");
    EXPECT_EQ(formatRoubles(Money::fromRoubles(-500)), "-500\u00a0₽");
    EXPECT_EQ(formatRoubles(Money::fromRoubles(0)), "0\u00a0₽");
    EXPECT_EQ(formatRoubles(Money::fromRoubles(-1500.6)), "-1\u00a0500,60\u00a0₽");
    EXPECT_EQ(formatDayMonthTime(std::nullopt), "—");
    EXPECT_EQ(formatDayMonthTime(Instant::fromLocalFields({2026, 3, 7, 9, 5, 0, 0})), "07.03 09:05");
}

}  // namespace
}  // namespace nurv
