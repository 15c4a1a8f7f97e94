// The desk's own writers, the functions the screens call, against the
// stand-in's organisation through a failing server, on both submit
// transports: the administrator at the seed's first point (whose role the
// desk lets do every writer here) takes incomes, expenses
// and encashments of the whole till, closes and opens the shift, receives,
// writes off and moves parts, sells parts and used bikes, in a random
// order, while the server answers 500s and loses answers it handled and the
// desk is killed between the steps (some right after a claim, some after
// the server handled the claimed events). Then, with the server healthy,
// the desk delivers and pulls until its queue is settled: every
// acknowledged operation was applied once, the applied ones in the order
// they were made, a refused one is refused locally too, and the desk's
// drawer, cash rows, stock, shifts and bikes equal the server's. The
// refusals are counted by reason: an encashment of the whole till the desk
// showed is refused when the stored drawer it rests on is older than an
// operation confirmed since (a drawer read is not taken while a later
// send's fate is unknown).
// NURV_SCREEN_WRITERS_RUNS and _STEPS make a longer run, _SEED another.

#include "standin_cash_drawer.h"

#include "server_answers/server_answers.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "cache/store/refusal_notices.h"
#include "cash/shifts/drawer/cash_drawer_fetch.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/intents/cash_shift_open_command.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "cash/shifts/writes/encashment_write.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/net/backend_config.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/stores/partner_payout_intents.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/rental_payment_plan.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/submission/rental_submission.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/operations/issue/repair_issue_intents.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"
#include "shop/sale/shop_sale_intents.h"
#include "shop/sale/shop_sale_operation.h"
#include "stock/operations/stock_operations.h"
#include "stock/transfer/stock_transfers.h"
#include "sync/outbox/queued_before_direct.h"
#include "sync/status/send_queue_state.h"
#include "sync/status/stuck_front_event.h"
#include "sync/transport/stuck_front_ways.h"
#include "ui/status/connection_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "failing_standin.h"
#include "outbox_delivery_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FailingStandin;

const char* const kPoint = "5eed0001-0000-4000-8000-000000000001";
const char* const kOtherPoint = "5eed0001-0000-4000-8000-000000000002";
const char* const kAdminEmployee = "5eed0002-0000-4000-8000-000000000001";
const char* const kSeedPartner = "5eed00a1-0000-4000-8000-000000000001";

std::int64_t kopecks(double amount) { return std::llround(amount * 100.0); }

// What the run did, by writer and in all.
struct RunCounts {
    std::map<std::string, int> staged;
    std::map<std::string, int> declined;
    std::map<std::string, std::map<std::string, int>> declineReasons;
    int pushes = 0;
    int failedPushes = 0;
    int pulls = 0;
    int drawerReads = 0;
    int kills = 0;
    int killsAfterClaim = 0;
    int killsAfterServer = 0;
    int applied = 0;
    int refused = 0;
    std::map<std::string, int> refusedBy;
    int duplicates = 0;
    int outOfOrder = 0;
};

// The writers write() chooses from, by number: 0 and 1 an income, 2 an
// expense, 3 an encashment, 4 to 6 a receipt, a write-off and a transfer,
// 7 and 8 a shop sale, 9 a used bike's, 10 and 11 a rental's close, 12 a
// repair's prepayment, 13 a rental's issue paid in cash, 14 a repair's
// issue collecting what is owed in cash, 15 the shift's close or opening.
constexpr int kWriters = 16;
constexpr int kEncashmentWriter = 3;
constexpr int kShiftWriter = 15;

