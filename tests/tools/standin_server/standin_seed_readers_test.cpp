// The whole seed as a desk receives it: every row of the stand-in's feed
// through the application's own pull into its entity cache, then read by the
// application's projections and money rules. A seed row that a reader would
// refuse, date on another day or leave without its money fails here.

#include "standin_cash_drawer.h"
#include "standin_seeded_state.h"

#include "cache/lists/cached_booking_lists.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "cache/store/entity_cache_store.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "rentals/changes/extension/rental_extension_quote.h"
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"
#include "repairs/operations/store/repair_ledger.h"
#include "server_answers/server_answers.h"
#include "session/workspace/users_repository.h"
#include "shop/sale/shop_sale_operation.h"
#include "sync/pull/change_pull.h"

#include "operations_fixture.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace nurv::testing {
namespace {

std::int64_t kopecks(const Json& amount) { return std::llround(toDoubleLenient(amount) * 100.0); }

class StandinSeedReadersTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        std::vector<serving::FeedChange> changes;
        for (const standin::StoredEntity& e : state->changesAfter(0, 100000))
            changes.push_back({e.type, e.id, e.revision, e.payload, e.operation, e.changedAt});
        fed = static_cast<int>(changes.size());
        applied = applyPulledPage(*cache, serving::feedPageAnswer(state->cursor(), changes), "");
    }
    void TearDown() override {
        cache.reset();
        if (database) database->open()->close();
        database.reset();
        StandinSeededTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    std::vector<Json> cached(const std::string& type) {
        return db().query(
            "SELECT entity_id, payload_json, business_date, cash_shift_id FROM next_entity_cache WHERE entity_type = ? "
            "AND operation <> 'delete'",
            {type});
    }
    static Json payloadOf(const Json& row) { return tryParseJson(row.at("payload_json").get<std::string>()).value(); }

    FakeClock clock{standinNow()};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    int fed = 0;
    AppliedPageResult applied;
};

TEST_F(StandinSeedReadersTest, EverySeededRowIsTakenIntoTheDesksCache) {
    EXPECT_EQ(applied.applied, fed);
    EXPECT_EQ(applied.cursor, state->cursor());
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE operation <> 'delete'").get<std::int64_t>(),
              fed);
}

// Every seeded row of each type reaches the typed list the screens show it
// through: a row a projection drops, merges away or refuses is named.
TEST_F(StandinSeedReadersTest, EverySeededRowReachesTheListTheScreensReadItThrough) {
    const EntityCacheListReader reader(*cache);
    const std::map<std::string, RentalPoint> points = mapRentalsToPoints(reader);
    const auto ids = [](const auto& records, auto idOf) {
        std::set<std::string> found;
        for (const auto& record : records) found.insert(idOf(record).value_or(""));
        return found;
    };
    const auto operations = [&] {
        const CashOperationPageRows page =
            loadCashOperationPage(*cache, std::nullopt, std::nullopt, std::nullopt, points, CashPageCursor{});
        EXPECT_FALSE(page.page.hasMore);
        std::set<std::string> found;
        for (const CashHistoryItem& item : page.page.items)
            found.insert(item.income ? item.income->local_income_id.value_or("")
                                     : item.expense->local_expense_id.value_or(""));
        return found;
    };
    struct Reader {
        const char* type;
        std::function<std::set<std::string>()> listed;
    };
    const std::vector<Reader> readers = {
        {"rental_points", [&] { return ids(reader.listCachedRentalPoints(), [](auto& p) { return p.external_id; }); }},
        {"bikes", [&] { return ids(reader.listCachedBikes(), [](auto& b) { return b.local_ref; }); }},
        {"parts", [&] { return ids(reader.listCachedParts(), [](auto& p) { return p.local_ref; }); }},
        {"services", [&] { return ids(reader.listCachedServices(), [](auto& s) { return s.local_ref; }); }},
        {"employees",
         [&] {
             EntityQueryMemo memo = reader.newMemo();
             return ids(reader.listCachedEmployees(memo), [](auto& e) { return e.local_ref; });
         }},
        {"clients", [&] { return ids(listCachedClients(*cache, clock), [](auto& c) { return c.local_client_id; }); }},
        {"rentals", [&] { return ids(listCachedRentalsWithItems(reader), [](auto& r) { return r.group_id; }); }},
        {"rental_items",
         [&] { return ids(listCachedRentalsWithItems(reader), [](auto& r) { return r.local_rental_item_id; }); }},
        {"repairs", [&] { return ids(listCachedRepairs(reader), [](auto& r) { return r.local_repair_id; }); }},
        {"bookings",
         [&] {
             return ids(listCachedBookings(reader, std::nullopt, nullptr), [](auto& b) { return b.local_booking_id; });
         }},
        {"cash_operations", operations},
        {"cash_shifts",
         [&] {
             const CashShiftPage page =
                 loadCashShiftPage(*cache, std::nullopt, std::nullopt, std::nullopt, points, CashPageCursor{});
             EXPECT_FALSE(page.hasMore);
             return ids(page.items, [](auto& s) { return s.local_shift_id; });
         }},
    };
    for (const Reader& list : readers) {
        const std::vector<Json> seeded = cached(list.type);
        EXPECT_FALSE(seeded.empty()) << list.type;
        const std::set<std::string> listed = list.listed();
        for (const Json& row : seeded)
            EXPECT_TRUE(listed.contains(row.at("entity_id").get<std::string>()))
                << list.type << " lacks " << row.at("payload_json").get<std::string>();
    }
}

