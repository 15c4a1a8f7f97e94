// The ways into the new-rental form: the duration text of a schedule slot,
// the prefill before the start, and the home quick actions with their
// refusal.

#include "rentals/screens/submission/new_rental_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "new_rental_shell_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;

TEST(RentalDurationTextForSlotTest, HalfAnHourOrMoreAddsAHalfTheRestIsDroppedAndAtLeastOneHour) {
    const struct {
        std::optional<std::int64_t> minutes;
        const char* text;
    } cases[] = {
        {std::nullopt, "1"}, {0, "1"},  {29, "1"},   {30, "0.5"},  {59, "0.5"},
        {60, "1"},           {89, "1"}, {90, "1.5"}, {150, "2.5"}, {-30, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rentalDurationTextForSlot(c.minutes), c.text) << (c.minutes ? *c.minutes : -1);
    }
}

class NewRentalEntryTest : public testing::NewRentalShellTest {
protected:
    RentalSlotPrefill slot(std::int64_t minutes) {
        RentalSlotPrefill s;
        s.bike = bike(kSeedBikeA, "Велосипед A", 1);
        s.start = *Instant::parseIso8601("2026-01-01T12:00:00Z");
        s.minutes = minutes;
        return s;
    }
};

TEST_F(NewRentalEntryTest, ASlotPrefillsItsBikeAndHalfHoursThenOpensTheFormWithTheSlot) {
    durationField = "7";
    testing::runTask(prefillRentalFormWithBike(this, slot(150)));
    ASSERT_EQ(prefills.size(), 1U);
    ASSERT_TRUE(prefills[0].bike);
    EXPECT_EQ(prefills[0].bike->local_ref, std::string(kSeedBikeA));
    EXPECT_EQ(prefills[0].durationText, "2.5");
    EXPECT_EQ(prefills[0].priceText, "0");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Новый прокат из шахматки: проверьте клиента и время"}));
    EXPECT_EQ(events, (std::vector<std::string>{"prefill", "form"}));
    ASSERT_EQ(openedForms.size(), 1U);
    // The slot's length rounds up to the form's hours.
    EXPECT_EQ(openedForms[0].hours, 3);
    ASSERT_TRUE(openedForms[0].preselectedItem);
    EXPECT_EQ(openedForms[0].preselectedItem->local_ref, std::string(kSeedBikeA));
    EXPECT_EQ(openedForms[0].slotMinutes, std::optional<std::int64_t>(150));
}

TEST_F(NewRentalEntryTest, WithoutASlotTheBikeIsClearedAndTheFormOpensForOneHour) {
    durationField = "5";
    testing::runTask(prefillRentalFormWithBike(this));
    ASSERT_EQ(prefills.size(), 1U);
    EXPECT_FALSE(prefills[0].bike);
    EXPECT_EQ(prefills[0].durationText, "1");
    EXPECT_EQ(prefills[0].priceText, "0");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Новый прокат: выберите клиента и свободный велосипед"}));
    ASSERT_EQ(openedForms.size(), 1U);
    EXPECT_EQ(openedForms[0].hours, 1);
    EXPECT_FALSE(openedForms[0].preselectedItem);
    EXPECT_FALSE(openedForms[0].slotMinutes);
}

TEST_F(NewRentalEntryTest, QuickNewRentalSwitchesToRentalThenPrefillsAndStarts) {
    testing::runTask(runHomeQuickAction(this, QuickActionId::newRental));
    EXPECT_EQ(events, (std::vector<std::string>{"section:rental", "prefill", "form"}));
    EXPECT_EQ(lastStatus(), "Новый прокат: выберите клиента и свободный велосипед");
}

TEST_F(NewRentalEntryTest, QuickNewRepairSwitchesToRepairAndOpensItsEditorOnly) {
    testing::runTask(runHomeQuickAction(this, QuickActionId::newRepair));
    EXPECT_EQ(events, (std::vector<std::string>{"section:repair", "repair-editor"}));
    EXPECT_TRUE(prefills.empty());
    EXPECT_TRUE(statuses.empty());
}

// «Отмена» on the leave question of the screen on show: neither form opens.
TEST_F(NewRentalEntryTest, AQuickFormStaysShutWhenTheScreenOnShowIsNotLeft) {
    keepScreen = true;
    for (const auto& [action, section] : std::vector<std::pair<QuickActionId, std::string>>{
             {QuickActionId::newRental, "section:rental"}, {QuickActionId::newRepair, "section:repair"}}) {
        events.clear();
        testing::runTask(runHomeQuickAction(this, action));
        EXPECT_EQ(events, std::vector<std::string>{section});
    }
    EXPECT_TRUE(prefills.empty());
    EXPECT_TRUE(openedForms.empty());
}

TEST_F(NewRentalEntryTest, AQuickActionTheProfileMayNotRunIsRefusedWithoutDoingAnything) {
    LoginRecord partner = admin;
    partner.role = "partner";
    LoginRecord employeeLogin = admin;
    employeeLogin.role = "employee";
    const struct {
        std::optional<LoginRecord> login;
        QuickActionId action;
    } cases[] = {
        {std::nullopt, QuickActionId::newRental},
        {partner, QuickActionId::newRental},
        {partner, QuickActionId::newRepair},
        {employeeLogin, QuickActionId::checkUpdates},
    };
    for (const auto& c : cases) {
        login = c.login;
        events.clear();
        statuses.clear();
        testing::runTask(runHomeQuickAction(this, c.action));
        EXPECT_TRUE(events.empty()) << enumText(c.action);
        EXPECT_EQ(statuses, (std::vector<std::string>{"Быстрое действие недоступно для вашего профиля"}))
            << enumText(c.action);
    }
}

TEST_F(NewRentalEntryTest, AnotherAllowedQuickActionGoesToItsOwnScreen) {
    testing::runTask(runHomeQuickAction(this, QuickActionId::refreshLocal));
    EXPECT_EQ(events, (std::vector<std::string>{"screen:refreshLocal"}));
}

}  // namespace
}  // namespace nurv
