// The payment plan of a rental edit: what is left to take and by which
// method, and every refusal that keeps accepted money from being rewritten.

#include "rentals/operations/rules/rental_payment_plan.h"

#include "rentals/operations/rules/rental_money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/failure_text.h"

namespace nurv {
namespace {

using testing::failureText;

// The accepted amount and the total given as doubles, read to the kopeck as
// the callers read them, the total first.
RentalPaymentPlan planOf(const std::optional<std::string>& stored, const std::string& method, bool paid,
                         double accepted, double total, bool allowCancel = false) {
    // Both amounts are read into locals because C++ does not fix the order in which arguments are
    // evaluated. Nested in the call below, either could throw first, and with two bad amounts the
    // message would be unpredictable.
    const Money newTotal = requireRentalMoney(total, "Сумма проката некорректна.");
    const Money paidAmount = requireRentalMoney(accepted, "Сохранённая сумма оплаты некорректна.");
    return planRentalPaymentChange(stored, method, paid, paidAmount, newTotal, allowCancel);
}

// One case: the inputs of planOf, then the expected amount to take, its method and the paid flag.
// The name is printed when a check fails.
struct PlanRow {
    const char* name;
    std::optional<std::string> stored;
    const char* method;
    bool paid;
    double accepted;
    double total;
    bool allowCancel;
    double amount;
    std::optional<std::string> planMethod;
    bool planPaid;
};

TEST(RentalPaymentPlan, Plans) {
    // The amount is the total less what was accepted, after both are rounded to the kopeck:
    // 1500.005 becomes 1500.01, and less 1000 leaves 500.01. When nothing is left to take, the
    // plan has no method, even if the paid flag is set. An accepted 0.004 rounds to zero, so
    // marking that rental unpaid needs no leave to cancel, while 700 does.
    const PlanRow rows[] = {
        {"new rental paid by card", std::nullopt, "Картой", true, 0, 1500, false, 1500, "card", true},
        {"rest after cash", std::string("cash"), " Наличные ", true, 1000, 1500.005, false, 500.01, "cash", true},
        {"rest by another method", std::string("cash"), "transfer", true, 1000, 1500, false, 500, "transfer", true},
        {"fully paid, same method", std::string("Карта"), "card", true, 1500, 1500, false, 0, std::nullopt, true},
        {"fully paid, nothing stored", std::string("  "), "cash", true, 1500, 1500.004, false, 0, std::nullopt, true},
        {"fully paid mixed", std::string(" MIXED "), "bonus", true, 1500, 1500, false, 0, std::nullopt, true},
        {"unpaid, nothing accepted", std::string("cash"), "cash", false, 0.004, 1500, false, 0, std::nullopt, false},
        {"unpaid, cancelling allowed", std::string("cash"), "cash", false, 700, 1500, true, 0, std::nullopt, false},
        {"paid within the tolerance", std::nullopt, "card", true, 1500.004, 1500, false, 0, std::nullopt, true},
    };
    for (const PlanRow& row : rows) {
        const RentalPaymentPlan plan =
            planOf(row.stored, row.method, row.paid, row.accepted, row.total, row.allowCancel);
        EXPECT_DOUBLE_EQ(plan.amount.roubles(), row.amount) << row.name;
        // Compares two optionals, so an empty expectation also requires that the plan names no
        // method.
        EXPECT_EQ(plan.method, row.planMethod) << row.name;
        EXPECT_EQ(plan.paid, row.planPaid) << row.name;
    }
}

TEST(RentalPaymentPlan, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Leaves allowCancel at its default of false, so the case that drops an accepted payment below
    // meets the refusal.
    const auto refusal = [](std::optional<std::string> stored, const char* method, bool paid, double accepted,
                            double total) {
        return failureText([&] { planOf(stored, method, paid, accepted, total); });
    };
    EXPECT_EQ(refusal(std::nullopt, "cash", true, 0, nan), "Сумма проката некорректна.");
    // One kopeck below zero is refused just like NaN; zero itself is a valid amount, as the plans
    // above show for the accepted sum.
    EXPECT_EQ(refusal(std::nullopt, "cash", true, 0, -0.01), "Сумма проката некорректна.");
    EXPECT_EQ(refusal(std::nullopt, "cash", true, inf, 100), "Сохранённая сумма оплаты некорректна.");
    EXPECT_EQ(refusal(std::nullopt, "cash", true, -1, 100), "Сохранённая сумма оплаты некорректна.");
    // One kopeck accepted above the new total is already refused, because the difference has to go
    // through a refund.
    EXPECT_EQ(refusal(std::string("cash"), "cash", true, 1500.01, 1500),
              "Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату.");
    // With the full sum accepted there is nothing to take by card, so another method would merely
    // relabel money already received. While a rest remains, a different method is fine: the plans
    // above take 500 by transfer after 1000 in cash.
    EXPECT_EQ(refusal(std::string("cash"), "card", true, 1500, 1500),
              "Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором.");
    // A single accepted kopeck blocks the switch to unpaid.
    EXPECT_EQ(refusal(std::string("cash"), "cash", false, 0.01, 1500),
              "Уже принятую оплату нельзя отменить редактированием проката.");
    // The method is refused here because 100 is still to be taken. The mixed case above passes
    // "bonus" without a refusal, as nothing is left to pay there.
    EXPECT_EQ(refusal(std::nullopt, "Баланс", true, 0, 100), "Выберите способ оплаты: наличные, карта или перевод.");
    // Negative Money, which the readers never give, is refused by the plan too.
    const auto planned = [](Money accepted, Money total) {
        return failureText([&] { planRentalPaymentChange(std::nullopt, "cash", true, accepted, total); });
    };
    EXPECT_EQ(planned(Money(), Money::fromKopecks(-1)), "Сумма проката некорректна.");
    EXPECT_EQ(planned(Money::fromKopecks(-1), Money::fromKopecks(100)), "Сохранённая сумма оплаты некорректна.");
}

TEST(RentalPaymentPlan, StoredRental) {
    // The stored amount is text with a decimal comma: 1500 less 1000.5 leaves 499.5, which may be
    // taken by card although the earlier part was cash.
    const Json stored = Json::parse(R"({"paid_amount":"1000,5","payment_method":"cash"})");
    const RentalPaymentPlan plan = planStoredRentalPaymentChange(stored, "card", true, Money::fromKopecks(150000));
    EXPECT_DOUBLE_EQ(plan.amount.roubles(), 499.5);
    EXPECT_EQ(plan.method, "card");
    // The stored method decides whether a fully paid rental may change method.
    EXPECT_EQ(failureText([&] { planStoredRentalPaymentChange(stored, "card", true, Money::fromKopecks(100050)); }),
              "Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором.");
    // A null stored method does not conflict with "card", so the fully paid rental passes; with
    // nothing left to take, the plan has no method.
    const Json nullMethod = Json::parse(R"({"paid_amount":1000.5,"payment_method":null})");
    EXPECT_FALSE(planStoredRentalPaymentChange(nullMethod, "card", true, Money::fromKopecks(100050)).method);
    // A missing paid amount is an error and is not read as zero, which would let the whole sum be
    // charged again. Unreadable, negative and non-object rows end in the same message.
    for (const char* broken : {R"({})", R"({"paid_amount":"abc"})", R"({"paid_amount":-1})", R"([])"}) {
        EXPECT_EQ(failureText([&] {
                      planStoredRentalPaymentChange(Json::parse(broken), "cash", true, Money::fromKopecks(10000));
                  }),
                  "Оплаченная сумма в кэше некорректна.")
            << broken;
    }
}

}  // namespace
}  // namespace nurv