class ScreenWritersDeliveryTest : public testing::OutboxDeliveryTest,
                                  public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        // The seed's own day, so its open shift is today's.
        clock.setNow(*Instant::parseIso8601("2026-06-01T09:00:00Z"));
        OutboxDeliveryTest::SetUp();
    }
    void TearDown() override {
        closeDelivery();
        standin.reset();
        OutboxDeliveryTest::TearDown();
    }
    void openDesk() override {
        // The administrator's device, over the fixture's own at every start.
        if (device) sessions->writeDeviceSession(*device);
        operations = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-admin"); }, []() -> QCoro::Task<void> { co_return; },
            clock);
        drawers = std::make_unique<CashDrawerFetcher>(*cache, *api, [this] { return sessions->loadDeviceSession(); });
        // The categories and their tariffs as the shell holds them once stored.
        categories = std::make_unique<StoredInventoryCategoryRegistry>(*database);
        categories->loadStoredInventoryCategories();
    }
    void closeDesk() override {
        categories.reset();
        drawers.reset();
        operations.reset();
    }

    // A fresh desk in `folder` over a fresh stand-in: the administrator's device
    // registered, the desk's cache and drawer read from the healthy server.
    void startRun(const std::filesystem::path& folder) {
        reopen(folder);
        server.clearRequests();
        standin = std::make_unique<FailingStandin>(server, clock, folder, clock.now());
        const auto [deviceId, deviceKey] = standin->registerDevice("admin");
        device.emplace();
        device->deviceId = deviceId;
        device->deviceKey = deviceKey;
        device->pointId = kPoint;
        device->ownerUserId = "u-admin";
        sessions->writeDeviceSession(*device);
        standin->install(GetParam());
        ASSERT_TRUE(pull());
        // The categories and tariffs the stand-in serves, as the desk keeps
        // them after its sign-in (a seeded rental's close prices by them).
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                     {kInventoryCategoryRegistryKeyV2, FailingStandin::readSeed().at("inventory_categories").dump()});
        ASSERT_TRUE(categories->loadStoredInventoryCategories());
        EntityCacheListReader reader(*cache);
        const RentalPointsByExternalId points = reader.mapCachedPointsById();
        point = points.at(kPoint);
        otherPoint = points.at(kOtherPoint);
        admin = reader.mapCachedEmployeesById(points).at(kAdminEmployee);
        login = LoginRecord{1, "admin", admin.name, "admin", admin.id, std::nullopt, ""};
        ASSERT_TRUE(readDrawer(true));
    }

    // The point's drawer read from the server as the cash screen reads it.
    bool readDrawer(bool force = false) {
        CashDrawerFetchOptions options;
        options.force = force;
        options.attempts = 1;
        return finishes(drawers->fetchCashDrawerSnapshot(point, options));
    }
    // The till as the desk knows it: the server's drawer projected over the
    // desk's chain of operations not yet applied.
    CashDrawerSnapshot till() { return readServerDrawerForCommand(*cache, point); }
    std::vector<EmployeeShiftRecord> openShifts() {
        return openCashShiftsOf(BackendKind::next, {}, *cache, EntityCacheListReader(*cache).listCachedRentalPoints(),
                                point);
    }
    // The screens' gate of a money action: an open shift of the point that
    // is still usable; a refusal is thrown as the screen shows it.
    void requireOpenShift(const std::string& words) {
        OpenShiftRequirementContext context;
        context.login = &login;
        const EmployeeRecord acting = admin;
        context.resolveActingEmployee = [acting]() -> QCoro::Task<std::optional<EmployeeRecord>> { co_return acting; };
        context.employeeBindingMissingMessage = [] { return std::string("Аккаунт не привязан к сотруднику."); };
        context.workspaceShifts = [this] { return openShifts(); };
        std::string shown;
        context.showOperationError = [&shown](std::string title, std::string text) { shown = title + ": " + text; };
        context.clock = &clock;
        if (!testing::runTask(requireOpenShiftForAction(&context, point, words))) throw StateError(shown);
    }
    // The shift a money operation of the administrator at the point takes.
    std::optional<EmployeeShiftRecord> usableShift() {
        RentalResponsibleContext context;
        context.login = &login;
        const EmployeeRecord acting = admin;
        context.findEmployeeForCurrentUser = [acting] { return std::optional<EmployeeRecord>(acting); };
        context.isPointInUserScope = [](const RentalPoint& at) { return at.external_id == kPoint; };
        context.clock = &clock;
        return usableShiftOfPoint(context, openShifts(), point);
    }
    std::vector<PartStockRecord> parts(const RentalPoint& at) {
        return EntityCacheListReader(*cache).listCachedParts(at);
    }

    CashOperationInput cashInput(double amount, const std::string& category) {
        CashOperationInput input;
        input.login = &login;
        input.category = category;
        input.employee = admin;
        input.amount = Money::fromRoubles(amount);
        input.paymentType = "Наличные";
        input.point = point;
        return input;
    }
    ShopSaleRecordInputs cashSale(double amount, const std::string& title) {
        ShopSaleRecordInputs in;
        in.actor = &login;
        in.employee = admin;
        in.operationId = newShopSaleIntent().operationId;
        in.paymentLabel = "Наличные";
        in.point = point;
        in.shift = usableShift();
        in.incomeLines = {SaleIncomeLine{title, Money::fromRoubles(amount), "Продажа"}};
        return in;
    }
    // The sale as the shop's dialog records it: the operation, then the
    // acknowledgement of its intent once it is shown.
    void recordSale(ShopSaleRecordInputs in) {
        const std::string id = in.operationId;
        testing::runTask(recordShopSaleOperation(operations.get(), std::move(in)));
        acknowledgeShopSaleIntent(*operations, id);
    }
    // The shift's close with the counted cash equal to the till, or its
    // opening with the till as counted, as the cash screen stages them
    // after settling the earlier cash commands.
    void closeOrOpenShift(std::string& kind) {
        pruneSettledCashCommandIntents(*cache, kPoint);
        const CashDrawerSnapshot drawer = till();
        if (drawer.open_shift_id) {
            kind = "cash_shift_close";
            CashShiftCloseInput in;
            in.decision = "matches";
            in.drawer = drawer;
            in.employee = admin;
            in.at = clock.now();
            in.operationId = newBusinessOperationUuid();
            in.countedAmount = Money::fromRoubles(drawer.current_amount.roubles());
            in.point = point;
            in.shiftId = *drawer.open_shift_id;
            buildCashShiftCloseCommand(*operations, in);
        } else {
            kind = "cash_shift_open";
            CashShiftOpenInput in;
            in.decision = "matches";
            in.drawer = drawer;
            in.employee = admin;
            in.at = clock.now();
            in.operationId = newBusinessOperationUuid();
            in.point = point;
            in.shiftId = newBusinessOperationUuid();
            in.actorName = admin.name;
            buildCashShiftOpenCommand(*operations, in);
        }
    }

    // An active rental of the point closed an hour late: each running item
    // 100 ₽ dearer, the difference taken in cash.
    void closeRental(testing::RunRandom& random, bool withOdometer = false) {
        const std::vector<Json> active = db().query(
            "SELECT entity_id, revision FROM next_entity_cache WHERE entity_type = 'rentals' AND operation <> 'delete' "
            "AND json_extract(payload_json, '$.status') = 'active' AND json_extract(payload_json, '$.point_id') = ? "
            "ORDER BY entity_id",
            {kPoint});
        if (active.empty()) throw StateError("нет активных прокатов");
        const Json& rental =
            active[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(active.size()) - 1))];
        RentalCloseInputs in;
        in.login = &login;
        in.employee = admin;
        in.point = point;
        in.shift = usableShift();
        // An administrator closes it without a shift of her own, as the
        // close dialog lets her.
        in.administrator = isAdministratorLogin(&login);
        in.rentalId = rental["entity_id"].get<std::string>();
        in.expectedRevision = rental["revision"].get<std::int64_t>();
        double extra = 0;
        for (const Json& item :
             db().query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'rental_items' AND "
                        "operation <> 'delete' AND json_extract(payload_json, '$.rental_id') = ? AND "
                        "json_extract(payload_json, '$.status') = 'active' ORDER BY entity_id",
                        {in.rentalId})) {
            const Json payload = Json::parse(item["payload_json"].get<std::string>());
            in.items.push_back(RentalItemPriceLine{
                item["entity_id"].get<std::string>(), payload.value("bike_id", std::string()),
                Money::fromRoubles(payload.value("price", 0.0) + 100), std::nullopt, std::nullopt, std::nullopt});
            extra += 100;
        }
        in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(extra), "cash", "Прокат", ""}};
        // The reading at the issue of the first bike, as the close dialog
        // takes it.
        if (withOdometer && !in.items.empty())
            in.odometerReadings = Json::array({{{"item_id", in.items.front().item_id}, {"start_km", "1200.00"}}});
        in.occurredAt = clock.now();
        in.priceAdjustmentReason = "Просрочка";
        testing::runTask(buildRentalCloseOperation(operations.get(), std::move(in)));
    }
    // 100 ₽ in cash towards a repair of the point not yet issued.
    void prepayRepair(testing::RunRandom& random) {
        std::vector<RepairRecord> open;
        for (const RepairRecord& repair : listCachedRepairs(EntityCacheListReader(*cache), point)) {
            if (repair.status != "issued" && repair.status != "cancelled" &&
                repair.price - repair.paid_amount >= Money::fromKopecks(10000)) {
                open.push_back(repair);
            }
        }
        if (open.empty()) throw StateError("нет ремонтов");
        RepairPrepaymentInputs in;
        in.login = &login;
        in.master = admin;
        in.occurredAt = clock.now();
        in.operationId = newBusinessOperationUuid();
        in.method = "cash";
        in.amount = Money::fromKopecks(10000);
        in.point = point;
        in.repair = open[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(open.size()) - 1))];
        in.shift = usableShift();
        recordRepairPrepayment(*operations, in);
    }

    // A new rental of one or two free bikes of the point for an hour, paid
    // in cash, as the rental form stores it: each bike priced by its
    // category's tariff, the payment the plan takes.
    void issueRental(testing::RunRandom& random) {
        std::vector<InventoryItemRecord> free;
        for (const InventoryItemRecord& bike : EntityCacheListReader(*cache).listCachedBikes(point)) {
            if (isInventoryItemAvailable(bike)) free.push_back(bike);
        }
        if (free.empty()) throw StateError("нет свободных велосипедов");
        // One or two of them, from a random place in the list.
        std::rotate(
            free.begin(),
            free.begin() + static_cast<std::ptrdiff_t>(random.between(0, static_cast<std::int64_t>(free.size()) - 1)),
            free.end());
        free.resize(std::min<std::size_t>(free.size(), static_cast<std::size_t>(random.between(1, 2))));
        const std::vector<ClientRecord> clients = listCachedClients(*cache, clock);
        if (clients.empty()) throw StateError("нет клиентов");
        const ClientRecord& client =
            clients[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(clients.size()) - 1))];
        RentalCreateInputs in;
        in.login = &login;
        in.clientId = client.local_client_id.value_or(std::string());
        in.rentalId = newBusinessOperationUuid();
        in.tariffType = "hourly";
        in.paidHours = 1;
        in.start = clock.now();
        in.plannedEnd = clock.now() + std::chrono::hours(1);
        in.employee = admin;
        in.point = point;
        in.shift = usableShift();
        in.shiftlessPermitted = isAdministratorLogin(&login);  // as the rental form sets it
        double total = 0;
        for (const InventoryItemRecord& bike : free) {
            const double price = computeRentalItemPrice(&client, 60, bike, "hourly", false).roubles();
            const std::string bikeId = bike.local_ref.value_or(std::string());
            in.items.push_back(RentalItemPriceLine{deriveRentalItemId(in.rentalId, bikeId), bikeId,
                                                   Money::fromRoubles(price), bike.revision, std::nullopt,
                                                   bike.equipment_ordinal});
            total += price;
        }
        in.cashEntries = rentalPaymentCashEntries(
            planRentalPaymentChange(std::nullopt, "cash", true, Money(), Money::fromRoubles(total)), "Оплата проката");
        testing::runTask(buildRentalCreateOperation(operations.get(), std::move(in)));
    }
    // A repair of the point ready to go back, issued with what is still
    // owed taken in cash; the issue's notice acknowledged as the screen does.
    void issueRepair(testing::RunRandom& random) {
        std::vector<RepairRecord> issuable;
        for (const RepairRecord& repair : listCachedRepairs(EntityCacheListReader(*cache), point)) {
            if (isIssuableRepairStatus(repair.status)) issuable.push_back(repair);
        }
        if (issuable.empty()) throw StateError("нет ремонтов к выдаче");
        RepairIssueInputs in;
        in.login = &login;
        in.master = admin;
        in.repair =
            issuable[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(issuable.size()) - 1))];
        in.expectedRevision = in.repair.revision;
        in.occurredAt = clock.now();
        in.operationId = newBusinessOperationUuid();
        in.paymentLabel = "Наличные";
        in.point = point;
        in.shift = usableShift();
        acknowledgeRepairIssueIntent(*operations, buildRepairIssueCommand(*operations, in).operationId);
    }

    // One operation of a random writer; `kind` is set before it is written.
    void write(testing::RunRandom& random, std::string& kind, int writer = -1) {
        if (writer < 0) writer = static_cast<int>(random.between(0, kWriters - 1));
        const std::vector<PartStockRecord> stock = parts(point);
        const PartStockRecord part =
            stock[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(stock.size()) - 1))];
        const std::int64_t held = part.quantity;
        switch (writer) {
            case 0:
            case 1:
                kind = "cash_income";
                requireOpenShift("принять деньги");
                recordCashIncome(*operations, cashInput(static_cast<double>(random.between(1, 400)) * 10, "Прочее"));
                break;
            case 2:
                kind = "cash_expense";
                requireOpenShift("провести расход");
                recordCashExpense(
                    *operations,
                    cashInput(static_cast<double>(random.between(
                                  1, std::max<std::int64_t>(1, kopecks(till().current_amount.roubles()) / 100))),
                              "Хозяйственные"));
                break;
            case 3: {
                kind = "encashment";
                requireOpenShift("провести инкассацию");
                EncashmentInput in;
                in.login = &login;
                in.amount = Money::fromRoubles(till().current_amount.roubles());  // the whole till
                in.taker = admin;
                in.hander = admin;
                in.point = point;
                if (!in.amount.isPositive()) throw StateError("касса пуста");
                writeEncashment(EncashmentTarget{operations.get(), nullptr, ""}, clock, in);
                break;
            }
            case 4:
                kind = "stock_receipt";
                stageStockReceipt(*operations, "", {StockLineSelection{part, random.between(1, 5)}}, clock.now(),
                                  newBusinessOperationUuid(), point, "Поставка");
                break;
            case 5:
                kind = "stock_writeoff";
                stageStockWriteOff(*operations, "",
                                   {StockLineSelection{part, random.between(1, std::max<std::int64_t>(1, held))}},
                                   clock.now(), newBusinessOperationUuid(), point, "Брак");
                break;
            case 6: {
                kind = "stock_transfer";
                std::optional<PartStockRecord> card;
                for (const PartStockRecord& there : parts(otherPoint)) {
                    if (there.name == part.name) card = there;
                }
                recordStockTransfer(*operations, "", card, clock.now(), newBusinessOperationUuid(),
                                    random.between(1, std::max<std::int64_t>(1, held)), "Перемещение", part, point,
                                    otherPoint);
                break;
            }
            case 7:
            case 8: {
                kind = "shop_sale";
                requireOpenShift("продать товар");
                const std::int64_t quantity =
                    random.between(1, std::max<std::int64_t>(1, std::min<std::int64_t>(held, 3)));
                ShopSaleRecordInputs in = cashSale(static_cast<double>(quantity) * 150, "Магазин: запчасти");
                SaleStockLine line;
                line.part = part;
                line.quantity = quantity;
                in.stockLines = {line};
                recordSale(std::move(in));
                break;
            }
            case 9: {
                kind = "used_bike_sale";
                requireOpenShift("продать велосипед");
                std::vector<InventoryItemRecord> free;
                for (const InventoryItemRecord& bike : EntityCacheListReader(*cache).listCachedBikes(point)) {
                    if (isInventoryItemAvailable(bike)) free.push_back(bike);
                }
                if (free.empty()) throw StateError("нет свободных велосипедов");
                ShopSaleRecordInputs in = cashSale(300, "Магазин: велосипеды");
                in.usedBike =
                    free[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(free.size()) - 1))];
                recordSale(std::move(in));
                break;
            }
            case 10:
            case 11:
                kind = "rental_close";
                requireOpenShift("закрыть прокат");
                closeRental(random);
                break;
            case 12:
                kind = "repair_prepayment";
                requireOpenShift("принять предоплату");
                prepayRepair(random);
                break;
            case 13:
                kind = "rental_create";
                requireOpenShift("создать прокат");
                issueRental(random);
                break;
            case 14:
                kind = "repair_issue";
                requireOpenShift("выдать ремонт");
                issueRepair(random);
                break;
            default:
                closeOrOpenShift(kind);
                break;
        }
    }

    // The outbox's event ids by their place in the local order.
    std::map<std::string, std::int64_t> localOrder() {
        std::map<std::string, std::int64_t> order;
        for (const Json& row : db().query("SELECT event_id, local_sequence FROM next_outbox_events")) {
            order[row["event_id"].get<std::string>()] = row["local_sequence"].get<std::int64_t>();
        }
        return order;
    }

    // Live rows of a type by id, as `read` gives each payload.
    template <typename T>
    std::map<std::string, T> deskRows(const std::string& type, const std::function<T(const Json&)>& read) {
        std::map<std::string, T> rows;
        for (const Json& row : db().query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? "
                                          "AND operation <> 'delete'",
                                          {type})) {
            rows[row["entity_id"].get<std::string>()] = read(Json::parse(row["payload_json"].get<std::string>()));
        }
        return rows;
    }
    template <typename T>
    std::map<std::string, T> serverRows(const std::string& type, const std::function<T(const Json&)>& read) {
        std::map<std::string, T> rows;
        for (const Json& row : standin->state().liveTables({type}).value(type, Json::array())) {
            rows[row.at("id").get<std::string>()] = read(row);
        }
        return rows;
    }

    std::unique_ptr<FailingStandin> standin;
    std::optional<DeviceSession> device;
    std::unique_ptr<BusinessOperationStore> operations;
    std::unique_ptr<CashDrawerFetcher> drawers;
    std::unique_ptr<StoredInventoryCategoryRegistry> categories;
    RentalPoint point;
    RentalPoint otherPoint;
    EmployeeRecord admin;
    LoginRecord login;
};