// Every account that signs in is a user of the desk's users list, read from
// the cached rows as the list reads them: the partner's account too.
TEST_F(StandinSeedReadersTest, EverySignInAccountIsAUserTheUsersListReads) {
    std::map<std::string, UserRecord> users;
    for (const CachedEntityRecord& row : cache->queryEntityCacheRows("users"))
        users.emplace(row.entity_id, userRecordFromCacheRow(row, {}));
    ASSERT_TRUE(seed.at("accounts").is_array());
    for (const Json& account : seed.at("accounts")) {
        const Json& user = account.at("user");
        const auto found = users.find(user.at("id").get<std::string>());
        ASSERT_NE(found, users.end()) << "no users row for " << account.at("login");
        EXPECT_EQ(found->second.username, account.at("login").get<std::string>());
        EXPECT_EQ(found->second.fullname, user.at("full_name").get<std::string>());
        const std::string role = user.at("role").get<std::string>();
        EXPECT_EQ(found->second.role, role == "employee" ? std::string("user") : role);
        EXPECT_EQ(found->second.partner_id, user.contains("partner_id")
                                                ? std::optional<std::string>(user.at("partner_id").get<std::string>())
                                                : std::nullopt);
    }
}

// Each cash row and shift is dated, in the desk's zone, on the day its time
// falls on, and names its shift: the cash section, the shift card and the
// reports all pick the day's rows by these columns.
TEST_F(StandinSeedReadersTest, CashRowsAndShiftsAreDatedOnTheDayTheyWereMade) {
    const std::string today = formatDateYmd(standinNow().toLocal());
    std::map<std::string, std::string> shiftDates;
    for (const Json& row : cached("cash_shifts")) {
        const Json shift = payloadOf(row);
        const std::string opened =
            formatDateYmd(Instant::parseIso8601(shift.at("opened_at").get<std::string>())->toLocal());
        EXPECT_EQ(row.at("business_date"), opened) << shift.dump();
        shiftDates[row.at("entity_id").get<std::string>()] = opened;
        if (shift.at("status") == "open") {
            EXPECT_EQ(opened, today);
        }
    }
    ASSERT_FALSE(cached("cash_operations").empty());
    int todays = 0;
    for (const Json& row : cached("cash_operations")) {
        const Json cash = payloadOf(row);
        const std::string made =
            formatDateYmd(Instant::parseIso8601(cash.at("created_at").get<std::string>())->toLocal());
        EXPECT_EQ(row.at("business_date"), made) << cash.dump();
        ASSERT_TRUE(row.at("cash_shift_id").is_string()) << cash.dump();
        EXPECT_EQ(shiftDates[row.at("cash_shift_id").get<std::string>()], made) << "a row of its shift's day";
        if (made == today) ++todays;
    }
    EXPECT_GT(todays, 0);
}

