/*
 * Feeds hand-built JSON rows to the parsers for users, employees, shifts, expenses and incomes,
 * and checks the typed fields that come out. Server rows are read leniently: a number may arrive
 * as text, a text as a number, and a value that cannot be used becomes a default or an absent
 * field instead of an exception. The tests share no state, and the last one gives the same odd row
 * to the five parsers.
 */
#include "cache/records/server_rows/server_cash_rows.h"
#include "cache/records/server_rows/server_staff_rows.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ParseUserRow, MissingRoleAndPermissionsTakeDefaults) {
    // Ids are accepted in either JSON form: the text "12" gives 12 and the real 4.0 gives 4.
    const auto user = parseUserRow(Json{{"id", "12"}, {"username", "anna"}, {"employee_id", 4.0}});
    EXPECT_EQ(user.id, 12);
    EXPECT_EQ(user.username, "anna");
    EXPECT_EQ(user.role, "user");
    EXPECT_EQ(user.permissions, "{}");
    EXPECT_EQ(user.employee_id, 4);
    EXPECT_EQ(user.partner_id, std::nullopt);

    // A boolean is no id and gives 0, while an object in permissions is kept as its compact JSON
    // text. A blank employee_id counts as absent, not as employee 0.
    const auto odd = parseUserRow(Json{
        {"id", true}, {"role", 5}, {"permissions", Json{{"cash", true}}}, {"employee_id", " "}, {"partner_id", 9}});
    EXPECT_EQ(odd.id, 0);
    EXPECT_EQ(odd.role, "5");
    EXPECT_EQ(odd.permissions, "{\"cash\":true}");
    EXPECT_EQ(odd.employee_id, std::nullopt);
    EXPECT_EQ(odd.partner_id, std::optional<std::string>("9"));
}

TEST(ParseEmployeeRow, PointListsAndTheirPresence) {
    const auto employee = parseEmployeeRow(Json{{"id", 3},
                                                {"point_ids", Json::array({3, "3", " ", nullptr, "x"})},
                                                {"point_names", {"Центр", "Центр"}},
                                                {"point_external_ids", "p1"},
                                                {"salary_per_shift", "2500,5"},
                                                {"repair_percent", true}});
    // The list is cleaned entry by entry: 3 stays, the text "3" is the same id and is dropped, the
    // blank and the null are skipped, and "x" reads as 0, which is kept.
    EXPECT_EQ(employee.point_ids, (std::vector<std::int64_t>{3, 0}));
    EXPECT_TRUE(employee.point_ids_given);
    // Names keep their duplicates, unlike ids, since two points may share a name.
    EXPECT_EQ(employee.point_names, (std::vector<std::string>{"Центр", "Центр"}));
    // A lone text is not taken as a list of one.
    EXPECT_TRUE(employee.point_external_ids.empty());
    EXPECT_DOUBLE_EQ(employee.salary_per_shift.roubles(), 2500.5);
    EXPECT_DOUBLE_EQ(employee.repair_percent, 0.0);

    // The flag follows the presence of the key, not its value, so an explicit null can be told
    // from a list that was not sent.
    const auto withNull = parseEmployeeRow(Json{{"id", 3}, {"point_ids", nullptr}});
    EXPECT_TRUE(withNull.point_ids.empty());
    EXPECT_TRUE(withNull.point_ids_given);
    EXPECT_FALSE(parseEmployeeRow(Json{{"id", 3}}).point_ids_given);
}

TEST(ParseShiftRow, LocalShiftIdFallsBackToLocalRef) {
    const auto shift = parseShiftRow(Json{{"id", "5"},
                                          {"local_ref", "local:s1"},
                                          {"is_cash_closed", "да"},
                                          {"cash_start", "1000,5"},
                                          {"employee_id", "7"}});
    EXPECT_EQ(shift.id, 5);
    EXPECT_EQ(shift.local_shift_id, std::optional<std::string>("local:s1"));
    EXPECT_TRUE(shift.is_cash_closed);
    EXPECT_DOUBLE_EQ(shift.cash_start.roubles(), 1000.5);
    EXPECT_EQ(shift.employee_id, 7);
    EXPECT_TRUE(shift.members.empty());

    // With both keys present local_shift_id wins; local_ref is read when it is missing.
    const auto own = parseShiftRow(Json{{"local_shift_id", "a"}, {"local_ref", "b"}});
    EXPECT_EQ(own.local_shift_id, std::optional<std::string>("a"));
    EXPECT_EQ(parseShiftRow(Json::object()).local_shift_id, std::nullopt);
}

TEST(ParseExpenseRow, DefaultsAndSecondKeys) {
    const auto expense =
        parseExpenseRow(Json{{"id", 2.9}, {"amount", 100}, {"local_shift_id", "local:s"}, {"local_ref", "local:e"}});
    // A fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(expense.id, 2);
    EXPECT_EQ(expense.payment_type, "Наличные");
    // Without shift_id the shift is named by local_shift_id, and local_ref then names the expense
    // itself, not the shift.
    EXPECT_EQ(expense.shift_id, std::optional<std::string>("local:s"));
    EXPECT_EQ(expense.local_expense_id, std::optional<std::string>("local:e"));
    EXPECT_EQ(expense.amount, Money::fromKopecks(10000));

    const auto own = parseExpenseRow(Json{{"shift_id", 44},
                                          {"local_shift_id", "local:s"},
                                          {"payment_type", "card"},
                                          {"shift_employee_id", "8"},
                                          {"employee_id", "abc"}});
    // A server shift_id takes precedence over the local one and becomes text, so both kinds fit
    // one field.
    EXPECT_EQ(own.shift_id, std::optional<std::string>("44"));
    EXPECT_EQ(own.payment_type, "card");
    EXPECT_EQ(own.shift_employee_id, 8);
    EXPECT_EQ(own.employee_id, 0);  // an unparsable text gives 0, not absent
}

TEST(ParseIncomeRow, EmptyPaymentTypeAndDecimalComma) {
    const auto income = parseIncomeRow(Json{
        {"id", 4}, {"amount", "1500,75"}, {"local_ref", "local:i"}, {"entity_type", "rentals"}, {"entity_id", 77}});
    // An income without payment_type stays empty, whereas an expense gets a default word.
    EXPECT_EQ(income.payment_type, "");
    EXPECT_EQ(income.amount, Money::fromKopecks(150075));
    EXPECT_EQ(income.local_income_id, std::optional<std::string>("local:i"));
    EXPECT_EQ(income.entity_type, std::optional<std::string>("rentals"));
    EXPECT_EQ(income.entity_id, std::optional<std::string>("77"));
}

TEST(ServerRows, NeverFailOnOddValues) {
    // Nearly every value here has a kind its field does not expect: an array as id, an object as
    // amount, a number as date.
    const Json odd = {{"id", Json::array({1})}, {"amount", Json::object()}, {"date", 20240503},
                      {"point_ids", "1,2"},     {"status", false},          {"cash_end", "x"}};
    EXPECT_NO_THROW(parseUserRow(odd));
    EXPECT_NO_THROW(parseEmployeeRow(odd));
    const auto shift = parseShiftRow(odd);
    EXPECT_EQ(shift.id, 0);
    EXPECT_EQ(shift.date, "20240503");
    EXPECT_EQ(shift.status, "false");
    EXPECT_NO_THROW(parseExpenseRow(odd));
    EXPECT_EQ(parseIncomeRow(odd).amount, Money::fromKopecks(0));
    // Even a row that is no object at all must not throw.
    EXPECT_NO_THROW(parseShiftRow(Json("not an object")));
}

}  // namespace
}  // namespace nurv