TEST_P(ScreenWritersDeliveryTest, EveryAcknowledgedOperationIsAppliedOnceInOrderAndTheDeskEndsEqualToTheServer) {
    const int runs = testing::environmentNumber("NURV_SCREEN_WRITERS_RUNS", 3);
    const int steps = testing::environmentNumber("NURV_SCREEN_WRITERS_STEPS", 100);
    const unsigned seed0 = static_cast<unsigned>(testing::environmentNumber("NURV_SCREEN_WRITERS_SEED", 20270102));
    RunCounts counts;
    int serverErrors = 0;
    int lostAnswers = 0;
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = seed0 + static_cast<unsigned>(run) * 7919u + (GetParam() == "legacy_sync" ? 1u : 0u);
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing::RunRandom random(seed);
        const std::filesystem::path folder = tempDir() / ("run-" + std::to_string(run));
        startRun(folder);
        if (HasFatalFailure()) return;
        const testing::RandomFailureCounts before = server.randomFailureCounts();
        testing::RandomFailures failures;
        failures.seed = seed;
        failures.serverErrorPercent = 20;
        failures.dropAfterHandlingPercent = 15;
        standin->install(GetParam(), failures);

        for (int step = 0; step < steps; ++step) {
            const int action = random.percentile();
            if (action < 50) {
                std::string kind;
                try {
                    write(random, kind);
                    ++counts.staged[kind];
                } catch (const std::exception& refused) {
                    // The writer refused it as the screen would show it.
                    if (kind.empty()) kind = "(before its kind)";
                    ++counts.declined[kind];
                    ++counts.declineReasons[kind][refused.what()];
                }
            } else if (action < 76) {
                // A sync run as the shell makes it: the push, the pull and
                // the drawer's refresh.
                ++counts.pushes;
                if (!push(static_cast<int>(random.between(1, 6)))) ++counts.failedPushes;
                ++counts.pulls;
                pull();
                ++counts.drawerReads;
                readDrawer();
            } else if (action < 86) {
                ++counts.pulls;
                pull();
            } else if (action < 94) {
                ++counts.kills;
                reopen(folder);
            } else {
                const int count = static_cast<int>(random.between(1, 4));
                if (random.chance(50)) {
                    killAfterClaim(folder, GetParam(), count, [this](const std::vector<OutboxEventRecord>& claimed) {
                        standin->handle(claimed, GetParam());
                    });
                    ++counts.killsAfterServer;
                } else {
                    killAfterClaim(folder, GetParam(), count);
                    ++counts.killsAfterClaim;
                }
            }
            clock.advance(std::chrono::milliseconds(random.between(0, 12000)));
        }

        // The server heals; the desk delivers and pulls until all is
        // settled, then reads its drawer again.
        serverErrors += server.randomFailureCounts().serverErrors - before.serverErrors;
        lostAnswers += server.randomFailureCounts().droppedAfterHandling - before.droppedAfterHandling;
        standin->install(GetParam());
        ASSERT_TRUE(settleQueue());
        ASSERT_TRUE(readDrawer(true));
        ASSERT_EQ(unsettledEvents(), 0);

        // Applied once, in the local order; acknowledged exactly when applied.
        const std::map<std::string, std::int64_t> order = localOrder();
        std::set<std::string> applied;
        std::int64_t last = 0;
        for (const std::string& eventId : standin->applied()) {
            EXPECT_TRUE(applied.insert(eventId).second) << eventId << " was applied twice";
            ASSERT_EQ(order.count(eventId), 1u) << eventId;
            if (order.at(eventId) < last) ++counts.outOfOrder;
            last = std::max(last, order.at(eventId));
        }
        for (const Json& row : db().query("SELECT event_id, entity_type, status FROM next_outbox_events")) {
            const std::string eventId = row["event_id"].get<std::string>();
            EXPECT_EQ(row["status"] == "Applied", applied.count(eventId) > 0)
                << row["entity_type"].get<std::string>() << " " << eventId << " is " << row["status"];
        }
        // A refusal goes back to the server's state (the desk ends equal to
        // it below); what the server refused is counted by its reason.
        for (const FailingStandin::Refusal& refusal : standin->refused()) {
            EXPECT_EQ(db().queryValue("SELECT status FROM next_outbox_events WHERE event_id = ?", {refusal.eventId}),
                      "Rejected")
                << refusal.eventId;
            ++counts.refusedBy[refusal.code];
        }
        counts.applied += static_cast<int>(applied.size());
        counts.refused += static_cast<int>(standin->refused().size());
        counts.duplicates += standin->duplicates();

        // The desk's drawer, cash rows, stock, shifts and bikes equal the server's.
        const standin::CashDrawerReading drawer = standin::readCashDrawer(standin->state(), kPoint);
        const CashDrawerSnapshot deskDrawer = till();
        EXPECT_EQ(kopecks(deskDrawer.current_amount.roubles()), kopecks(drawer.currentAmount.roubles()));
        const std::optional<standin::StoredEntity> serverShift = standin::openShiftOf(standin->state(), kPoint);
        EXPECT_EQ(deskDrawer.open_shift_id.value_or(""), serverShift ? serverShift->id : std::string());
        const std::function<std::int64_t(const Json&)> movement = [](const Json& row) {
            return kopecks(standin::drawerCashMovement(row).value_or(Money()).roubles());
        };
        EXPECT_EQ(deskRows("cash_operations", movement), serverRows("cash_operations", movement));
        const std::function<std::int64_t(const Json&)> quantity = [](const Json& row) {
            return std::llround(cachedStockQuantity(row));
        };
        EXPECT_EQ(deskRows("parts", quantity), serverRows("parts", quantity));
        const std::function<std::string(const Json&)> status = [](const Json& row) {
            return row.value("status", std::string());
        };
        EXPECT_EQ(deskRows("cash_shifts", status), serverRows("cash_shifts", status));
        EXPECT_EQ(deskRows("bikes", status), serverRows("bikes", status));
        EXPECT_EQ(deskRows("rentals", status), serverRows("rentals", status));
        EXPECT_EQ(deskRows("repairs", status), serverRows("repairs", status));
        if (HasFailure()) break;
    }
    EXPECT_EQ(counts.outOfOrder, 0) << "the server applied operations out of their local order";

    std::string byKind;
    for (const auto& [kind, staged] : counts.staged) byKind += " " + kind + " " + std::to_string(staged);
    std::string refusedBy;
    for (const auto& [code, times] : counts.refusedBy) refusedBy += " " + code + " " + std::to_string(times);
    std::string declined;
    for (const auto& [kind, times] : counts.declined) {
        declined += " " + kind + " " + std::to_string(times) + " (";
        for (const auto& [reason, seen] : counts.declineReasons[kind]) {
            declined += std::to_string(seen) + " «" + reason + "» ";
        }
        declined += ")";
    }
    std::printf(
        "[screen writers %s] runs %d, steps %d; staged by kind:%s; declined by the writers:%s; pushes %d (failed "
        "%d), pulls %d, drawer reads %d, kills %d (after a claim %d, after the server handled it %d); 500s %d, lost "
        "answers %d; applied %d, duplicates %d, refused by the server %d (%s), applied out of order %d\n",
        GetParam().c_str(), runs, steps, byKind.c_str(), declined.c_str(), counts.pushes, counts.failedPushes,
        counts.pulls, counts.drawerReads, counts.kills + counts.killsAfterClaim + counts.killsAfterServer,
        counts.killsAfterClaim, counts.killsAfterServer, serverErrors, lostAnswers, counts.applied, counts.duplicates,
        counts.refused, refusedBy.c_str(), counts.outOfOrder);
    // Every writer had its operations go through.
    for (const char* kind : {"cash_income", "cash_expense", "encashment", "stock_receipt", "stock_writeoff",
                             "stock_transfer", "shop_sale", "used_bike_sale", "rental_close", "repair_prepayment",
                             "rental_create", "repair_issue", "cash_shift_close", "cash_shift_open"}) {
        EXPECT_GT(counts.staged[kind], 0) << kind << " was never staged";
    }
}

