// The split of a salary payout over older debts and the current month, and
// its recording: one pending salary_payout operation per month with its cash
// rows, oldest first, in one transaction; the refusals leave nothing.

#include "staff/payroll/salary_payout_recording.h"

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "golden/golden_payloads.h"
#include "payroll/payroll_fixtures.h"
#include "payroll/payroll_store_fixture.h"

namespace nurv {
namespace {

// Amounts in roubles as Money, for the tables' literals.
std::map<std::string, Money> rub(const std::map<std::string, double>& roubles) {
    std::map<std::string, Money> amounts;
    for (const auto& [key, amount] : roubles) amounts[key] = Money::fromRoubles(amount);
    return amounts;
}

SalaryPayoutRequest payoutRequest(PayrollCalculation calculation, double amount,
                                  const std::map<std::string, double>& methods) {
    return SalaryPayoutRequest{std::move(calculation), Money::fromRoubles(amount), rub(methods)};
}

TEST(SalaryPayoutAllocation, OlderDebtsFirstThenTheCurrentMonth) {
    const std::vector<SalaryPayoutAllocation> split =
        allocateSalaryPayout("2026-10", rub({{"2026-09", 4000}}), rub({{"cash", 3000}, {"card", 2000}}));
    ASSERT_EQ(split.size(), 2U);
    EXPECT_EQ(split[0].monthKey, "2026-09");
    EXPECT_DOUBLE_EQ(split[0].amount.roubles(), 4000);
    EXPECT_EQ(split[0].methodAmounts, rub({{"cash", 3000}, {"card", 1000}}));
    EXPECT_EQ(split[1].monthKey, "2026-10");
    EXPECT_DOUBLE_EQ(split[1].amount.roubles(), 1000);
    EXPECT_EQ(split[1].methodAmounts, rub({{"card", 1000}}));

    const std::vector<SalaryPayoutAllocation> excess =
        allocateSalaryPayout("2026-11", rub({{"2026-09", 100}, {"2026-10", 200}}), rub({{"cash", 1000.5}}));
    ASSERT_EQ(excess.size(), 3U);
    EXPECT_EQ(excess[0].monthKey, "2026-09");
    EXPECT_DOUBLE_EQ(excess[2].amount.roubles(), 700.5) << "everything beyond the debts goes to the current month";

    EXPECT_TRUE(allocateSalaryPayout("2026-10", rub({{"2026-09", 0}}), rub({{"cash", 0}})).empty());
    EXPECT_THROW(allocateSalaryPayout("2026-10", rub({{"2026-10", 5}}), rub({{"cash", 10}})), StateError);
    EXPECT_THROW(allocateSalaryPayout("2026-10", {}, rub({{"transfer", 10}})), StateError);
}

class SalaryPayoutRecordingTest : public testing::PayrollStoreTest {
protected:
    PayrollCalculation calculation(const std::string& month, double remaining = 5000) {
        return parsePayrollCalculation(testing::calculationJson(testing::kPayrollRecipient, month, remaining),
                                       clock.now());
    }
    SalaryPayoutRecordingInput input(std::vector<SalaryPayoutRequest> requests) {
        SalaryPayoutRecordingInput in;
        in.login = &login;
        in.mayManagePayroll = true;
        in.employee = recipient;
        in.requests = std::move(requests);
        in.point = point;
        return in;
    }
    std::vector<Json> payouts() {
        std::vector<Json> result;
        for (const Json& r : db().query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                        "'business_operations' ORDER BY entity_id")) {
            result.push_back(Json::parse(r.at("payload_json").get<std::string>()));
        }
        return result;
    }
};

// The cash of every month comes out of the till together: a payout whose
// cash is more than the till holds is refused with nothing written; the
// card part does not count.
TEST_F(SalaryPayoutRecordingTest, ThePayoutsCashTakesNoMoreThanTheTillHolds) {
    saveAuthoritativeDrawerSnapshot(db(), drawer(3500));
    const std::string before = fileState();
    std::vector<SalaryPayoutRequest> requests{
        payoutRequest(calculation("2026-10"), 1000, {{"cash", 500.01}, {"card", 499.99}}),
        payoutRequest(calculation("2026-09", 4000), 3000, {{"cash", 3000}})};
    try {
        recordSalaryPayouts(*operations, input(requests));
        ADD_FAILURE() << "recorded";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kCashExpenseExceedsDrawerMessage);
    }
    EXPECT_EQ(fileState(), before);
    requests[0].methodAmounts = rub({{"cash", 500}, {"card", 500}});
    EXPECT_EQ(recordSalaryPayouts(*operations, input(requests)).size(), 2U);
}

