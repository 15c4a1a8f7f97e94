// The legacy screens' readers: point filters, caps and orders, the cash
// bundle, the parts summary, the client list and the two queues.

#include "cache/legacy/legacy_bookings_cache.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "cache/legacy/legacy_clients_cache.h"
#include "cache/legacy/legacy_parts_cache.h"
#include "cache/legacy/legacy_queue_readers.h"
#include "cache/legacy/legacy_services_cache.h"
#include "cache/legacy/repair_cache_repository.h"
#include "cache/records/values/strict_row_values.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Gives each test its own set of readers over one test database. They are optionals because they
// can't be built with the fixture object: their constructor arguments dereference database, so
// they are emplaced after the base class SetUp has run.
class LegacyCacheReadersTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        parts.emplace(*database, api, clock);
        services.emplace(*database, api, clock);
        cash.emplace(*database, api, clock);
        bookings.emplace(*database, api, clock);
        clients.emplace(*database, api, clock);
        repairs.emplace(*database, api, clock);
    }

    std::optional<LegacyPartsCache> parts;
    std::optional<LegacyServicesCache> services;
    std::optional<LegacyCashCache> cash;
    std::optional<LegacyBookingsCache> bookings;
    std::optional<LegacyClientsCache> clients;
    std::optional<RepairCacheRepository> repairs;
};

TEST_F(LegacyCacheReadersTest, PointNamesAreTrimmedAndBlankMeansAllPoints) {
    seed("parts_cache", {{"id", 1}, {"name", "b"}, {"point_name", "Центр"}, {"quantity", 0}});
    seed("parts_cache", {{"id", 2}, {"name", "a"}, {"point_name", "Центр"}, {"quantity", 1}});
    seed("parts_cache", {{"id", 3}, {"name", "c"}, {"point_name", "Центр"}, {"quantity", 2}});
    seed("parts_cache", {{"id", 4}, {"name", "d"}, {"point_name", "Парк"}, {"quantity", 0}});
    std::vector<std::int64_t> ids;
    for (const PartStockRecord& part : parts->listLegacyPartsCache("  Центр ")) ids.push_back(part.id);
    // Ordered by name, a, b, c, and not by id. Part 4 belongs to another point and appears only in
    // the blank-name list below.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_EQ(parts->listLegacyPartsCache("   ").size(), 4u);
    const LegacyPartsSummary summary = parts->loadLegacyPartsSummary("Центр");
    EXPECT_EQ(summary.part_count, 3);
    // Quantities 0 and 1 count as low stock and 2 does not.
    EXPECT_EQ(summary.low_stock_count, 2);
}

TEST_F(LegacyCacheReadersTest, PartsSummaryCountsBeyondTheListedParts) {
    // The remainder gives 200 parts each with quantity 0, 1 and 2, so 400 are low on stock. The
    // list is capped at 500, and both counts have to come from the whole table; counting the
    // listed parts would give 500 in place of 600.
    for (int i = 1; i <= 600; ++i) seed("parts_cache", {{"id", i}, {"name", "p"}, {"quantity", i % 3}});
    const LegacyPartsSummary summary = parts->loadLegacyPartsSummary("");
    EXPECT_EQ(summary.parts.size(), 500u);
    EXPECT_EQ(summary.part_count, 600);
    EXPECT_EQ(summary.low_stock_count, 400);
}