// The issue's pair for every writer: its operation delivered with a 500,
// then an encashment of the whole till as the desk shows it; once the
// server is healthy both are applied in their order and the till is right
// on both sides.
TEST_P(ScreenWritersDeliveryTest, AnEncashmentOfTheWholeTillAfterAFailedDeliveryOfAnyWriterIsAccepted) {
    for (int writer = 0; writer < kWriters; ++writer) {
        if (writer == kEncashmentWriter) continue;  // the pair's second
        SCOPED_TRACE("writer " + std::to_string(writer));
        testing::RunRandom random(static_cast<unsigned>(writer));
        startRun(tempDir() / ("writer-" + std::to_string(writer)));
        if (HasFatalFailure()) return;
        std::string kind;
        write(random, kind, writer);
        // The shift's close is followed by a new opening, the till to take.
        if (writer == kShiftWriter) write(random, kind, writer);
        testing::RandomFailures failing;
        failing.serverErrorPercent = 100;
        standin->install(GetParam(), failing);
        EXPECT_FALSE(push()) << kind;
        write(random, kind, kEncashmentWriter);
        standin->install(GetParam());
        // The next delivery comes before the first one's retry time.
        push();
        ASSERT_TRUE(settleQueue());
        ASSERT_TRUE(readDrawer(true));
        for (const FailingStandin::Refusal& refusal : standin->refused()) {
            ADD_FAILURE() << kind << ": the server refused " << refusal.eventId << ": " << refusal.code;
        }
        EXPECT_EQ(kopecks(till().current_amount.roubles()), 0) << kind;
        EXPECT_EQ(kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles()), 0) << kind;
    }
}

