// The typed input of the penalty and late-opening rule dialogs and the
// prefill of a point's rule: amounts read as typed, 9:30 as minute 570,
// times, delays and amounts that are refused, and a rule without a boolean
// switch.

#include "staff/payroll/payroll_penalty_rules.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(PayrollPenaltyRulesTest, PenaltyAmountIsReadAsTypedAndRefusesBlanksZeroAndNegative) {
    struct Case {
        const char* amount;
        const char* reason;
        std::optional<double> read;
    };
    // A comma or a point may part the kopecks, and inner spaces and the rouble sign are dropped.
    // 0,005 is refused although it is above zero, and 1e3 although a C++ number parser would read
    // it as 1000. The third row has a good amount and fails on its blank reason.
    const Case cases[] = {{"250,50", "Опоздание", 250.5},     {" 1500.5 ", "x", 1500.5},
                          {"250", "   ", std::nullopt},       {"0", "Опоздание", std::nullopt},
                          {"-5", "Опоздание", std::nullopt},  {"1 500", "Опоздание", 1500},
                          {"1500 ₽", "Опоздание", 1500},    {"0,005", "Опоздание", std::nullopt},
                          {"1e3", "Опоздание", std::nullopt}, {"abc", "Опоздание", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::optional<PenaltyInput> input = readPenaltyInput(c.amount, c.reason);
        // Has to be an ASSERT: it guarantees that c.read holds a value wherever input does, and
        // the comparison below dereferences it.
        ASSERT_EQ(input.has_value(), c.read.has_value());
        if (input) {
            EXPECT_DOUBLE_EQ(input->amount.roubles(), *c.read);
        }
    }
    // The reason is kept without the spaces around it.
    EXPECT_EQ(readPenaltyInput("100", "  Опоздание ")->reason, "Опоздание");
}

TEST(PayrollPenaltyRulesTest, CutoffTimesGraceAndAmountsOfTheRule) {
    struct Case {
        const char* cutoff;
        const char* grace;
        const char* amount;
        std::optional<int> minute;
    };
    // The minute counts from midnight: 9:30 is 9 * 60 + 30 = 570 and 9:05 is 545. 24:00 would be
    // 1440, one past the day's last minute, and 9:60 is refused rather than read as 10:00. The
    // time needs exactly two parts joined by a colon, so 9 and 9:00:00 fail. The last three rows
    // have a good time and fail on a negative delay or an amount that is not above zero.
    const Case cases[] = {{"9:30", "0", "500", 570},
                          {" 9:05 ", "15", "500", 545},
                          {"09.30", "0", "500", std::nullopt},
                          {"24:00", "0", "500", std::nullopt},
                          {"9:60", "0", "500", std::nullopt},
                          {"9", "0", "500", std::nullopt},
                          {"9:00:00", "0", "500", std::nullopt},
                          {"9:00", "-1", "500", std::nullopt},
                          {"9:00", "0", "0", std::nullopt},
                          {"9:00", "0", "-10", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutoff);
        const std::optional<LateShiftRuleInput> input = readLateShiftRuleInput(c.cutoff, c.grace, c.amount, "Причина");
        ASSERT_EQ(input.has_value(), c.minute.has_value());
        if (input) {
            EXPECT_EQ(input->cutoffMinute, *c.minute);
        }
    }
    // A blank reason refuses the rule even when the time, delay and amount are good.
    EXPECT_FALSE(readLateShiftRuleInput("9:00", "0", "500", " "));
}

TEST(PayrollPenaltyRulesTest, PrefillTakesThePointsRuleOrTheDefaults) {
    LateShiftRuleDialogState state;
    // The spaces around the id are there on purpose: it must still match the rule of p-1, which is
    // not the first in the list.
    state.point = RentalPoint{1, "Центр", std::string(" p-1 ")};
    const std::vector<Json> rules = {
        Json{{"point_id", "p-2"}, {"enabled", true}, {"cutoff_time", "08:00"}},
        Json{{"point_id", "p-1"},
             {"enabled", "yes"},
             {"cutoff_time", "10:15"},
             {"grace_minutes", 5},
             {"amount", 750.5},
             {"reason", "Поздно"}},
    };
    prefillLateShiftRule(state, rules);
    // A rule that is found but has no proper switch counts as off, while a point with no rule at
    // all starts switched on, as checked below.
    EXPECT_FALSE(state.enabled);  // not a boolean
    EXPECT_EQ(state.cutoff, "10:15");
    // Numbers become the text a person would type, without added zeros: 5 gives "5" and 750.5
    // gives "750.5".
    EXPECT_EQ(state.grace, "5");
    EXPECT_EQ(state.amount, "750.5");
    EXPECT_EQ(state.reason, "Поздно");
    // The same state is filled again for a point without a server id, so the defaults must replace
    // each field left by the first prefill.
    state.point = RentalPoint{3, "Парк", std::nullopt};
    prefillLateShiftRule(state, rules);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.cutoff, "09:00");
    EXPECT_EQ(state.grace, "0");
    EXPECT_EQ(state.amount, "500");
    EXPECT_EQ(state.reason, "Опоздание на открытие смены");
}

TEST(PayrollPenaltyRulesTest, ServerIdsAreRequired) {
    EmployeeRecord employee;
    // An id made of spaces counts as missing; local_ref is the field read as the employee's server
    // id.
    employee.local_ref = "  ";
    EXPECT_THROW(requireEmployeeServerId(employee), StateError);
    // Caught by hand because the text matters here, and EXPECT_THROW checks the type alone.
    try {
        requirePointServerId(RentalPoint{1, "Центр", std::nullopt});
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "У точки нет серверного идентификатора.");
    }
}

}  // namespace
}  // namespace nurv