TEST_F(SalaryPayoutRecordingTest, MonthsAreRecordedOldestFirstInOneTransaction) {
    std::vector<SalaryPayoutRequest> requests{
        payoutRequest(calculation("2026-10"), 1000, {{"card", 1000}}),
        payoutRequest(calculation("2026-09", 4000), 4000, {{"cash", 3000}, {"card", 1000}})};
    const std::vector<std::string> ids = recordSalaryPayouts(*operations, input(requests));
    ASSERT_EQ(ids.size(), 2U);
    const std::optional<Json> older = row("business_operations", ids[0]);
    const std::optional<Json> newer = row("business_operations", ids[1]);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(older->at("payroll_period"), "2026-09");
    EXPECT_EQ(older->at("payment_method"), "mixed");
    EXPECT_EQ(older->at("payment_splits"), (Json::array({Json{{"payment_method", "cash"}, {"amount", 3000}},
                                                         Json{{"payment_method", "card"}, {"amount", 1000}}})));
    EXPECT_EQ(older->at("status"), "pending");
    EXPECT_EQ(older->at("expected_calculation_hash"), testing::hashOf(testing::kPayrollRecipient + "2026-09"));
    EXPECT_EQ(older->at("date"), "2026-10-20");
    EXPECT_EQ(older->at("shift_id"), Json());
    EXPECT_EQ(newer->at("payroll_period"), "2026-10");
    EXPECT_EQ(newer->at("payment_method"), "card");

    const std::optional<Json> single =
        row("cash_operations", deriveNameBasedUuid(ids[1], "salary_payout:cash_operation"));
    ASSERT_TRUE(single) << "one split: the plain derived name";
    EXPECT_EQ(single->at("category"), "Аванс");
    EXPECT_EQ(single->at("comment"), "Зарплата");
    EXPECT_EQ(single->at("payment_type_display"), "Карта");
    EXPECT_EQ(single->at("entity_type"), "salary_payout");
    EXPECT_TRUE(row("cash_operations", deriveNameBasedUuid(ids[0], "salary_payout:cash_operation:cash")));
    EXPECT_TRUE(row("cash_operations", deriveNameBasedUuid(ids[0], "salary_payout:cash_operation:card")));

    // The outbox leaves oldest month first.
    const std::vector<Json> events = db().query("SELECT entity_id FROM next_outbox_events ORDER BY local_sequence");
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].at("entity_id"), ids[0]);

    try {
        recordSalaryPayouts(*operations, input({payoutRequest(calculation("2026-10"), 500, {{"cash", 500}})}));
        FAIL() << "a second payout of a pending month was recorded";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Выплата этому сотруднику за выбранный месяц уже ожидает синхронизации.");
    }
}

TEST_F(SalaryPayoutRecordingTest, ARetryOfTheSameIdsRecordsNothingTwice) {
    int next = 0;
    const std::vector<std::string> fixed{"11111111-1111-4111-8111-111111111111",
                                         "22222222-2222-4222-8222-222222222222"};
    SalaryPayoutRecordingInput in = input({payoutRequest(calculation("2026-10"), 1000, {{"cash", 1000}})});
    in.newId = [&] { return fixed[static_cast<std::size_t>(next++ % 2)]; };
    recordSalaryPayouts(*operations, in);
    const std::string state = fileState();
    next = 0;
    EXPECT_EQ(recordSalaryPayouts(*operations, in), std::vector<std::string>{fixed[0]});
    EXPECT_EQ(fileState(), state);
    next = 0;
    in.requests.front().amount = Money::fromRoubles(900);
    in.requests.front().methodAmounts = rub({{"cash", 900}});
    EXPECT_THROW(recordSalaryPayouts(*operations, in), StateError) << "the id is taken by another payout";
}