// A till read while an operation's answer is lost: the server holds the
// operation already and its drawer says so, while the desk still counts it
// as on its way. The till counts it once, before and after it is settled,
// and an encashment of all of it is accepted.
TEST_P(ScreenWritersDeliveryTest, ATillReadWhileAnAnswerIsLostCountsTheOperationOnce) {
    // An income, an expense, a shop sale, a rental's close, a repair's
    // prepayment, a rental's issue, a repair's issue.
    for (const int writer : {0, 2, 7, 11, 12, 13, 14}) {
        SCOPED_TRACE("writer " + std::to_string(writer));
        testing::RunRandom random(static_cast<unsigned>(writer));
        startRun(tempDir() / ("lost-" + std::to_string(writer)));
        if (HasFatalFailure()) return;
        std::string kind;
        write(random, kind, writer);
        testing::RandomFailures losing;
        losing.dropAfterHandlingPercent = 100;
        standin->install(GetParam(), losing);
        EXPECT_FALSE(push()) << kind;
        standin->install(GetParam());
        const std::int64_t held = kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles());
        ASSERT_TRUE(readDrawer(true));
        EXPECT_EQ(kopecks(till().current_amount.roubles()), held) << kind << ": its answer lost";
        ASSERT_TRUE(settleQueue());
        ASSERT_TRUE(readDrawer(true));
        EXPECT_EQ(kopecks(till().current_amount.roubles()), held) << kind << ": settled";
        write(random, kind, kEncashmentWriter);
        ASSERT_TRUE(settleQueue());
        EXPECT_TRUE(standin->refused().empty()) << standin->refused().front().code;
        EXPECT_EQ(kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles()), 0);
    }
}

