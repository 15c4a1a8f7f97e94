#include "shell/home/view_starts.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Options = std::vector<std::string>;

TEST(ViewStarts, ReferralSourceOptions) {
    EXPECT_EQ(referralSourceOptions({"  ", ""}), defaultReferralSourceOptions());
    EXPECT_EQ(referralSourceOptions({"ВК", "  ВК ", "Афиша"}), (Options{"ВК", "Афиша", "Свой вариант ответа"}));
    EXPECT_EQ(referralSourceOptions({"Свой вариант ответа", "ВК"}), (Options{"Свой вариант ответа", "ВК"}));
    EXPECT_EQ(referralSourceOptionsFromText("Афиша\n\n\r\nВК\n"), (Options{"Афиша", "ВК", "Свой вариант ответа"}));
}

TEST(ViewStarts, ScaleLabelAndPayrollMonth) {
    struct Case {
        std::optional<std::string> stored;
        const char* shown;
        double factor;
        std::optional<std::string> expected;
    };
    const Case cases[] = {{std::string("110%"), "100%", 1.0, std::string("110%")},
                          {std::string("95%"), "90%", 1.0, std::string("100%")},
                          {std::string("95%"), "100%", 1.0, std::nullopt},
                          {std::nullopt, "100%", 0.87, std::string("85%")}};
    for (const Case& c : cases) {
        EXPECT_EQ(appearanceScaleLabelToShow(c.stored, c.shown, c.factor), c.expected) << c.stored.value_or("-");
    }
    const Instant now = *Instant::fromLocalFields(CalendarFields{2026, 5, 17, 15, 30, 0, 0});
    const PayrollOpening without = payrollOpening(now, false);
    EXPECT_EQ(without.month, *Instant::fromLocalFields(CalendarFields{2026, 5, 1, 0, 0, 0, 0}));
    EXPECT_EQ(without.monthText, "01.05.2026");
    EXPECT_FALSE(without.loadAfterFirstFrame);
    EXPECT_TRUE(payrollOpening(now, true).loadAfterFirstFrame);
}

}  // namespace
}  // namespace nurv
