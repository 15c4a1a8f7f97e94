/*
 * Checks the financial workbook at each stage of its making: typed rows in kopecks become a JSON
 * payload with labels and flags, the payload becomes eight sheets of cells, and the sheets become
 * the bytes of an xlsx file. Most tests start from the same seeded period, change what they need
 * and look at the stage where the rule shows. Cells are reached by their zero-based column and
 * operations by their place in the list, so a new column or a reordered seed shifts many
 * expectations. The last test hands the finished file to outside programs and skips those that are
 * not installed.
 */
#include "reports/export/financial_workbook.h"
#include "core/records/financial_workbook_rows.h"
#include "reports/export/xlsx_package.h"
#include "reports_test_support.h"
#include "support/scoped_payment_methods.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

namespace nurv {
namespace {

using testing::programInstalled;
using testing::readZipEntries;
using testing::runOfficeConversion;
using testing::runProgram;
using testing::zipEntryText;

// An operation with every common field filled and no duplicate, delay or review mark; the tests
// add those. Amounts are whole kopecks, so 123456 appears in the sheets as 1234.56.
FinancialOperationRow operation(std::string id, FinancialClass financialClass) {
    FinancialOperationRow row;
    row.id = std::move(id);
    row.operation_date = QDate(2025, 3, 3);
    row.created_at = Instant::parseIso8601("2025-03-03T10:15:00Z");
    // The blanks and capitals are deliberate input: the payload must still read this as an
    // expense.
    row.direction = "  EXPENSE ";
    row.amount_minor = 123456;
    row.cash_flow_minor = -123456;
    row.pnl_impact_minor = -123456;
    row.financial_class = financialClass;
    row.category = "Аренда";
    row.point = "Центр";
    // Holds the five characters XML needs escaped and a control character that XML 1.0 does not
    // allow. The last one must be dropped, not escaped, or the sheet would not parse.
    row.comment = "Касса & <сдача> \"чек\" 'да'\x01";
    row.accounting_period = QDate(2025, 3, 1);
    row.accounting_period_basis = "Дата операции";
    return row;
}

// The net cash flow is worked out here from the same inflow and outflow, so the cash check of such
// a month is zero. The operating profit is passed in separately, which lets a test make the profit
// check fail on its own.
FinancialMonthRow month(QDate first, std::int64_t revenue, std::int64_t opex, std::int64_t payroll,
                        std::int64_t profit) {
    FinancialMonthRow row;
    row.month = first;
    row.revenue_minor = revenue;
    row.operating_expense_minor = opex;
    row.payroll_minor = payroll;
    row.operating_profit_minor = profit;
    row.cash_inflow_minor = revenue;
    row.cash_outflow_minor = opex + payroll;
    row.net_cash_flow_minor = revenue - opex - payroll;
    return row;
}

// A period of two months: March adds up, April is 0.01 off; a duplicate, a
// backdated and a business-wide operation.
FinancialWorkbookData seededPeriod() {
    FinancialWorkbookData data;
    data.date_from = QDate(2025, 3, 1);
    data.date_to = QDate(2025, 4, 30);
    // A blank point name stands for all points and must be shown in words.
    data.point_name = "  ";
    data.generated_at = *Instant::fromLocalFields({2025, 3, 5, 9, 4, 0, 0});
    // March: 1000000 - 200000 - 300000 is the 500000 given, so it adds up. April: 0 - 100 - 0 is
    // -100 against -99 given, one kopeck off.
    data.months = {month(QDate(2025, 3, 1), 1000000, 200000, 300000, 500000), month(QDate(2025, 4, 1), 0, 100, 0, -99)};
    FinancialOperationRow duplicate = operation("op-dup", FinancialClass::operatingExpense);
    // The group id alone marks the duplicate; no review reason is set, so the payload has to
    // supply one.
    duplicate.duplicate_group_id = "DUP-0001";
    FinancialOperationRow backdated = operation("op-late", FinancialClass::capexInvestment);
    // Two days late counts as backdated, the single day of the operation below does not; the pair
    // fixes the boundary.
    backdated.backdated_days = 2;
    backdated.review_reasons = {"Нет категории", "Крупная сумма"};
    FinancialOperationRow dayLate = operation("op-day", FinancialClass::ownerWithdrawal);
    dayLate.backdated_days = 1;
    dayLate.direction = "income";
    FinancialOperationRow business = operation("op-biz", FinancialClass::unknownNeedsReview);
    // A blank point makes this an expense of the whole business, and its unknown class alone sends
    // it to checking.
    business.point = " ";
    business.direction = "reconciliation";
    // The order matters: the sheet tests take rows 0 to 3 of the operations sheet as these four.
    data.operations = {duplicate, backdated, dayLate, business};
    FinancialPointRow point;
    point.point = "Центр";
    point.revenue_minor = 1000000;
    point.row_type = "Точка";
    data.points = {point};
    return data;
}

// Finds an operation by id and returns a reference into the payload, so the payload must outlive
// it. A missing id throws, which fails the test with the id in the message.
const Json& opById(const Json& payload, const std::string& id) {
    for (const Json& op : payload.at("operations"))
        if (op.at("id") == id) return op;
    throw std::runtime_error("no operation " + id);
}

TEST(FinancialWorkbookPayload, FlagsAndLabelsAreDecidedHere) {
    const Json payload = buildFinancialWorkbookPayload(seededPeriod());
    EXPECT_EQ(payload.at("date_from"), "2025-03-01");
    EXPECT_EQ(payload.at("point_name"), "Все точки");
    // The time is written as local time without a zone mark, so the text equals the fields the
    // seed was built from.
    EXPECT_EQ(payload.at("generated_at"), "2025-03-05T09:04:00.000");
    const Json& dup = opById(payload, "op-dup");
    EXPECT_EQ(dup.at("direction"), "Расход");
    EXPECT_EQ(dup.at("is_duplicate"), true);
    EXPECT_EQ(dup.at("review_status"), "Проверить");
    // The reason comes from the duplicate group, as the seed gave none.
    EXPECT_EQ(dup.at("review_reasons"), "Возможный дубль");
    const Json& late = opById(payload, "op-late");
    EXPECT_EQ(late.at("is_backdated"), true);
    EXPECT_EQ(late.at("is_capex"), true);
    // Given reasons are joined with a semicolon in their order, and the delay of two days adds
    // none of its own.
    EXPECT_EQ(late.at("review_reasons"), "Нет категории; Крупная сумма");
    const Json& day = opById(payload, "op-day");
    EXPECT_EQ(day.at("is_backdated"), false);
    EXPECT_EQ(day.at("is_internal"), true);
    EXPECT_EQ(day.at("direction"), "Доход");
    // An owner's withdrawal one day late is internal and under the delay limit, so nothing asks
    // for a check.
    EXPECT_EQ(day.at("review_status"), "Проверено правилами");
    const Json& business = opById(payload, "op-biz");
    EXPECT_EQ(business.at("point"), "Общие расходы бизнеса");
    EXPECT_EQ(business.at("direction"), "Корректировка кассы");
    EXPECT_EQ(business.at("review_status"), "Проверить");
    // April has no revenue. The margin must be 0 there, not the result of a division by zero;
    // March gives 500000 / 1000000 = 0.5.
    EXPECT_EQ(payload.at("months").at(1).at("margin"), 0.0);
    EXPECT_EQ(payload.at("months").at(0).at("margin"), 0.5);
}

TEST(FinancialWorkbookPayload, DirectionLabels) {
    // Codes match whatever their case and outer blanks. An unknown code is returned cleaned, not
    // rejected: lower case, trimmed, inner blanks reduced to one, as the last row shows.
    const std::vector<std::pair<std::string, std::string>> table = {{"income", "Доход"},
                                                                    {"Rental_Deposit_Receive", "Доход"},
                                                                    {"deposit_receive", "Доход"},
                                                                    {" expense", "Расход"},
                                                                    {"rental_deposit_return", "Расход"},
                                                                    {"deposit_return", "Расход"},
                                                                    {"reconciliation", "Корректировка кассы"},
                                                                    {"  Cash   Move ", "cash move"}};
    for (const auto& [code, label] : table) EXPECT_EQ(financialDirectionLabel(code), label) << code;
}

// One kopeck off is off, at any size: the check is a difference of whole
// kopecks, never a double of roubles below a tolerance.
TEST(FinancialWorkbookSheets, OneKopeckOffNeedsChecking) {
    struct Case {
        std::int64_t revenue;
        std::int64_t profit;
        double check;
        std::string status;
    };
    // The check is profit less what revenue leaves after costs: 112 - 113 is -1 kopeck, -0.01. The
    // large pair is about 10^12 roubles, where neighbouring doubles lie some 0.0001 apart; a
    // difference taken in roubles would not be exactly -0.01 and the equality below would fail.
    const std::vector<Case> cases = {
        {113, 112, -0.01, "ПРОВЕРИТЬ"}, {113, 113, 0.0, "OK"}, {100000000000001, 100000000000000, -0.01, "ПРОВЕРИТЬ"}};
    for (const Case& c : cases) {
        FinancialWorkbookData data = seededPeriod();
        // One month replaces the two seeded ones, with no costs, so revenue and profit alone
        // decide the check.
        data.months = {month(QDate(2025, 3, 1), c.revenue, 0, 0, c.profit)};
        const std::vector<XlsxSheet> sheets = financialWorkbookSheets(buildFinancialWorkbookPayload(data));
        const auto& row = sheets.at(0).rows.at(0);
        EXPECT_EQ(row[16].value.get<double>(), c.check) << c.revenue;
        // The cash check stays zero in each case, so the status below follows from the profit
        // check alone.
        EXPECT_EQ(row[17].value.get<double>(), 0.0) << c.revenue;
        EXPECT_EQ(row[18].value, c.status) << c.revenue;
    }
}

TEST(FinancialWorkbookSheets, EightSheetsWithFilteredListsAndCachedChecks) {
    const std::vector<XlsxSheet> sheets = financialWorkbookSheets(buildFinancialWorkbookPayload(seededPeriod()));
    ASSERT_EQ(sheets.size(), 8u);
    EXPECT_EQ(sheets[0].name, "Сводка");
    // rfind with position 0 matches only at the start, so this is a prefix test; the text after it
    // is left open.
    EXPECT_EQ(sheets[0].description.rfind("Период: 01.03.2025–30.04.2025; точки: Все точки; сформировано: "
                                          "05.03.2025 09:04. P&L",
                                          0),
              0u);
    // The full list has all four operations and the later sheets are filters of it. The review
    // sheet has three: the duplicate, the two-day delay with its reasons and the unknown class.
    EXPECT_EQ(sheets[2].rows.size(), 4u);
    EXPECT_EQ(sheets[3].rows.size(), 1u);  // only the two-day delay
    EXPECT_EQ(sheets[4].rows.size(), 1u);
    EXPECT_EQ(sheets[5].rows.size(), 1u);
    EXPECT_EQ(sheets[6].rows.size(), 1u);
    EXPECT_EQ(sheets[7].rows.size(), 3u);
    // Each sheet counts its rows in the form the count takes.
    EXPECT_EQ(sheets[3].description.rfind("1 операция. Период: ", 0), 0u);
    EXPECT_EQ(sheets[2].description.rfind("4 операции. Период: ", 0), 0u);
    EXPECT_EQ(sheets[7].description.rfind("3 операции. Период: ", 0), 0u);

    // Data starts in row 5 of the sheet, under the titles and the header in row 4, so rows[0] goes
    // with formulas on row 5 and rows[1] with row 6. A change in the number of rows above the data
    // has to move the formulas too.
    const auto& march = sheets[0].rows[0];
    EXPECT_EQ(march[0].value, "Март 2025");
    // Cells hold roubles: 1000000 kopecks become 10000.
    EXPECT_EQ(march[1].value, 10000.0);
    EXPECT_EQ(march[16].formula.value_or(""), "ROUND(E5-(B5-C5-D5),2)");
    EXPECT_EQ(march[17].formula.value_or(""), "ROUND(M5-(K5-L5),2)");
    EXPECT_EQ(march[18].formula.value_or(""), R"(IF(AND(Q5=0,R5=0),"OK","ПРОВЕРИТЬ"))");
    // The result is stored beside the formula, so a reader that does not recalculate still shows a
    // status. Both have to follow the same rule.
    EXPECT_EQ(march[18].value, "OK");
    const auto& april = sheets[0].rows[1];
    EXPECT_EQ(april[16].formula.value_or(""), "ROUND(E6-(B6-C6-D6),2)");
    // -99 - (0 - 100 - 0) is 1 kopeck, 0.01, with the sign of the profit being too high.
    EXPECT_EQ(april[16].value.get<double>(), 0.01);
    EXPECT_EQ(april[18].value, "ПРОВЕРИТЬ");
    EXPECT_EQ(april[5].value, 0.0);

    const auto& op = sheets[2].rows[0];
    EXPECT_EQ(op[5].value, 1234.56);
    EXPECT_EQ(op[5].style, kXlsxStyleMoney);
    EXPECT_EQ(op[1].value, "2025-03-03");
    // Only the length is compared, 16 characters: the seconds and the zone mark must be gone,
    // whatever local hour 10:15Z is shown as.
    EXPECT_EQ(op[2].value.get<std::string>().size(), std::string("2025-03-03 10:15").size());
    const auto& late = sheets[3].rows[0];
    // The backdated flag and the number of days sit side by side; this row is the operation with
    // two days.
    EXPECT_EQ(late[22].value, "Да");
    EXPECT_EQ(late[23].value, 2.0);
    // Row 2 is the operation one day late: the full list keeps it but does not flag it.
    EXPECT_EQ(sheets[2].rows[2][22].value, "Нет");
    EXPECT_EQ(sheets[2].rows[3][11].value, "Общие расходы бизнеса");
}

// The operations sheet shows no code a person cannot read: the stored
// method, source and English category by their words, and no counterparty
// that only repeats the employee.
TEST(FinancialWorkbookSheets, TheOperationsShowWordsNotCodes) {
    // The first four fields go into the operation, the other four are the cells expected for them.
    struct Case {
        const char* method;
        const char* source;
        const char* category;
        const char* counterparty;
        const char* methodShown;
        const char* sourceShown;
        const char* categoryShown;
        const char* counterpartyShown;
    };
    // Codes match without regard to case and outer blanks, as in the CASH row, and a text that is
    // no known code passes unchanged. In the first row the counterparty equals the employee and
    // must come out blank; a different name is kept.
    const Case cases[] = {
        {"card", "rental", "Rental", "Смирнова О. В.", "Карта", "Прокат", "Прокат", ""},
        {" CASH ", "repair_prepayment", "Предоплата за ремонт", "Иванов И.", "Наличные", "Предоплата ремонта",
         "Предоплата за ремонт", "Иванов И."},
        {"mixed", "repair_issue_payment", "Rental deposit", "", "Несколько способов", "Оплата ремонта при выдаче",
         "Залог за прокат", ""},
        {"client_balance", "salary_payout", "Зарплата", "", "Баланс клиента", "Выплата зарплаты", "Зарплата", ""},
        {"transfer", "shop_sale", "Продажа", "", "Перевод", "Продажа в магазине", "Продажа", ""},
        {"СБП", "", "Прочее", "", "СБП", "", "Прочее", ""},
        {"cash", "partner_payout", "Выплата партнёру", "Велопарк Север", "Наличные", "Выплата партнёру",
         "Выплата партнёру", "Велопарк Север"},
        {"card", "operational_deletion", "Rental", "", "Карта", "Удаление записи", "Прокат", ""},
    };
    // Zero-based columns of the operations sheet. The header checks below catch a shifted layout
    // before the cells are compared.
    constexpr std::size_t kCategory = 9, kSubcategory = 10, kEmployee = 12, kCounterparty = 13, kMethod = 14,
                          kSource = 17;
    for (const Case& c : cases) {
        FinancialOperationRow row = operation("op", FinancialClass::operatingRevenue);
        row.payment_method = c.method;
        row.source_type = c.source;
        // The subcategory gets the same code as the source, so both cells must show the same
        // words.
        row.subcategory = c.source;
        row.category = c.category;
        row.employee = "Смирнова О. В.";
        row.counterparty = c.counterparty;
        FinancialWorkbookData data = seededPeriod();
        data.operations = {row};
        const std::vector<XlsxSheet> sheets = financialWorkbookSheets(buildFinancialWorkbookPayload(data));
        ASSERT_EQ(sheets[2].headers[kMethod], "Способ оплаты");
        ASSERT_EQ(sheets[2].headers[kSource], "Источник данных");
        ASSERT_EQ(sheets[2].rows.size(), 1u);
        const auto& cells = sheets[2].rows[0];
        EXPECT_EQ(cells[kMethod].value, c.methodShown) << c.method;
        EXPECT_EQ(cells[kSource].value, c.sourceShown) << c.source;
        EXPECT_EQ(cells[kSubcategory].value, c.sourceShown) << c.source;
        EXPECT_EQ(cells[kCategory].value, c.categoryShown) << c.category;
        EXPECT_EQ(cells[kEmployee].value, "Смирнова О. В.");
        EXPECT_EQ(cells[kCounterparty].value, c.counterpartyShown) << c.counterparty;
    }
}

// A method the organisation renamed reads its new name in the operations
// sheet, as in every other export; a word naming no method stays as stored.
TEST(FinancialWorkbookSheets, TheOperationsReadTheOrganisationsMethodNames) {
    // The object needs a name and has to live through the loop; an unnamed temporary would be
    // destroyed at the end of this statement.
    const testing::ScopedPaymentMethodNames renamed("transfer", "Перевод СБП");
    constexpr std::size_t kMethod = 14;
    // The code and the standard word both lead to the new name. The last text is part of that new
    // name but names no method by itself, so it stays as it is, and cash is untouched by the
    // renaming.
    const std::pair<const char*, const char*> cases[] = {
        {"transfer", "Перевод СБП"}, {"Перевод", "Перевод СБП"}, {"cash", "Наличные"}, {"СБП", "СБП"}};
    for (const auto& [method, shown] : cases) {
        FinancialOperationRow row = operation("op", FinancialClass::operatingRevenue);
        row.payment_method = method;
        row.source_type = "partner_payout";
        FinancialWorkbookData data = seededPeriod();
        data.operations = {row};
        const std::vector<XlsxSheet> sheets = financialWorkbookSheets(buildFinancialWorkbookPayload(data));
        ASSERT_EQ(sheets[2].rows.size(), 1u);
        EXPECT_EQ(sheets[2].rows[0][kMethod].value, shown) << method;
    }
}

TEST(FinancialWorkbookSheets, AnEmptyPeriodAndAPayloadOfWrongTypesStillBuild) {
    // A payload without a single key must still give all eight sheets, as the code below indexes
    // them.
    const std::vector<XlsxSheet> empty = financialWorkbookSheets(Json::object());
    ASSERT_EQ(empty.size(), 8u);
    // From index 2 on the sheets are lists of operations; the first two hold months and points and
    // have no such count.
    for (std::size_t i = 2; i < 8; ++i) {
        EXPECT_TRUE(empty[i].rows.empty());
        EXPECT_EQ(empty[i].description.rfind("0 операций. ", 0), 0u);
    }
    EXPECT_NE(empty[0].description.find("точки: Все точки"), std::string::npos);
    // Each value has a type the sheets do not expect, as JSON from elsewhere might. None may
    // throw: a list that is no list counts as empty, and a single bad value is shown as text or
    // falls back.
    const Json wrong = {
        {"date_from", 17},
        {"months", "not a list"},
        {"points", Json::array({1, "x", Json::object()})},
        {"operations",
         Json::array({Json{{"id", 5}, {"amount_minor", "12,5"}, {"is_capex", "true"}, {"operation_date", "вчера"}}})}};
    const std::vector<XlsxSheet> sheets = financialWorkbookSheets(wrong);
    EXPECT_TRUE(sheets[0].rows.empty());
    // Of the three entries only the object, though empty, makes a row; the number and the string
    // are passed over.
    EXPECT_EQ(sheets[1].rows.size(), 1u);
    ASSERT_EQ(sheets[2].rows.size(), 1u);
    // A number in a text column turns into its text, and a date that cannot be read is shown as it
    // came.
    EXPECT_EQ(sheets[2].rows[0][0].value, "5");
    EXPECT_EQ(sheets[2].rows[0][1].value, "вчера");
    // The decimal comma is accepted: 12.5 kopecks are 0.125 roubles, and the half kopeck is not
    // rounded away.
    EXPECT_EQ(sheets[2].rows[0][5].value, 0.125);
    // The string "true" is not the boolean, so the flag reads no and the CAPEX sheet stays empty.
    EXPECT_EQ(sheets[2].rows[0][20].value, "Нет");
    EXPECT_TRUE(sheets[5].rows.empty());
    // Such a payload must also get through the writing of the file, not only through the sheets.
    EXPECT_FALSE(buildFinancialWorkbook(wrong).isEmpty());
}

// Many operations share their dates: each row's date cells equal those of a
// workbook of that operation alone, whatever came before it.
TEST(FinancialWorkbookSheets, SharedDatesGiveEveryRowItsOwnCells) {
    // The forms a date may take: UTC, with a fraction, with an offset, with blanks around it, a
    // bare day, no zone, unreadable text, empty, null and a number. Several differ only slightly,
    // so a mix-up between them would show.
    const std::vector<Json> dates = {"2025-03-03T10:15:00Z",
                                     "2025-03-03T10:15:00.250Z",
                                     "2025-03-30T00:30:00Z",
                                     "2025-10-26T01:59:59+03:00",
                                     " 2025-03-03T10:15:00Z ",
                                     "2025-03-03",
                                     "2025-03-03T10:15:00",
                                     "вчера",
                                     "",
                                     nullptr,
                                     17};
    // Thirty-three operations, so each of the eleven dates returns three times.
    Json operations = Json::array();
    for (std::size_t i = 0; i < 3 * dates.size(); ++i) {
        // 7 and 5 share no factor with 11, so each run of eleven operations meets each date once
        // in both roles, in two different orders. Operation 0 gets dates 0 and 3, operation 1 gets
        // 7 and 8; operation 7 gets date 5 twice.
        const Json& date = dates[(i * 7) % dates.size()];
        const Json& other = dates[(i * 5 + 3) % dates.size()];
        operations.push_back(Json{{"id", "op-" + std::to_string(i)},
                                  {"operation_date", date},
                                  {"created_at", other},
                                  {"updated_at", date},
                                  {"accounting_period", other}});
    }
    const std::vector<XlsxSheet> sheets = financialWorkbookSheets(Json{{"operations", operations}});
    ASSERT_EQ(sheets[2].rows.size(), operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // The reference is built from this one operation, so nothing remembered from earlier rows
        // can affect it.
        const std::vector<XlsxSheet> alone =
            financialWorkbookSheets(Json{{"operations", Json::array({operations[i]})}});
        // The four columns that hold dates; the message names the row and the column that differ.
        for (const std::size_t column : {1u, 2u, 3u, 18u})
            EXPECT_EQ(sheets[2].rows[i][column].value, alone[2].rows[0][column].value) << i << " " << column;
    }
}

// The worker reads each member of an operation at its usual place first; a
// map in another order, or with a member missing, reads the same by name.
TEST(FinancialWorkbookSheets, OperationMapsInAnyMemberOrderGiveTheSameSheets) {
    const Json payload = buildFinancialWorkbookPayload(seededPeriod());
    Json reordered = payload;
    Json without = payload;
    for (std::size_t i = 0; i < payload.at("operations").size(); ++i) {
        const Json& op = payload.at("operations").at(i);
        Json reversed = Json::object();
        // The members are copied out first so that they can be put back from last to first.
        std::vector<std::pair<std::string, Json>> members;
        for (auto member = op.begin(); member != op.end(); ++member) members.emplace_back(member.key(), *member);
        for (auto member = members.rbegin(); member != members.rend(); ++member)
            reversed[member->first] = member->second;
        reordered["operations"][i] = reversed;
        // The second copy loses one member instead, which moves the others away from their usual
        // places.
        without["operations"][i].erase("id");
    }
    // Guards the test itself: if Json sorted its keys, the reversed map would equal the first and
    // the comparison below would prove nothing.
    ASSERT_NE(reordered.at("operations").at(0).begin().key(), payload.at("operations").at(0).begin().key());
    const std::vector<XlsxSheet> ours = financialWorkbookSheets(payload);
    const std::vector<XlsxSheet> other = financialWorkbookSheets(reordered);
    const std::vector<XlsxSheet> missing = financialWorkbookSheets(without);
    ASSERT_EQ(ours.size(), other.size());
    // The rendered sheets are compared, so a difference in any cell, style or title that is
    // written out counts.
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(renderXlsxSheet(ours[i]), renderXlsxSheet(other[i])) << i;
    ASSERT_FALSE(missing[2].rows.empty());
    for (const std::vector<XlsxCell>& row : missing[2].rows) {
        // A missing id leaves its own cell blank, and the next line shows that column 4 did not
        // slip into another member's value.
        EXPECT_EQ(row[0].value, "");
        // The row number is the distance of the element from the start of the vector, which works
        // because row is a reference and not a copy.
        EXPECT_EQ(row[4].value, ours[2].rows[&row - missing[2].rows.data()][4].value);
    }
}

TEST(FinancialWorkbookSheets, GenerationTimeInTheDescription) {
    // The time has no zone mark and is shown with the same hour and minute, without seconds. The
    // end date cannot be read and appears as its raw text instead of spoiling the whole line.
    const Json payload = {{"generated_at", "2025-03-05T09:04:00"}, {"date_from", "2025-03-01"}, {"date_to", "x"}};
    const std::vector<XlsxSheet> sheets = financialWorkbookSheets(payload);
    EXPECT_NE(sheets[0].description.find("Период: 01.03.2025–x; точки: Все точки; сформировано: 05.03.2025 09:04."),
              std::string::npos);
}

TEST(FinancialWorkbookJob, KeysOfTheRequest) {
    const Instant now = Instant::fromMicrosSinceEpoch(1741165440123456);
    // Outer blanks are cut but the closing colon stays, as it belongs to the request. The time
    // plays no part here, so the same request gives the same key later too.
    EXPECT_EQ(financialWorkbookJobKey(" 2025-03-01:2025-03-31: ", now),
              "financial-analytics-xlsx:2025-03-01:2025-03-31:");
    // A blank request has nothing to tell it apart, so the microseconds of the moment take its
    // place, and blank requests at different moments get different keys.
    EXPECT_EQ(financialWorkbookJobKey("  ", now), "financial-analytics-xlsx:1741165440123456");
}

TEST(FinancialWorkbookXml, SpecialCharactersComeBackEscapedAndTheControlDropped) {
    const QByteArray bytes = buildFinancialWorkbook(buildFinancialWorkbookPayload(seededPeriod()));
    // Parts are numbered from 1, so sheet3 is sheets[2], the list of all operations that shows the
    // comment.
    const std::string sheet = zipEntryText(readZipEntries(bytes), "xl/worksheets/sheet3.xml");
    // The closing tag directly after the last quote shows that the control character at the end of
    // the comment left nothing behind.
    EXPECT_NE(sheet.find("Касса &amp; &lt;сдача&gt; &quot;чек&quot; &apos;да&apos;</t>"), std::string::npos);
    EXPECT_EQ(sheet.find('\x01'), std::string::npos);
}

// Adds nothing to the base, which provides tempPath; TEST_F takes the suite's name from this
// class.
class FinancialWorkbookFile : public testing::TempDirTest {};

// The workbook as real spreadsheet tools read it (each check runs where its
// tool is installed: python3-openpyxl, libreoffice-calc-nogui).
TEST_F(FinancialWorkbookFile, RealToolsReadTheSheetsAndRecalculateTheStatus) {
    const std::string path = tempPath("NURV_PnL_CashFlow_2025-03-01_2025-04-30.xlsx").string();
    {
        // The inner block ends the life of the QFile, which writes out its buffer and closes the
        // file before another program opens it.
        const QByteArray bytes = buildFinancialWorkbook(buildFinancialWorkbookPayload(seededPeriod()));
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    if (programInstalled("unzip")) {
        const std::optional<std::string> listing = runProgram("unzip", {"-v", path});
        ASSERT_TRUE(listing.has_value());
        // The position is carried from part to part, so each name must come after the one before
        // it: the sheets first, then the package parts.
        std::size_t at = 0;
        int deflated = 0;
        for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet8.xml", "[Content_Types].xml",
                                 "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                 "docProps/core.xml", "docProps/app.xml"}) {
            at = listing->find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << *listing;
            // Without a position the search cannot go on, and each later part would only repeat
            // the failure.
            if (at == std::string::npos) break;
        }
        for (std::size_t p = listing->find("Defl:"); p != std::string::npos; p = listing->find("Defl:", p + 1))
            ++deflated;
        // Eight sheets and the seven other parts listed above make 15, all of them compressed; a
        // part stored plain or an extra one changes the count.
        EXPECT_EQ(deflated, 15) << *listing;
    }
    if (programInstalled(testing::systemPython())) {
        // The script ends normally with SKIP when its library is missing, so a missing module is
        // told apart from a failed run. It prints facts on fixed lines that the checks below
        // search for.
        const char* script = R"PY(
import sys
try:
    import openpyxl
except ImportError:
    print("SKIP"); sys.exit(0)
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
ws = wb["Сводка"]
print(ws.freeze_panes, ws.column_dimensions["A"].width, ws.column_dimensions["S"].width)
print(sorted(str(r) for r in ws.merged_cells.ranges), ws.auto_filter.ref)
ops = wb["Все операции"]
print(ops["P5"].value)
print(ops.max_column, ops["F5"].value, ops["F5"].number_format)
)PY";
        const std::optional<std::string> out = runProgram(testing::systemPython(), {"-c", script, path});
        ASSERT_TRUE(out.has_value());
        if (out->rfind("SKIP", 0) != 0) {
            EXPECT_NE(out->find("Сводка|По точкам|Все операции|Внесено задним числом|Возможные дубли|CAPEX и "
                                "инвестиции|Внутренние движения|Требуют проверки"),
                      std::string::npos)
                << *out;
            EXPECT_NE(out->find("A5 14.0 14.0"), std::string::npos) << *out;
            // The two title rows are merged over all 19 columns, and the filter runs from the
            // header in row 4 to row 6, the second month. Another month in the seed would extend
            // it.
            EXPECT_NE(out->find("['A1:S1', 'A2:S2'] A4:S6"), std::string::npos) << *out;
            // The comment as read back: escapes resolved and the control character gone, with the
            // line break right after the last quote.
            EXPECT_NE(out->find("Касса & <сдача> \"чек\" 'да'\n"), std::string::npos) << *out;
            // Thirty columns, and the amount arrives as a number with a money format, not as text.
            EXPECT_NE(out->find("30 1234.56 # ##0.00;[Red]-# ##0.00;-"), std::string::npos) << *out;
        }
    }
    if (programInstalled("soffice")) {
        const std::string outDir = tempPath("csv").string();
        const std::optional<std::string> converted = runOfficeConversion(
            tempPath("lo-profile").string(),
            {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", outDir, path});
        ASSERT_TRUE(converted.has_value());
        // The converter names its result after the workbook, so this name has to follow the one
        // chosen at the top.
        std::ifstream csv(outDir + "/NURV_PnL_CashFlow_2025-03-01_2025-04-30.csv");
        std::vector<std::string> lines;
        for (std::string line; std::getline(csv, line);) lines.push_back(line);
        // Rows 5 and 6 hold the two months, so six lines are needed before they can be indexed.
        ASSERT_GE(lines.size(), 6u);
        // The status is the last column, so it is what follows the last comma, still in its
        // quotes. lines[4] is sheet row 5, March, which adds up; lines[5] is April with its one
        // kopeck. A line break inside a title cell would shift these indexes.
        EXPECT_EQ(lines[4].substr(lines[4].rfind(',') + 1), "\"OK\"") << lines[4];
        EXPECT_EQ(lines[5].substr(lines[5].rfind(',') + 1), "\"ПРОВЕРИТЬ\"") << lines[5];
    }
}

}  // namespace
}  // namespace nurv
