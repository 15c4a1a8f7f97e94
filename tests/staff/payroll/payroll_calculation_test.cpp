// The strict reader and checks of one server payroll calculation, its
// breakdown arithmetic, cache form and month key and label.

#include "staff/payroll/payroll_calculation.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "golden/golden_payloads.h"
#include "payroll/payroll_fixtures.h"

namespace nurv {
namespace {

// Puts one calculation through three steps in a row: read it from JSON, check it against the asked
// employee and month, check that its breakdown adds up. The table test edits a valid calculation
// and expects either no exception or a FormatError with an exact text. The other tests take a
// calculation into its cache value and back, compare cache values with a recorded file, and cover
// month keys and labels. In the unedited calculation 5000 is accrued, 3000 of it for shifts, 1000
// is advanced and 4000 remains.
PayrollCalculation readAndCheck(const Json& json) {
    PayrollCalculation calculation = parsePayrollCalculation(json, Instant::fromMillisSinceEpoch(0));
    checkPayrollCalculation(calculation, testing::kPayrollEmployee, "2026-10");
    checkPayrollBreakdown(calculation);
    return calculation;
}

TEST(PayrollCalculationRead, EdgeCasesGiveTheirMessages) {
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"valid", [](Json&) {}, nullptr},
        {"penalties missing reads as 0", [](Json& j) { j.erase("penalties_amount"); }, nullptr},
        {"accrued missing", [](Json& j) { j.erase("accrued_amount"); },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        {"decimal comma text",
         [](Json& j) {
             // Half a rouble is added to the accrued sum, the shifts and the advances alike, so
             // the parts still give the total and 5000.5 - 1000.5 still leaves 4000.
             j["accrued_amount"] = "5000,5";
             j["breakdown"]["shifts"]["amount"] = 3000.5;
             j["advances_amount"] = "1000,5";
         },
         nullptr},
        {"grouped thousands text", [](Json& j) { j["accrued_amount"] = "5 000,00"; },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        // Every server's amount has a bound: past it the amount is refused as
        // unreadable, never held at the bound and compared.
        {"remaining past the bound", [](Json& j) { j["remaining_amount"] = 1e300; },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        {"advances past the bound as text", [](Json& j) { j["advances_amount"] = "100000000000000000"; },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        {"a breakdown amount past the bound", [](Json& j) { j["breakdown"]["direct_part_sales"]["amount"] = 1e300; },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        {"payable as text", [](Json& j) { j["payable"] = "true"; },
         "Серверный расчёт зарплаты имеет некорректную структуру."},
        {"blocker as text", [](Json& j) { j["blockers"] = Json::array({"held"}); },
         "Серверный расчёт зарплаты имеет некорректную структуру."},
        {"upper-case hash",
         [](Json& j) {
             std::string hash = j["calculation_hash"];
             // std::toupper takes values of unsigned char; a plain char may be negative, which is
             // undefined there, hence the cast.
             for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             j["calculation_hash"] = hash;
         },
         nullptr},
        {"63-digit hash", [](Json& j) { j["calculation_hash"] = j["calculation_hash"].get<std::string>().substr(1); },
         "Серверный расчёт зарплаты не содержит контрольный хеш."},
        {"empty version", [](Json& j) { j["calculation_version"] = " "; },
         "Серверный расчёт зарплаты не содержит контрольный хеш."},
        {"other month", [](Json& j) { j["payroll_period"] = "2026-11"; },
         "Сервер вернул расчёт другого сотрудника или месяца."},
        {"other employee", [](Json& j) { j["employee_id"] = "someone"; },
         "Сервер вернул расчёт другого сотрудника или месяца."},
        {"components off by 0.02", [](Json& j) { j["breakdown"]["shifts"]["amount"] = 3000.02; }, nullptr},
        {"components off by 0.03", [](Json& j) { j["breakdown"]["shifts"]["amount"] = 3000.03; },
         "Компоненты серверного расчёта зарплаты не сходятся с итогом."},
        {"deductions exceed accrued: 0 remains",
         [](Json& j) {
             // 4000 + 2000 is 1000 more than the 5000 accrued. The remainder is held at 0, so a
             // server's 0 agrees and -1000 is not expected.
             j["advances_amount"] = 4000;
             j["penalties_amount"] = 2000;
             j["remaining_amount"] = 0;
         },
         nullptr},
        {"remaining disagrees", [](Json& j) { j["remaining_amount"] = 3900; },
         "Удержания серверного расчёта зарплаты не сходятся с остатком."},
        {"missing section", [](Json& j) { j["breakdown"].erase("parts_bonus"); },
         "В серверном расчёте зарплаты отсутствует раздел parts_bonus."},
        {"fractional days", [](Json& j) { j["breakdown"]["shifts"]["days"] = 2.5; },
         "Серверный расчёт зарплаты содержит некорректное количество."},
        {"negative basis", [](Json& j) { j["breakdown"]["repairs"]["parts_basis"] = -1; },
         "Серверный расчёт зарплаты содержит некорректную сумму."},
        {"carry null is absent", [](Json& j) { j["breakdown"]["payroll_carry"] = nullptr; }, nullptr},
        {"carry as array", [](Json& j) { j["breakdown"]["payroll_carry"] = Json::array(); },
         "Серверный расчёт зарплаты содержит некорректный перенос."},
        {"carry that adds up lowers the due",
         [](Json& j) {
             // Here 300 allocated and 200 pending make up the opening 500, and all 500 is applied,
             // so the closing amount is 0.
             j["breakdown"]["payroll_carry"] = Json{{"opening_amount", 500},
                                                    {"allocated_amount", 300},
                                                    {"pending_amount", 200},
                                                    {"applied_amount", 500},
                                                    {"closing_amount", 0}};
             // 5000 accrued less 1000 advanced and 500 carried is 3500; the unedited 4000 would no
             // longer agree.
             j["remaining_amount"] = 3500;
         },
         nullptr},
        {"carry that does not add up",
         [](Json& j) {
             // 300 and 100 fall short of 500. The remaining amount is left at 4000, which a carry
             // of 500 would also contradict, so the expected text shows that the carry is checked
             // before the remainder.
             j["breakdown"]["payroll_carry"] = Json{{"opening_amount", 500},
                                                    {"allocated_amount", 300},
                                                    {"pending_amount", 100},
                                                    {"applied_amount", 500},
                                                    {"closing_amount", 0}};
         },
         "Перенос серверного расчёта зарплаты не сходится."},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so an edit cannot leak into the next one.
        Json json = testing::calculationJson(testing::kPayrollEmployee, "2026-10");
        c.edit(json);
        if (!c.message) {
            EXPECT_NO_THROW(readAndCheck(json)) << c.what;
            continue;
        }
        try {
            readAndCheck(json);
            // ADD_FAILURE records a failure and by default throws nothing, so it does not land in
            // the catch below. An exception other than FormatError leaves the loop and fails the
            // test with the later cases not run.
            ADD_FAILURE() << c.what << " passed";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
    }
}

TEST(PayrollCalculationRead, ValuesAreKeptAndTheCacheRoundTrips) {
    Json json = testing::calculationJson(testing::kPayrollEmployee, "2026-10");
    json["accrued_amount"] = "5000,5";
    json["breakdown"]["shifts"]["amount"] = 3000.5;
    json["advances_amount"] = "1000,5";
    // A space is added on each side of the hash; the 64 characters checked below show that the
    // reader trims it before keeping it.
    json["calculation_hash"] = " " + json["calculation_hash"].get<std::string>() + " ";
    const PayrollCalculation read = readAndCheck(json);
    EXPECT_EQ(read.accrued_amount, Money::fromKopecks(500050));
    EXPECT_EQ(read.calculation_hash.size(), 64U);
    EXPECT_FALSE(payrollCalculationNeedsReview(read));

    const std::string value = payrollCalculationCacheValue(read);
    // Employee and month are passed again so that an entry can be held against what was asked; a
    // mismatch gives nothing, as the call for 2026-11 below shows.
    const std::optional<PayrollCalculation> cached =
        payrollCalculationFromCacheValue(value, testing::kPayrollEmployee, "2026-10");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->fromCache);
    // 5000.50 accrued less 1000.50 advanced is 4000.00, or 400000 kopecks.
    EXPECT_EQ(cached->remaining_amount, Money::fromKopecks(400000));
    EXPECT_EQ(payrollCalculationToJson(*cached), payrollCalculationToJson(read));
    EXPECT_FALSE(payrollCalculationFromCacheValue(value, testing::kPayrollEmployee, "2026-11")) << "another month";
    // Broken JSON and a blank value give no calculation and do not throw, so a damaged entry reads
    // like an absent one.
    EXPECT_FALSE(payrollCalculationFromCacheValue(std::string("{"), testing::kPayrollEmployee, "2026-10"));
    EXPECT_FALSE(payrollCalculationFromCacheValue(std::string(" "), testing::kPayrollEmployee, "2026-10"));
    // Both parts are trimmed, so ids that differ in outer spaces share one entry.
    EXPECT_EQ(payrollCalculationCacheKey(" e-1 ", " 2026-10 "), "next_payroll_calculation_v1:e-1:2026-10");
}

// The cache entry of a calculation read from a server's amounts whole, with
// kopecks, large and inexact as a double, as decimal texts and unreadable,
// byte for byte as recorded before its money became one value; recorded
// again once, where the server's 0.1 + 0.2 (0.30000000000000004) is now read
// to the kopeck and written 0.3.
TEST(PayrollCalculationRead, TheCacheEntriesAreTheRecordedOnesByteForByte) {
    std::vector<Json> amounts;
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) amounts.emplace_back(amount);
    for (const char* text : {"250,50", "1500.50", " 0,3 ", "1 500,50", ""}) amounts.emplace_back(text);
    amounts.emplace_back(nullptr);
    std::string entries;
    for (const Json& amount : amounts) {
        Json json = testing::calculationJson(testing::kPayrollEmployee, "2026-10");
        for (const char* key :
             {"accrued_amount", "advances_amount", "penalties_amount", "payouts_amount", "remaining_amount"})
            json[key] = amount;
        // The two checks are left out on purpose of the data: none of these amounts agrees with a
        // breakdown of 5000. Texts the checks refuse, such as "1 500,50", must still pass the
        // parser and reach the cache value.
        entries += payrollCalculationCacheValue(parsePayrollCalculation(json, Instant::fromMillisSinceEpoch(0))) + "\n";
    }
    testing::expectGoldenPayloads(entries, "staff/payroll/golden/payroll_calculation_cache.golden");
}

TEST(PayrollMonth, KeysAndLabels) {
    // An instant built from UTC fields gives its key from them: at UTC+3 this moment is already
    // 2:00 on 1 November, yet the key is October's.
    const Instant october = *Instant::fromUtcFields(CalendarFields{2026, 10, 31, 23, 0, 0, 0});
    EXPECT_EQ(payrollMonthKey(october), "2026-10");
    EXPECT_EQ(payrollMonthLabel("2026-10"), "октябрь 2026");
    EXPECT_EQ(payrollMonthLabel("2027-01"), "январь 2027");
    // A month past 12 and a month of one digit are not valid keys, and the label falls back to the
    // text as given.
    EXPECT_EQ(payrollMonthLabel("2026-13"), "2026-13");
    EXPECT_EQ(payrollMonthLabel("2026-1"), "2026-1");
}

}  // namespace
}  // namespace nurv