TEST_F(LegacyCacheReadersTest, CashListsHideEncashmentAndFindTheActiveShift) {
    seed(
        "income_cache",
        {{"id", 1}, {"date", "2025-06-01"}, {"amount", 1000.0}, {"payment_type", "Наличные"}, {"point_name", "Центр"}});
    seed("income_cache",
         {{"id", 2}, {"date", "2025-06-02"}, {"amount", 300.0}, {"payment_type", "Карта"}, {"point_name", "Центр"}});
    // A cash deposit with no payment type. It is listed among the incomes and counts as cash, but
    // it is not revenue, so the two income totals below treat it differently.
    seed("income_cache", {{"id", 3},
                          {"date", "2025-06-02"},
                          {"amount", 500.0},
                          {"category", "Внесение наличных"},
                          {"point_name", "Центр"}});
    seed("income_cache", {{"id", 4}, {"amount", 99.0}, {"point_name", "Парк"}});
    seed("expense_cache", {{"id", 1}, {"amount", 200.0}, {"category", "Хоз"}, {"point_name", "Центр"}});
    // Encashment moves money out of the drawer without being a running cost. It is left out of the
    // expense total and of the category list but counted in the cash total.
    seed("expense_cache", {{"id", 2}, {"amount", 400.0}, {"category", "Инкассация"}, {"point_name", "Центр"}});
    seed("expense_categories_cache", {{"id", 1}, {"name", "Инкассация"}});
    seed("expense_categories_cache", {{"id", 2}, {"name", "Хоз"}});
    seed("expense_categories_cache", {{"id", 3}, {"name", "Аренда"}});
    seed("shifts_cache",
         {{"id", 1}, {"employee_id", 7}, {"status", "active"}, {"date", "2025-06-01"}, {"point_name", "Центр"}});
    // The spaces and the capital in the status are deliberate: this shift must still be recognised
    // as active when no employee is given.
    seed("shifts_cache",
         {{"id", 2}, {"employee_id", 8}, {"status", " Active "}, {"date", "2025-06-02"}, {"point_name", "Центр"}});
    const CashListBundle bundle = cash->loadLegacyCashLists("Центр", 7);
    ASSERT_EQ(bundle.incomes.size(), 3u);
    // Incomes 2 and 3 share a date, so the higher id comes first.
    EXPECT_EQ(bundle.incomes[0].id, 3);  // date DESC, id DESC
    ASSERT_EQ(bundle.expense_categories.size(), 2u);
    EXPECT_EQ(bundle.expense_categories[0].name, "Аренда");
    EXPECT_EQ(bundle.expense_categories[1].name, "Хоз");
    // Revenue is 1000 + 300 and leaves out the deposit of 500. Cash income is 1000 + 500 and
    // leaves out the card payment of 300. Income 4 is from another point and enters neither.
    EXPECT_DOUBLE_EQ(bundle.income_total.roubles(), 1300.0);
    EXPECT_DOUBLE_EQ(bundle.cash_income_total.roubles(), 1500.0);
    // Expenses are 200 without the encashment of 400, and cash expenses are 200 + 400. Neither row
    // has a payment type, and both count as cash.
    EXPECT_DOUBLE_EQ(bundle.expense_total.roubles(), 200.0);
    EXPECT_DOUBLE_EQ(bundle.cash_expense_total.roubles(), 600.0);
    EXPECT_DOUBLE_EQ(bundle.encashment_total.roubles(), 400.0);
    // The balance is revenue less expenses, 1300 - 200, so neither the deposit nor the encashment
    // changes it.
    EXPECT_DOUBLE_EQ(bundle.balance.roubles(), 1100.0);
    ASSERT_TRUE(bundle.current_shift.has_value());
    EXPECT_EQ(bundle.current_shift->id, 1);
    // Employee 7 gets their own shift above. With no employee, the result is shift 2, the later of
    // the two active ones.
    EXPECT_EQ(cash->loadLegacyCashLists("Центр", std::nullopt).current_shift->id, 2);
    EXPECT_FALSE(bundle.drawer.initialized);
    EXPECT_EQ(cash->listLegacyShifts().size(), 2u);
}

TEST_F(LegacyCacheReadersTest, BookingsKeepTheLatestFiveHundredEarliestFirst) {
    for (int i = 1; i <= 600; ++i) {
        char start[32];
        // Zero-padded hours and minutes make text order equal to time order; booking 60 starts at
        // 01:00 and booking 600 at 10:00.
        std::snprintf(start, sizeof start, "2025-06-01T%02d:%02d:00Z", i / 60, i % 60);
        seed("bookings_cache", {{"id", i}, {"start_time", start}});
    }
    const std::vector<BookingRecord> list = bookings->listLegacyBookings("");
    ASSERT_EQ(list.size(), 500u);
    // The cap drops the oldest 100 bookings, 1 to 100, while the list still runs from early to
    // late. Simply taking the first 500 in time order would end at booking 500 and hide the newest
    // ones.
    EXPECT_EQ(list.front().id, 101);
    EXPECT_EQ(list.back().id, 600);  // the newest booking is listed
}

TEST_F(LegacyCacheReadersTest, OfflineClientsComeFirst) {
    seed("clients", {{"id", 100}, {"last_name", "Server"}});
    seed("clients", {{"id", 5}, {"last_name", "Changed"}, {"local_state", "pending_update"}});
    seed("clients", {{"id", -1}, {"last_name", "Offline"}, {"local_state", "pending_create"}});
    std::vector<std::int64_t> ids;
    for (const ClientRecord& client : clients->searchLegacyClients()) ids.push_back(client.id);
    // Both pending states put a client ahead of synchronised ones, so 5 and -1 precede 100, which
    // has the highest id and was seeded first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, -1, 100}));
    // The count includes clients that exist only on this device.
    EXPECT_EQ(clients->countLegacyClients(), 3);
}