// A drawer read kept while a later event's answer is lost, after an
// earlier event was confirmed over the stored base: a reading kept from
// while the earlier one's answer was lost too, or the drawer the shift's
// reopening counted. The till counts the confirmed one (the base does not
// hold it) and the lost one once, and an encashment of all of it is
// accepted.
TEST_P(ScreenWritersDeliveryTest, ATillOverAKeptBaseCountsWhatWasConfirmedSinceItWasRead) {
    struct Case {
        bool reopened;  // the shift closed and opened again first
        int confirmed;  // the writer of the operation confirmed over the base
        int lost;       // the writer of the operation whose answer is lost
    };
    for (const Case& c : std::vector<Case>{{false, 0, 2},
                                           {false, 2, 0},
                                           {false, 7, 12},
                                           {false, 13, 11},
                                           {false, 14, 0},
                                           {true, 11, 0},
                                           {true, 0, 2}}) {
        SCOPED_TRACE("writers " + std::to_string(c.confirmed) + ", " + std::to_string(c.lost) +
                     (c.reopened ? " after a reopening" : ""));
        testing::RunRandom random(static_cast<unsigned>(c.confirmed * 31 + c.lost));
        startRun(tempDir() / ("kept-" + std::to_string(c.reopened) + "-" + std::to_string(c.confirmed) + "-" +
                              std::to_string(c.lost)));
        if (HasFatalFailure()) return;
        std::string kind;
        testing::RandomFailures losing;
        losing.dropAfterHandlingPercent = 100;
        if (c.reopened) {
            write(random, kind, kShiftWriter);
            write(random, kind, kShiftWriter);
        }
        write(random, kind, c.confirmed);
        if (!c.reopened) {
            // Read while its fate is unknown: the stored reading stays.
            standin->install(GetParam(), losing);
            EXPECT_FALSE(push()) << kind;
            standin->install(GetParam());
            ASSERT_TRUE(readDrawer(true));
        }
        clock.advance(std::chrono::minutes(6));
        push();
        write(random, kind, c.lost);
        standin->install(GetParam(), losing);
        EXPECT_FALSE(push()) << kind;
        standin->install(GetParam());
        ASSERT_TRUE(readDrawer(true));
        const std::int64_t held = kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles());
        EXPECT_EQ(kopecks(till().current_amount.roubles()), held) << kind << ": the later answer lost";
        write(random, kind, kEncashmentWriter);
        ASSERT_TRUE(settleQueue());
        EXPECT_TRUE(standin->refused().empty()) << standin->refused().front().code;
        EXPECT_EQ(kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles()), 0);
    }
}

