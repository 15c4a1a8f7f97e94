#include "fiscal/sale/repair_money_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

std::vector<std::string> choiceCodes(const std::vector<RepairMoneyChoice>& choices) {
    std::vector<std::string> codes;
    for (const RepairMoneyChoice& choice : choices) codes.push_back(choice.code);
    return codes;
}

TEST(RepairMoneyChoices, PrepaymentMethodsAndTheInitialOne) {
    EXPECT_EQ(choiceCodes(repairPrepaymentChoices()), (std::vector<std::string>{"cash", "card", "transfer"}));
    EXPECT_EQ(repairPrepaymentChoices()[1].label, "Карта");
    for (const auto& [given, initial] : std::vector<std::pair<std::string, std::string>>{
             {"card", "card"}, {"transfer", "transfer"}, {"cash", "cash"}, {"Онлайн", "cash"}, {"", "cash"}}) {
        EXPECT_EQ(initialRepairPrepaymentMethod(given), initial) << given;
    }
}

TEST(RepairMoneyChoices, RefundChoicesAndThePreselection) {
    struct Case {
        const char* name;
        RepairRefundChoiceInputs inputs;
        std::vector<std::string> codes;
        std::optional<std::string> selected;
    };
    const std::vector<Case> cases = {
        {"a client and more than the prepayment paid",
         {true, Money::fromKopecks(150000), false, "client_balance"},
         {"cash", "card", "transfer", "client_balance"},
         "client_balance"},
        {"no client",
         {false, Money::fromKopecks(150000), false, "client_balance"},
         {"cash", "card", "transfer"},
         std::nullopt},
        {"only the held prepayment",
         {true, Money::fromKopecks(50000), true, "card"},
         {"cash", "card", "transfer"},
         "card"},
        {"nothing paid", {true, Money(), false, "cash"}, {"cash", "card", "transfer", "client_balance"}, std::nullopt},
        {"no default",
         {true, Money::fromKopecks(10000), false, std::nullopt},
         {"cash", "card", "transfer", "client_balance"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<RepairMoneyChoice> offered = repairRefundChoices(c.inputs);
        EXPECT_EQ(choiceCodes(offered), c.codes) << c.name;
        EXPECT_EQ(initRepairRefundChoice(c.inputs, offered), c.selected) << c.name;
    }
    EXPECT_EQ(repairRefundChoices({true, Money::fromKopecks(100), false, std::nullopt}).back().label, "На баланс");
}

TEST(RepairMoneyChoices, TheStatusLineAfterAPrepayment) {
    EXPECT_EQ(repairPrepaymentStatusText(Money::fromKopecks(150050), true),
              "Предоплата 1\u00a0500,50\u00a0₽ принята и поставлена в очередь");
    EXPECT_EQ(repairPrepaymentStatusText(Money::fromKopecks(150050), false),
              "Предоплата сохранена. Обновление данных повторится позже.");
}

}  // namespace
}  // namespace nurv
