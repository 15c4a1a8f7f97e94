// The overview's figures over the workspace's lists, its status tiles, the
// attention items, the block widths and the problem counts.

#include "settings/control_centre/control_centre_overview_rules.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

UserRecord user(std::int64_t id, const char* role, std::optional<std::int64_t> employee = std::nullopt) {
    UserRecord record;
    record.id = id;
    record.role = role;
    record.employee_id = employee;
    return record;
}

RentalRecord item(std::int64_t id, std::optional<std::string> group, const char* status,
                  std::optional<std::string> closed = std::nullopt) {
    RentalRecord record;
    record.id = id;
    record.group_id = std::move(group);
    record.status = status;
    record.closed_at = std::move(closed);
    return record;
}

TEST(ControlCentreOverviewRulesTest, FiguresCountTheWorkspaceLists) {
    const std::vector<UserRecord> users = {user(1, "super_admin"),      user(1, "superadmin"), user(2, "Admin "),
                                           user(3, "administrator", 7), user(4, "cashier"),    user(5, "cashier", 9)};
    const std::vector<RentalRecord> items = {item(1, " r-1 ", "active"),
                                             item(2, "r-1", "active"),
                                             item(3, std::nullopt, "active"),
                                             item(4, "r-2", "Завершён"),
                                             item(5, "r-3", "active", "2026-01-01T10:00:00Z"),
                                             item(6, "", "open")};
    BookingRecord live;
    live.status = "reserved";
    BookingRecord gone;
    gone.status = " No_Show ";
    const std::vector<BookingRecord> bookings = {live, gone, live};
    PartStockRecord low;
    low.quantity = 1;
    PartStockRecord enough;
    enough.quantity = 2;
    const std::vector<PartStockRecord> parts = {low, enough, low};
    ControlCentreSources sources;
    sources.users = &users;
    sources.employees = 4;
    sources.points = 3;
    sources.rentalItems = &items;
    sources.bookings = &bookings;
    sources.openRepairs = 2;
    sources.currentPointParts = &parts;
    sources.pendingChanges = 5;
    const ControlCentreInputs inputs = buildControlCentreInputs(sources);
    EXPECT_EQ(inputs.accounts, 6);
    EXPECT_EQ(inputs.superAdmins, 1) << "counted once per account id";
    EXPECT_EQ(inputs.administrators, 2) << "\"Admin \" is an administrator";
    EXPECT_EQ(inputs.unboundAccounts, 1);
    EXPECT_EQ(inputs.activeRentals, 3) << "r-1 once, item 3 and item 6 by their own ids";
    EXPECT_EQ(inputs.bookings, 2);
    EXPECT_EQ(inputs.openRepairs, 2);
    EXPECT_EQ(inputs.lowStock, 2);
    EXPECT_EQ(inputs.pendingChanges, 5);
}

TEST(ControlCentreOverviewRulesTest, StatusTilesAndProblemCounts) {
    SupportDevice a;
    a.online = true;
    a.failedOperations = 2;
    a.deadOperations = 1;
    SupportDevice b;
    b.online = true;
    SupportDevice c;
    const std::vector<SupportDevice> kept = {a, b, c};
    OutboxJournalEntry rejected;
    rejected.status = " Rejected";
    OutboxJournalEntry sent;
    sent.status = "sent";
    EXPECT_EQ(countLocalProblemOperations({rejected, sent}) + countDeviceProblemOperations(kept), 4);
    EXPECT_EQ(countOnlineDevices(kept), 2);

    struct Case {
        OverviewStatus status;
        std::vector<std::string> values;
        std::vector<ControlCentreTone> tones;
    };
    OverviewStatus twoOfThree{ControlCentreServerState::online, "ok", false, 3, 2, 1, 4};
    OverviewStatus none{ControlCentreServerState::unknown, "", false, 0, 0, 0, 0};
    OverviewStatus loading{ControlCentreServerState::offline, "", true, 2, 2, 0, 0};
    using T = ControlCentreTone;
    const std::vector<Case> cases = {
        {twoOfThree,
         {"Онлайн", "2 из 3 онлайн", "1 ожидает", "4 операции"},
         {T::good, T::warning, T::warning, T::danger}},
        {none,
         {"Не проверено", "0 из 0 онлайн", "0 ожидают", "0 операций"},
         {T::neutral, T::warning, T::good, T::good}},
        {loading, {"Офлайн", "Проверяем…", "0 ожидают", "0 операций"}, {T::danger, T::good, T::good, T::good}},
    };
    for (const Case& c : cases) {
        const std::vector<StatusTileContent> tiles = overviewStatusTiles(c.status);
        ASSERT_EQ(tiles.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(tiles[i].value, c.values[i]) << i;
            EXPECT_EQ(tiles[i].tone, c.tones[i]) << c.values[i];
        }
    }
    EXPECT_EQ(overviewStatusTiles(none)[1].detail, "Данные загрузятся с сервера");
}

TEST(ControlCentreOverviewRulesTest, AttentionItemsInTheirOrder) {
    using T = ControlCentreTone;
    using A = AttentionAction;
    struct Case {
        AttentionFacts facts;
        std::vector<AttentionItem> expected;
    };
    const std::vector<Case> cases = {
        {{ControlCentreServerState::online, 0, 0, true, 0, 0, 0}, {}},
        {{ControlCentreServerState::offline, 0, 3, false, 2, 0, 0},
         {{"cloud_off", "Сервер недоступен — точки продолжают работать локально", T::danger, A::none},
          {"schedule_send", "3 локальных изменения ожидают отправки", T::warning, A::diagnostics}}},
        {{ControlCentreServerState::checking, 2, 0, true, 1, 4, 5},
         {{"error", "2 отклонённые или зависшие операции", T::danger, A::diagnostics},
          {"desktop_access_disabled", "1 компьютер точки сейчас не в сети", T::warning, A::none},
          {"person_off", "4 рабочих аккаунта не привязаны к сотруднику", T::warning, A::users},
          {"inventory_2", "5 позиций с низким остатком", T::warning, A::none}}},
    };
    for (const Case& c : cases) EXPECT_EQ(attentionItems(c.facts), c.expected);
}

TEST(ControlCentreOverviewRulesTest, BlockWidthsFollowTheAvailableWidth) {
    struct Case {
        int width;
        int tile;
        int half;
    };
    for (const Case& c : std::vector<Case>{{1200, 2500, 5000},
                                           {1180, 2500, 5000},
                                           {1000, 5000, 5000},
                                           {960, 5000, 5000},
                                           {700, 5000, 10000},
                                           {680, 5000, 10000},
                                           {600, 10000, 10000}}) {
        for (const char* tile : {"api_status", "devices_status", "sync_status", "problems_status"})
            EXPECT_EQ(overviewBlockWidth(tile, c.width), c.tile) << c.width;
        EXPECT_EQ(overviewBlockWidth("attention", c.width), c.half) << c.width;
        EXPECT_EQ(overviewBlockWidth("access", c.width), c.half) << c.width;
        EXPECT_EQ(overviewBlockWidth("operations", c.width), 10000);
        EXPECT_EQ(overviewBlockWidth("technical_details", c.width), 10000);
    }
    EXPECT_EQ(companyNowSubtitle("  ", true), "Оперативная сводка по всем точкам");
    EXPECT_EQ(companyNowSubtitle("Центр", true),
              "Оперативная сводка по точке «Центр» · все точки — выбор «Все точки» в меню");
    // A user of some points only has no «Все точки» to choose.
    EXPECT_EQ(companyNowSubtitle("Центр", false), "Оперативная сводка по точке «Центр»");
}

}  // namespace
}  // namespace nurv