// A partner's cash payout sent straight to the server after the desk
// queued the shift's close and the next opening (not yet delivered, as
// after a 500 waiting for its retry): the payout is refused in place and
// nothing reaches the server; once the queue is delivered it lands in the
// new open shift, and the shift's rows and the drawer are equal on both
// sides.
TEST_P(ScreenWritersDeliveryTest, APartnerPayoutWaitsForTheQueuedShiftCloseAndLandsInTheOpenShift) {
    ASSERT_NO_FATAL_FAILURE(startRun(tempDir() / "payout"));
    const std::optional<standin::StoredEntity> closed = standin::openShiftOf(standin->state(), kPoint);
    ASSERT_TRUE(closed.has_value());
    std::string kind;
    closeOrOpenShift(kind);
    ASSERT_EQ(kind, "cash_shift_close");
    closeOrOpenShift(kind);
    ASSERT_EQ(kind, "cash_shift_open");

    ApiRequestOptions signIn;
    signIn.body = Json{{"login", "admin"}, {"password", "velo-admin"}};
    testing::StartedTask<Json> signedIn(api->requestApiJson("POST", "/api/auth/login", std::move(signIn)));
    runUntil([&] { return signedIn.done(); });
    const std::string token = signedIn.result().value("access_token", std::string());
    ASSERT_FALSE(token.empty());
    ApiClient* server = api.get();
    PartnerRentalsApiClient partners(
        [server, token](std::string method, std::string path, std::optional<Json> body) {
            ApiRequestOptions options;
            options.body = std::move(body);
            options.accessToken = token;
            options.attempts = 1;
            return server->requestApiJson(std::move(method), std::move(path), std::move(options));
        },
        database.get(), [] { return std::string("u-admin"); }, "http://standin", [] { return std::string(); },
        [] { return std::string("Администратор"); });
    const Json body{{"operation_id", newBusinessOperationUuid()},
                    {"point_id", kPoint},
                    {"amount", "300.00"},
                    {"payment_method", "cash"},
                    {"occurred_at", clock.now().toUtc().toIso8601()},
                    {"comment", "Выплата партнёру"},
                    {"shift_id", nullptr}};
    const auto pay = [&]() -> std::exception_ptr {
        testing::StartedTask<Json> paid(submitPartnerPayout(&partners, kSeedPartner, body));
        runUntil([&] { return paid.done(); });
        try {
            static_cast<void>(paid.result());
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };

    const std::exception_ptr refused = pay();
    ASSERT_TRUE(refused) << "the payout went out before the queued close";
    try {
        std::rethrow_exception(refused);
    } catch (const QueuedOperationsUndelivered& error) {
        EXPECT_STREQ(error.what(), kQueuedCashBeforeDirectText);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another refusal: " << error.what();
    }
    EXPECT_TRUE(standin->state().section("partner_payouts").empty()) << "the server saw the payout";

    ASSERT_TRUE(settleQueue());
    const std::optional<standin::StoredEntity> opened = standin::openShiftOf(standin->state(), kPoint);
    ASSERT_TRUE(opened.has_value());
    ASSERT_NE(opened->id, closed->id);
    const std::int64_t openedWith = kopecks(standin::readCashDrawer(standin->state(), kPoint).currentAmount.roubles());
    ASSERT_EQ(pay(), nullptr);
    ASSERT_TRUE(pull());
    ASSERT_TRUE(readDrawer(true));

    // The payout's cash row is the new shift's, on both sides.
    std::vector<std::string> payoutShifts;
    for (const Json& row : standin->state().liveTables({"cash_operations"}).value("cash_operations", Json::array())) {
        if (row.value("entity_type", std::string()) == "partner_payout")
            payoutShifts.push_back(row.value("shift_id", std::string()));
    }
    EXPECT_EQ(payoutShifts, std::vector<std::string>{opened->id});
    const standin::CashDrawerReading drawer = standin::readCashDrawer(standin->state(), kPoint);
    EXPECT_EQ(kopecks(drawer.currentAmount.roubles()), openedWith - 30000);
    EXPECT_EQ(kopecks(till().current_amount.roubles()), kopecks(drawer.currentAmount.roubles()));
    const std::function<std::string(const Json&)> shiftOf = [](const Json& row) {
        return row.value("shift_id", std::string()) + " " +
               std::to_string(kopecks(standin::drawerCashMovement(row).value_or(Money()).roubles()));
    };
    EXPECT_EQ(deskRows("cash_operations", shiftOf), serverRows("cash_operations", shiftOf));
}

// An encashment of the whole till the cashier was told is done, the desk
// killed with it queued and another desk's cash expense applied meanwhile:
// after the restart the server refuses it. The chip never says everything
// was sent over it, and the notice names it with the reason and what to do,
// until someone has seen it.
TEST_P(ScreenWritersDeliveryTest, AnEncashmentRefusedAfterARestartIsToldUntilSomeoneHasSeenIt) {
    const std::filesystem::path folder = tempDir() / "refused-encashment";
    startRun(folder);
    if (HasFatalFailure()) return;
    testing::RunRandom random(1);
    std::string kind;
    write(random, kind, kEncashmentWriter);
    reopen(folder);
    standin->state().writeEntity("cash_operations", "5eed0001-0000-4000-8000-00000000e100",
                                 Json{{"point_id", kPoint},
                                      {"type", "expense"},
                                      {"category", "Хозяйственные"},
                                      {"amount", 100},
                                      {"payment_method", "cash"}},
                                 "upsert", clock.now());
    ASSERT_TRUE(settleQueue());
    ASSERT_EQ(standin->refused().size(), 1u);

    const auto chip = [this] {
        const SendQueueState queue = readSendQueueState(db());
        return describeConnectionStatus(
            Nurv3ShellConnection::online,
            ShellQueueCounts{queue.waiting, queue.refused, queue.inFlight, queue.unseenRefusals});
    };
    EXPECT_EQ(chip(), "Сервер отклонил · 1 действие");
    const std::vector<OutboxEventRecord> unseen = listUnseenRefusals(*database);
    ASSERT_EQ(unseen.size(), 1u);
    const std::string notice = describeUnseenRefusals(unseen, 1);
    EXPECT_EQ(notice.rfind("Сервер отклонил 1 операцию. Эти изменения НЕ сохранены на сервере.\n\n• инкассация ", 0),
              0u)
        << notice;
    // With the server's reason after its amount.
    EXPECT_NE(notice.find("\u00a0₽: "), std::string::npos) << notice;
    EXPECT_NE(notice.find("проведите нужные операции заново"), std::string::npos) << notice;

    markRefusalsSeen(*database, {unseen.front().event_id}, clock.now());
    EXPECT_TRUE(listUnseenRefusals(*database).empty());
    EXPECT_EQ(chip(), "Всё отправлено");
}

// A stuck front event of the queue, as the operations journal names it, and
// its way out as the journal's press runs it (a retry is the manual sync's
// forced push), driven to an empty queue.
class StuckFrontTest : public ScreenWritersDeliveryTest {
protected:
    std::optional<StuckFrontEvent> stuck() { return readStuckFrontEvent(db()); }
    // The manual sync's push: forced, past every retry time.
    bool forcedPush() {
        OutboxPushParameters parameters;
        parameters.refreshDrawer = false;
        parameters.force = true;
        parameters.budget = oneAttempt();
        return finishes(pusher->pushOutboxEvents(parameters));
    }
    // Nothing waiting, out or stopped, and no front that holds.
    ::testing::AssertionResult queueEmpty() {
        const SendQueueState queue = readSendQueueState(db());
        if (queue.waiting != 0 || queue.inFlight != 0 || queue.refused != 0)
            return ::testing::AssertionFailure()
                   << "waiting " << queue.waiting << ", in flight " << queue.inFlight << ", stopped " << queue.refused;
        if (stuck()) return ::testing::AssertionFailure() << "a stuck front";
        return ::testing::AssertionSuccess();
    }
    // The notice names the operation in words and offers the kind's press.
    void expectNamed(const StuckFrontEvent& front, const std::string& label, const std::string& action,
                     std::int64_t behind) {
        const StuckFrontNotice notice = describeStuckFrontEvent(front);
        EXPECT_EQ(notice.title.rfind("Отправку задерживает: " + label, 0), 0u) << notice.title;
        EXPECT_EQ(notice.action, action);
        EXPECT_EQ(front.heldBehind, behind);
        EXPECT_FALSE(notice.reason.empty());
        for (const std::string& text : {notice.title, notice.reason, notice.advice})
            EXPECT_EQ(text.find("_"), std::string::npos) << "a code in «" << text << "»";
    }
    std::string appliedIncome() {
        for (const Json& row : db().query("SELECT event_id FROM next_outbox_events WHERE entity_type = "
                                          "'cash_operations' AND status = 'Applied'"))
            return row["event_id"].get<std::string>();
        return "";
    }
};

TEST_P(StuckFrontTest, ASendTheServerKeepsFailingIsNamedAndTheRetryEmptiesTheQueue) {
    startRun(tempDir() / "failing");
    if (HasFatalFailure()) return;
    testing::RunRandom random(3);
    std::string kind;
    write(random, kind, 0);
    write(random, kind, 2);
    standin->install(GetParam(), testing::RandomFailures{1, 100, 0});
    for (int round = 0; round < 3; ++round) {
        clock.advance(std::chrono::minutes(6));
        push();
    }
    const std::optional<StuckFrontEvent> front = stuck();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->kind, StuckFrontKind::failingSend);
    expectNamed(*front, "доход ", "Повторить отправку", 1);
    EXPECT_TRUE(standin->applied().empty());

    standin->install(GetParam());
    // Pressed before the retry time the queue chose.
    ASSERT_TRUE(forcedPush());
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(standin->applied().size(), 2u);
}

