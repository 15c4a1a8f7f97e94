// The administrator's day at the first point against the stand-in: the seed's
// shift of the cashier is closed, the administrator opens a shift of their
// own, and every money row of the day's rentals carries that shift on both
// sides.

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

class StandinAdminDayTest : public StandinDayTest {
protected:
    void signInAsAdministrator() {
        ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    }
    // The day's shift opened by the administrator; the stand-in holds it
    // once the sync has delivered it.
    void openAdministratorsShift() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")); }, 300));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        ASSERT_TRUE(runWhileServed([&] { return standinRows("cash_shifts", "status", "open").size() == 1; }))
            << ::testing::PrintToString(standin.requestLog());
        ASSERT_TRUE(runWhileServed(
            [this] { return !cash->flows().cashShiftTransitionInProgress() && !view->state().busy; }, 300));
    }
    // "shift_id" of each money row of the entity, on the stand-in and here.
    std::vector<std::string> standinShiftsOf(const std::string& entityId) const {
        std::vector<std::string> shifts;
        for (const Json& row : standinRows("cash_operations", "entity_id", entityId)) {
            const Json shift = row.at("payload").value("shift_id", Json());
            shifts.push_back(shift.is_string() ? shift.get<std::string>() : std::string("<none>"));
        }
        return shifts;
    }
    std::vector<std::string> localShiftsOf(const std::string& entityId) {
        return rows(
            "SELECT coalesce(json_extract(payload_json,'$.shift_id'),'<none>') FROM next_entity_cache WHERE "
            "entity_type='cash_operations' AND json_extract(payload_json,'$.entity_id')='" +
            entityId + "'");
    }
};

TEST_F(StandinAdminDayTest, ARentalIssuedInTheAdministratorsOwnShiftCarriesItsShift) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsAdministrator());
    ASSERT_NO_FATAL_FAILURE(openAdministratorsShift());
    const std::string shiftId = standinRows("cash_shifts", "status", "open").front().at("payload").value("id", "");
    ASSERT_FALSE(shiftId.empty());

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    const std::string rental = issueRental(QStringLiteral("2001644"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(rental.empty());
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    const std::vector<std::string> local = localShiftsOf(rental);
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local, std::vector<std::string>(local.size(), shiftId));
    EXPECT_EQ(standinShiftsOf(rental), local);
}

}  // namespace
}  // namespace nurv::testing