TEST_F(LegacyCacheReadersTest, ServicesAreOrderedByCategoryAndName) {
    seed("services_cache", {{"id", 1}, {"name", "b"}, {"category", "Т"}});
    seed("services_cache", {{"id", 2}, {"name", "a"}, {"category", "Т"}});
    seed("services_cache", {{"id", 3}, {"name", "z"}, {"category", "А"}});
    std::vector<std::int64_t> ids;
    for (const ServiceRecord& service : services->listLegacyServices()) ids.push_back(service.id);
    // Category decides first, so service 3 leads despite its name "z"; within a category the name
    // decides, "a" before "b".
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(services->listLegacyServices(1).size(), 1u);
}

TEST_F(LegacyCacheReadersTest, TheSameRepairFromTwoRowsIsListedOnce) {
    const Json content{{"client_phone", "+7 999 000"},         {"bike_name", "Stels"},  {"price", 1500.0},
                       {"created_at", "2025-06-01T08:00:00Z"}, {"point_name", "Центр"}, {"admin_name", "Олег"}};
    // Both rows are copies of one content and differ only in id and local_state, which is what
    // makes them the same repair. Changing a content field in just one copy would alter what this
    // test checks.
    Json local = content;
    local["id"] = -1;
    local["local_state"] = "pending_create";
    Json server = content;
    server["id"] = 40;
    seed("repair_cache", local);
    seed("repair_cache", server);
    seed("repair_cache", {{"id", 41}, {"status", "closed"}, {"point_name", "Центр"}, {"bike_name", "Merida"}});
    seed("repair_cache", {{"id", 42}, {"status", "ready"}, {"point_name", "Центр"}, {"bike_name", "Forward"}});
    std::vector<std::int64_t> ids;
    for (const RepairRecord& repair : repairs->listLegacyRepairsForPoint("Центр")) ids.push_back(repair.id);
    // The server row 40 stands for the pair, and the offline row -1 is not listed. Repairs 41 and
    // 42 have other bikes and stay separate, and a closed repair is still listed.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{40, 42, 41}));
}

TEST_F(LegacyCacheReadersTest, QueuesListTheNewestHundred) {
    for (int i = 0; i < 150; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2025-06-01T%02d:%02d:00Z", i / 60, i % 60);
        // The newest row has a local id with the prefix "srv:", from which the reader takes the
        // server document id "doc-9". The other rows have plain local ids.
        seed("client_photo_outbox", {{"local_id", i == 149 ? "srv:doc-9" : "p" + std::to_string(i)},
                                     {"client_id", 3},
                                     {"filename", "f.jpg"},
                                     {"mime_type", "image/png"},
                                     {"data_url", "data:image/png;base64,AA"},
                                     {"status", "Pending"},
                                     {"created_at", created},
                                     {"updated_at", created}});
    }
    const std::vector<ClientPhotoOutboxRow> photos = listLegacyClientPhotoOutbox(*database);
    ASSERT_EQ(photos.size(), 100u);
    EXPECT_EQ(photos[0].local_id, "srv:doc-9");
    EXPECT_EQ(photos[0].server_document_id, std::optional<std::string>("doc-9"));
    // The image was seeded but comes back empty, so a queue listing doesn't carry picture data.
    // Code that needs the image can't take it from here.
    EXPECT_EQ(photos[0].data_url, "");
    // The stored type is returned as it is, even though the file name ends in .jpg.
    EXPECT_EQ(photos[0].mime_type, "image/png");
    // Rows 149 down to 50 make up the hundred, so the last one listed is p50.
    EXPECT_EQ(photos[99].local_id, "p50");

    queue("parts", "table.patch", "3", Json{{"id", 3}});
    const std::vector<OutboxJournalEntry> journal = listLegacyOutboxOperations(*database);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].operation_type, "table.patch");
    EXPECT_EQ(journal[0].row_id, std::optional<std::string>("3"));
    EXPECT_EQ(journal[0].payload_json, R"({"id":3})");
    // A row of the wrong kind fails the whole read.
    db().execute("UPDATE outbox_operations SET attempt_count = 'x'");
    // SQLite keeps text that can't be converted in a numeric column, so the update itself
    // succeeds. The strict reader then throws instead of skipping the row or reading it as zero.
    EXPECT_THROW(listLegacyOutboxOperations(*database), RowValueTypeError);
}

}  // namespace
}  // namespace nurv::testing