TEST_P(StuckFrontTest, AnOdometerCloseTheServerDoesNotTakeIsSetAsideAsARefusalAndTheRestGoes) {
    startRun(tempDir() / "odometer");
    if (HasFatalFailure()) return;
    server.route("GET", "/api/sync/business-features", testing::FakeResponse::json(200, {{"odometer_version", 2}}));
    testing::RunRandom random(4);
    closeRental(random, true);
    std::string kind;
    write(random, kind, 0);
    for (int round = 0; round < 3; ++round) {
        clock.advance(std::chrono::minutes(6));
        push();
    }
    const std::optional<StuckFrontEvent> front = stuck();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->kind, StuckFrontKind::odometerRefused);
    expectNamed(*front, "закрытие проката", "Снять с отправки", 1);
    EXPECT_TRUE(standin->applied().empty()) << "the income went before the close";

    ASSERT_TRUE(finishes(setAsideStuckFrontEvent(*service, *front)));
    ASSERT_TRUE(forcedPush());
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(standin->applied().size(), 1u);
    // The close is told as a refusal with what was done.
    const std::vector<OutboxEventRecord> unseen = listUnseenRefusals(*database);
    ASSERT_EQ(unseen.size(), 1u);
    EXPECT_EQ(unseen.front().event_id, front->event.event_id);
    EXPECT_NE(describeUnseenRefusals(unseen, 1).find(kSetAsideOdometerText), std::string::npos)
        << describeUnseenRefusals(unseen, 1);
    // Pressed again on the journal it read before: nothing changes.
    EXPECT_FALSE(finishes(setAsideStuckFrontEvent(*service, *front)));
}

// A receipt of another identity leaves the event ReceiptIdentityMismatch
// (the stand-in keeps no receipts of its own to answer so): set aside, it is
// refused and the rest goes.
TEST_P(StuckFrontTest, AnIdentityMismatchIsSetAsideAsARefusalAndTheRestGoes) {
    startRun(tempDir() / "mismatch");
    if (HasFatalFailure()) return;
    testing::RunRandom random(5);
    std::string kind;
    write(random, kind, 2);
    write(random, kind, 0);
    standin->install(GetParam(), testing::RandomFailures{1, 100, 0});
    push();
    standin->install(GetParam());
    const std::string first =
        db().queryValue("SELECT event_id FROM next_outbox_events ORDER BY local_sequence LIMIT 1").get<std::string>();
    db().execute(
        "UPDATE next_outbox_events SET status = 'ReceiptIdentityMismatch', next_attempt_at = NULL WHERE "
        "event_id = ?",
        {first});
    clock.advance(std::chrono::minutes(6));
    push();
    const std::optional<StuckFrontEvent> front = stuck();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->kind, StuckFrontKind::identityMismatch);
    expectNamed(*front, "расход ", "Снять с отправки", 1);
    EXPECT_TRUE(standin->applied().empty());

    ASSERT_TRUE(finishes(setAsideStuckFrontEvent(*service, *front)));
    ASSERT_TRUE(forcedPush());
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(standin->applied().size(), 1u);
    ASSERT_EQ(listUnseenRefusals(*database).size(), 1u);
}

// An encashment the server refuses while its snapshot fails: the refusal
// waits for the reconciliation, which waits for its retry; the press
// reconciles at once, the refusal is told and the rest goes.
TEST_P(StuckFrontTest, ARefusalWaitingForTheReconciliationIsReconciledAtThePressAndTheRestGoes) {
    startRun(tempDir() / "reconcile");
    if (HasFatalFailure()) return;
    testing::RunRandom random(6);
    std::string kind;
    write(random, kind, kEncashmentWriter);
    standin->state().writeEntity("cash_operations", "5eed0001-0000-4000-8000-00000000e101",
                                 Json{{"point_id", kPoint},
                                      {"type", "expense"},
                                      {"category", "Хозяйственные"},
                                      {"amount", 100},
                                      {"payment_method", "cash"}},
                                 "upsert", clock.now());
    // The stand-in's snapshot, down until the press.
    bool snapshotDown = true;
    server.route("GET", "/api/sync/snapshot", [this, &snapshotDown](const testing::RecordedRequest&) {
        if (snapshotDown) return testing::FakeResponse::json(500, {{"detail", "snapshot down"}});
        return testing::FakeResponse::json(
            200, serving::snapshotAnswer(standin->state().cursor(), standin->state().liveTables()));
    });
    push();
    ASSERT_EQ(standin->refused().size(), 1u);
    // An income after it waits behind the refusal.
    write(random, kind, 0);
    clock.advance(std::chrono::seconds(30));
    push();
    const std::optional<StuckFrontEvent> front = stuck();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->kind, StuckFrontKind::awaitingReconciliation);
    expectNamed(*front, "инкассация", "Сверить с сервером", 1);

    snapshotDown = false;
    ASSERT_TRUE(finishes(reconcileHeldEvents(*service)));
    ASSERT_TRUE(forcedPush());
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(standin->applied().size(), 1u);
    ASSERT_EQ(listUnseenRefusals(*database).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transports, StuckFrontTest, ::testing::Values("operations_v1", "legacy_sync"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "operations_v1" ? std::string("OperationsV1")
                                                                  : std::string("LegacyPush");
                         });

INSTANTIATE_TEST_SUITE_P(Transports, ScreenWritersDeliveryTest, ::testing::Values("operations_v1", "legacy_sync"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "operations_v1" ? std::string("OperationsV1")
                                                                  : std::string("LegacyPush");
                         });

}  // namespace
}  // namespace nurv