// Every paid rental and repair holds its paid amount in cash rows to the
// kopeck, and the open shift's drawer is its opening plus its cash rows.
TEST_F(StandinSeedReadersTest, EveryPaidAmountIsHeldInCashRowsAndTheDrawerAgrees) {
    std::map<std::string, std::int64_t> incomeBy;
    std::int64_t openShiftCash = 0;
    std::string openShift;
    for (const Json& row : cached("cash_shifts"))
        if (payloadOf(row).at("status") == "open") openShift = row.at("entity_id").get<std::string>();
    ASSERT_FALSE(openShift.empty());
    for (const Json& row : cached("cash_operations")) {
        const Json cash = payloadOf(row);
        const std::int64_t signedAmount = (cash.at("type") == "expense" ? -1 : 1) * kopecks(cash.at("amount"));
        if (cash.contains("entity_id")) incomeBy[cash.at("entity_id").get<std::string>()] += signedAmount;
        if (row.at("cash_shift_id") == openShift && cash.at("payment_method") == "cash") openShiftCash += signedAmount;
    }
    for (const char* type : {"rentals", "repairs"}) {
        for (const Json& row : cached(type)) {
            const Json record = payloadOf(row);
            EXPECT_EQ(incomeBy[row.at("entity_id").get<std::string>()], kopecks(record.at("paid_amount")))
                << record.dump();
        }
    }
    const std::optional<standin::StoredEntity> shift = state->entity("cash_shifts", openShift);
    const std::string point = shift->payload.at("point_id");
    EXPECT_EQ(standin::readCashDrawer(*state, point).currentAmount.kopecks(),
              kopecks(shift->payload.at("opening_cash_amount")) + openShiftCash);
}

// A repair paid in part holds that part as its prepayment, so the desk's
// issue rule collects the rest; every repair's payment status matches its
// paid amount as that rule reads it.
TEST_F(StandinSeedReadersTest, APartlyPaidRepairHoldsItsPrepaymentAndCanBeIssued) {
    int partial = 0;
    for (const Json& row : cached("repairs")) {
        const Json repair = payloadOf(row);
        const double total = toDoubleLenient(repair.at("total_amount"));
        const double paid = toDoubleLenient(repair.at("paid_amount"));
        const std::string status = repair.at("payment_status");
        EXPECT_TRUE((status == "unpaid" && paid == 0) || (status == "partial" && paid > 0 && paid < total) ||
                    (status == "paid" && paid == total))
            << repair.dump();
        if (status != "partial") continue;
        ++partial;
        EXPECT_EQ(sumHeldRepairPrepayment(db(), row.at("entity_id").get<std::string>()).kopecks(),
                  kopecks(repair.at("paid_amount")))
            << repair.dump();
    }
    EXPECT_EQ(partial, 1);
}

// The workshop opens on today: the open repairs were taken in today. Parts
// count their stock in the server's member only.
TEST_F(StandinSeedReadersTest, OpenRepairsAreTodaysAndPartsKeepTheServersStockForm) {
    const std::string today = formatDateYmd(standinNow().toLocal());
    int open = 0;
    for (const Json& row : cached("repairs")) {
        const Json repair = payloadOf(row);
        const std::string status = repair.at("status");
        if (status == "issued" || status == "cancelled") continue;
        ++open;
        EXPECT_EQ(formatDateYmd(Instant::parseIso8601(repair.at("created_at").get<std::string>())->toLocal()), today)
            << repair.dump();
    }
    EXPECT_EQ(open, 4);
    for (const Json& row : cached("parts")) {
        const Json part = payloadOf(row);
        EXPECT_TRUE(part.contains("qty") && part.at("qty").is_number_integer()) << part.dump();
        EXPECT_FALSE(part.contains("quantity")) << part.dump();
        EXPECT_TRUE(part.contains("stock_revision")) << part.dump();
    }
}