TEST_F(SalaryPayoutRecordingTest, RefusalsLeaveTheFileUnchanged) {
    const struct {
        const char* what;
        std::function<void(SalaryPayoutRecordingInput&)> edit;
        std::string refusal;  // empty: recorded
    } cases[] = {
        {"cash 100.004 against 100.00",
         [](auto& in) {
             in.requests[0].amount = Money::fromRoubles(100);
             in.requests[0].methodAmounts = rub({{"cash", 100.004}, {"card", 0}});
         },
         ""},
        {"cash 100.004 against 100.01",
         [](auto& in) {
             in.requests[0].amount = Money::fromRoubles(100.01);
             in.requests[0].methodAmounts = rub({{"cash", 100.004}});
         },
         "Сумма наличными и картой должна точно совпадать с выплатой."},
        {"a transfer",
         [](auto& in) {
             in.requests[0].methodAmounts = rub({{"перевод", 1000}});
         },
         "Зарплату можно выплатить только наличными или картой."},
        {"an unknown word counts as card",
         [](auto& in) {
             in.requests[0].methodAmounts = rub({{"терминал", 1000}});
         },
         ""},
        {"a negative part",
         [](auto& in) {
             in.requests[0].methodAmounts = rub({{"cash", 1100}, {"card", -100}});
         },
         "Некорректная сумма части выплаты зарплаты."},
        {"no administrator",
         [this](auto& in) {
             login.role = "cashier";
             in.login = &login;
         },
         "Выплата зарплаты доступна только администратору."},
        {"no requests", [](auto& in) { in.requests.clear(); }, "Сумма выплаты должна быть больше нуля."},
        {"a point without a server id", [](auto& in) { in.point.external_id.reset(); },
         "Не найден серверный идентификатор точки."},
        {"another employee's calculation", [](auto& in) { in.requests[0].calculation.employee_id = "other"; },
         "Расчёт зарплаты относится к другому сотруднику."},
        {"a month twice", [](auto& in) { in.requests.push_back(in.requests[0]); },
         "Месяц выплаты зарплаты указан дважды."},
        {"a blocked calculation",
         [](auto& in) {
             in.requests[0].calculation.blockers = {Json{{"code", "open_shift"}, {"detail", "Смена не закрыта"}}};
         },
         "Серверный расчёт зарплаты заблокирован: Смена не закрыта"},
        {"a bad hash", [](auto& in) { in.requests[0].calculation.calculation_hash = "abc"; },
         "У расчёта зарплаты нет корректного контрольного хеша."},
        {"zero", [](auto& in) { in.requests[0].amount = Money::fromRoubles(0.004); },
         "Сумма выплаты должна быть больше нуля."},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        SalaryPayoutRecordingInput in = input({payoutRequest(calculation("2026-10"), 1000, {{"cash", 1000}})});
        c.edit(in);
        const std::string before = fileState();
        try {
            recordSalaryPayouts(*operations, in);
            EXPECT_TRUE(c.refusal.empty()) << c.what << " was recorded";
        } catch (const StateError& error) {
            EXPECT_EQ(error.what(), c.refusal) << c.what;
            EXPECT_EQ(fileState(), before) << c.what;
        }
    }
}

TEST_F(SalaryPayoutRecordingTest, AFailureInsideTheTransactionRollsEveryMonthBack) {
    recordSalaryPayouts(*operations, input({payoutRequest(calculation("2026-10"), 1000, {{"cash", 1000}})}));
    const std::string before = fileState();
    // 2026-09 would be written first, then 2026-10 is refused as pending.
    EXPECT_THROW(recordSalaryPayouts(*operations, input({payoutRequest(calculation("2026-09"), 500, {{"cash", 500}}),
                                                         payoutRequest(calculation("2026-10"), 500, {{"cash", 500}})})),
                 StateError);
    EXPECT_EQ(fileState(), before);
}

TEST(PayrollBlockerText, FirstBlockerMessageDetailOrCode) {
    PayrollCalculation calculation;
    EXPECT_EQ(payrollBlockerText(calculation), "");
    calculation.blockers = {Json{{"code", "c"}, {"detail", "d"}, {"message", " m "}}};
    EXPECT_EQ(payrollBlockerText(calculation), "m");
    calculation.blockers = {Json{{"code", "c"}}};
    EXPECT_EQ(payrollBlockerText(calculation), "c");
    calculation.blockers = {Json::object()};
    EXPECT_EQ(payrollBlockerText(calculation), "Расчёт заблокирован");
}

// The payouts of a month and of an older debt over amounts whole, with
// kopecks, large and inexact as a double, split over cash and card, byte for
// byte as recorded before the payout's money became one value.
TEST_F(SalaryPayoutRecordingTest, ThePayloadsAreTheRecordedOnesByteForByte) {
    testing::RandomIds ids;
    std::string payloads;
    int next = 0;
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        saveAuthoritativeDrawerSnapshot(db(), drawer(5000000));
        const std::vector<SalaryPayoutRequest> requests{
            payoutRequest(calculation("2026-10", 2000000), amount + 100, {{"cash", amount}, {"card", 100}}),
            payoutRequest(calculation("2026-09", 2000000), amount, {{"card", amount}})};
        SalaryPayoutRecordingInput in = input(requests);
        // Fixed ids, so that the cash rows' ids named after them stay too.
        in.newId = [&next] {
            const std::string digits = std::to_string(++next);
            return "5a1a0000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
        };
        recordSalaryPayouts(*operations, in);
        payloads += testing::storedCashPayloads(db(), ids, "'business_operations', 'cash_operations'");
        for (const SalaryPayoutAllocation& part : allocateSalaryPayout("2026-10", rub({{"2026-09", amount}}),
                                                                       rub({{"cash", amount}, {"card", 0.1 + 0.2}}))) {
            payloads += "## " + part.monthKey + " " + jsonTextForm(Json(part.amount.roubles()));
            for (const auto& [method, paid] : part.methodAmounts)
                payloads += " " + method + " " + jsonTextForm(Json(paid.roubles()));
            payloads += "\n";
        }
    }
    testing::expectGoldenPayloads(payloads, "staff/payroll/golden/salary_payout.golden");
}

}  // namespace
}  // namespace nurv
