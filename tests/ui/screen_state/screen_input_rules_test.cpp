#include "ui/screen_state/screen_input_rules.h"

#include "core/database/main_database.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ScreenInputRules, RentalListRequests) {
    const struct {
        RentalListRequests before, after;
        std::string status;
        bool save;
        bool switched;
    } cases[] = {
        {{0, 0, ""}, {1, 0, ""}, "rental_late", false, false},
        {{0, 0, ""}, {1, 0, "rental_due_today"}, "rental_due_today", false, false},
        {{1, 0, ""}, {1, 0, ""}, "custom", false, false},  // same counter twice: nothing
        {{0, 0, ""}, {0, 3, ""}, "rental_active", true, true},
        {{0, 0, ""}, {2, 3, ""}, "rental_active", true, true},  // both, late first
        {{3, 0, ""}, {0, 0, ""}, "custom", false, false},       // changed but not above 0
    };
    for (const auto& c : cases) {
        RentalListFilters filters;
        filters.statusKey = "custom";
        filters.search = "Иван";
        filters.dateFrom = "01.01.2026";
        const bool save = applyRentalListRequests(filters, c.before, c.after);
        EXPECT_EQ(filters.statusKey, c.status);
        EXPECT_EQ(save, c.save);
        EXPECT_EQ(filters.switchedToActiveByShell, c.switched);
        const bool touched = c.status != "custom";
        EXPECT_EQ(filters.search.empty(), touched);
        EXPECT_EQ(filters.dateFrom.empty(), touched);
    }
}

class RentalFiltersSaveTest : public testing::TempDirTest {};

TEST_F(RentalFiltersSaveTest, SavesPerUserValuesAndKeepsDatesInMemory) {
    AppDataLocation location = testing::dataLocationIn(tempDir());
    MainDatabase database(location);
    UiPreferenceStore store(database);
    store.bindPreferenceUser(std::string("12"));
    RentalListFilters filters;
    filters.statusKey = "rental_active";
    filters.scheduleZoom = 1;
    filters.sortAscending = false;
    filters.dateFrom = "01.02.2026";
    saveRentalListFilters(store, filters);
    EXPECT_EQ(store.readUserViewPreference("rental.status"), "rental_active");
    EXPECT_EQ(store.readUserViewPreference("rental.schedule.zoom"), "1.00");
    EXPECT_EQ(store.readUserViewPreference("rental.sort.asc"), "false");
    EXPECT_EQ(store.readListFilterValue("rental.date.from"), "01.02.2026");
    // The dates never reach the settings table; the values do.
    UiPreferenceStore fresh(database);
    fresh.bindPreferenceUser(std::string("12"));
    fresh.loadUserViewPreferences({"rental.status", "rental.date.from"});
    EXPECT_EQ(fresh.readUserViewPreference("rental.status"), "rental_active");
    EXPECT_EQ(fresh.readUserViewPreference("rental.date.from"), std::nullopt);
    // Signed out and in again: the dates are back; another user has none.
    store.bindPreferenceUser(std::nullopt);
    EXPECT_EQ(store.readListFilterValue("rental.date.from"), std::nullopt);
    store.bindPreferenceUser(std::string("12"));
    EXPECT_EQ(store.readListFilterValue("rental.date.from"), "01.02.2026");
    store.bindPreferenceUser(std::nullopt);
    store.bindPreferenceUser(std::string("13"));
    EXPECT_EQ(store.readListFilterValue("rental.date.from"), std::nullopt);
    store.bindPreferenceUser(std::string("12"));
    EXPECT_EQ(store.readListFilterValue("rental.date.from"), std::nullopt);
}

TEST(ScreenInputRules, ClientPickerText) {
    EXPECT_EQ(clientPickerTextAfterChange(std::nullopt, std::string("Иванов И."), ""), "Иванов И.");
    EXPECT_EQ(clientPickerTextAfterChange(std::string("Иванов И."), std::nullopt, " Иванов И. "), "");
    // The user edited the text: it stays.
    EXPECT_EQ(clientPickerTextAfterChange(std::string("Иванов И."), std::nullopt, "Петров"), std::nullopt);
}

}  // namespace
}  // namespace nurv