// Every seeded rental still out carries on each item the tariff fixed at
// its issue, as the desk's own issue writes it (with the digest of that
// tariff): the desk quotes its extension by that tariff, one period later,
// for more than was paid.
TEST_F(StandinSeedReadersTest, EverySeededRentalStillOutIsQuotedForAnExtension) {
    // The categories and tariffs the stand-in serves, as the desk keeps them
    // after its sign-in.
    db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                 {kInventoryCategoryRegistryKeyV2, seed.at("inventory_categories").dump()});
    int quoted = 0;
    for (const Json& row : cached("rentals")) {
        const Json rental = payloadOf(row);
        if (rental.value("status", Json()) != "active") continue;
        const std::string id = row.at("entity_id").get<std::string>();
        try {
            const RentalExtensionQuote quote = computeRentalExtensionQuote(db(), 1, id);
            EXPECT_EQ(quote.newPlannedEnd - quote.currentPlannedEnd, std::chrono::minutes(60)) << id;
            EXPECT_GT(remainingAmountDue(quote).roubles(), 0) << id;
            ++quoted;
        } catch (const std::exception& error) {
            ADD_FAILURE() << id << ": " << error.what();
        }
    }
    EXPECT_EQ(quoted, 5);
    for (const Json& row : cached("rental_items")) {
        const Json item = payloadOf(row);
        if (!item.contains("pricing_snapshot")) continue;
        const Json& snapshot = item.at("pricing_snapshot");
        EXPECT_EQ(snapshot.at("tariff_sha256"),
                  tariffDefinitionFingerprint(parseTariffDefinition(snapshot.at("tariff"))))
            << item.dump();
    }
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// The seed in a desk's operations database: the desk's own sale takes the
// seeded parts off their stock (it reads the stock the server writes).
class StandinSeedSaleTest : public OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        clock.setNow(standinNow());
        const Json seed = readStandinSeed();
        ASSERT_TRUE(seed.is_object());
        standin::StandinState state = standin::StandinState::create(
            tempPath("state.json"), standin::stateFromSeed(seed, standinNow(), "20261217-0a1b2c3d"));
        std::vector<serving::FeedChange> changes;
        for (const standin::StoredEntity& e : state.changesAfter(0, 100000))
            changes.push_back({e.type, e.id, e.revision, e.payload, e.operation, e.changedAt});
        applyPulledPage(store->entityCache(), serving::feedPageAnswer(state.cursor(), changes), "");
    }
};

TEST_F(StandinSeedSaleTest, TheSeededTubesAreSoldByTheDesksOwnSale) {
    const std::string tube = seedId(SeedKind::part, 2);
    LoginRecord admin;
    admin.role = "admin";
    admin.login = "admin";
    admin.fullName = "Смирнова Ольга Викторовна";
    EmployeeRecord employee;
    employee.id = 1;
    employee.name = "Смирнова Ольга Викторовна";
    employee.local_ref = "5eed0002-0000-4000-8000-000000000001";
    SaleStockLine line;
    line.part.name = "Камера 26\"";
    line.part.local_ref = tube;
    line.quantity = 2;
    ShopSaleRecordInputs in;
    in.actor = &admin;
    in.employee = employee;
    in.operationId = "5e5e5e5e-0000-4000-8000-000000000001";
    in.paymentLabel = "Наличные";
    in.point = RentalPoint{1, "Заречье", seedId(SeedKind::point, 1)};
    in.stockLines = {line};
    in.incomeLines = {SaleIncomeLine{"Магазин: запчасти", Money::fromKopecks(70000), "Продажа магазина"}};
    ASSERT_NO_THROW(runTask(recordShopSaleOperation(store.get(), std::move(in))));
    const Json part = tryParseJson(db().queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                                   "'parts' AND entity_id = ?",
                                                   {tube})
                                       .get<std::string>())
                          .value();
    EXPECT_EQ(part.at("qty"), 8) << part.dump();
}

}  // namespace
}  // namespace nurv::testing
