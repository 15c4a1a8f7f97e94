// The extension's rules without the cache: the step label, the tariff's
// step with its fallback and its floor, the periods and the basis that
// follows the payment method.

#include "rentals/changes/extension/rental_extension_rules.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Checks the extension's rule functions by direct calls, without a database or fixture. Durations
// are in minutes and tariffs are plain JSON objects; broken rules surface as StateError, while
// label and basis checks compare the returned text.
TEST(RentalExtensionRulesTest, TheStepLabel) {
    // The largest unit that divides evenly wins: 1500 minutes are not whole days, so they read as
    // 25 hours, and 90 stay minutes.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {30, "30 мин"},   {90, "90 мин"},     {60, "1 ч"},         {180, "3 ч"},   {1440, "1 сут."},
        {4320, "3 сут."}, {10080, "7 суток"}, {20160, "14 суток"}, {1500, "25 ч"},
    };
    for (const auto& [minutes, label] : cases) EXPECT_EQ(extensionStepLabel(minutes), label) << minutes;
}

TEST(RentalExtensionRulesTest, TheStepFallsBackToTheBaseAndNeedsHalfAnHour) {
    EXPECT_EQ(extensionStepMinutes(Json::object({{"extension_duration_minutes", 0}, {"base_duration_minutes", 60}})),
              60);
    // A step stored as text is read as a number and still goes before the base.
    EXPECT_EQ(extensionStepMinutes(Json::object({{"extension_duration_minutes", "45"}, {"base_duration_minutes", 60}})),
              45);
    EXPECT_EQ(extensionStepMinutes(Json::object({{"base_duration_minutes", 1440}})), 1440);
    // With -5 and a base of 29 neither value reaches 30, so the tariff is refused.
    for (const Json& tariff : {Json::object({{"extension_duration_minutes", 20}}), Json::object(),
                               Json::object({{"extension_duration_minutes", -5}, {"base_duration_minutes", 29}})}) {
        try {
            static_cast<void>(extensionStepMinutes(tariff));
            ADD_FAILURE() << tariff.dump();
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "У тарифа проката не задан шаг продления.");
        }
    }
}

TEST(RentalExtensionRulesTest, PeriodsStopAtTwelveInTheDialogAndFiftyTwoInTheQuote) {
    EXPECT_EQ(kExtensionDialogMaxPeriods, 12);
    EXPECT_NO_THROW(requireExtensionPeriods(1));
    EXPECT_NO_THROW(requireExtensionPeriods(52));
    EXPECT_THROW(requireExtensionPeriods(0), StateError);
    EXPECT_THROW(requireExtensionPeriods(53), StateError);
}

TEST(RentalExtensionRulesTest, TheBasisFollowsTheMethodUntilEdited) {
    // The empty optional stands for payment later.
    const std::optional<std::string> transfer = "transfer", cash = "cash", later;
    EXPECT_EQ(extensionBasisAfterMethodChange("Клиент оплатил продление переводом", transfer, cash),
              "Клиент оплатил продление наличными");
    // A blank basis counts as unedited and is filled in.
    EXPECT_EQ(extensionBasisAfterMethodChange("  ", cash, later), "Продление согласовано с клиентом, оплата позже");
    // Text that is not the old method's standard wording is kept as typed.
    EXPECT_EQ(extensionBasisAfterMethodChange("Пункт 4.2 договора", transfer, cash), "Пункт 4.2 договора");
}

}  // namespace
}  // namespace nurv
