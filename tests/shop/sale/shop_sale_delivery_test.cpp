// A sale to a debtor delivered to the fake server: the push sends the
// shop_sale operation first and then the client_debt_payment that names it.

#include "rentals/operations/store/business_operation_store.h"
#include "shop/sale/shop_sale_flow.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "sync_service_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

const char* const kDeliveryPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kDeliveryClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kDeliveryBell = "5a5a5a5a-0000-4000-8000-000000000002";
const char* const kDeliveryDebt = "de1de1de-0000-4000-8000-000000000001";

class ShopSaleDeliveryTest : public testing::SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        actor = "actor-1";
        store = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            BusinessOperationStore::PreOperationRefresh{}, clock);
        store->openPreparedDatabase();
        seed("parts", kDeliveryBell,
             {{"id", kDeliveryBell}, {"name", "Звонок"}, {"qty", 3}, {"point_id", kDeliveryPoint}});
        seed("clients", kDeliveryClient, {{"id", kDeliveryClient}, {"name", "Иван"}});
        seed("client_debts", kDeliveryDebt,
             {{"id", kDeliveryDebt},
              {"client_id", kDeliveryClient},
              {"status", "open"},
              {"outstanding_amount", 400.0},
              {"occurred_at", "2026-01-01T08:00:00Z"}});
        capabilities = std::make_unique<OperationCapabilityCache>(*api, clock);
        pusher = std::make_unique<OutboxPusher>(*service, *capabilities);
        server.route("GET", "/api/operations/v1/capabilities",
                     FakeResponse::json(200, {{"preferred_transport", "operations_v1"}}));
        server.route("POST", "/api/operations/v1/commands/submit", [this](const RecordedRequest& request) {
            Json results = Json::array();
            const Json body = request.json();
            for (const Json& command : body["commands"]) {
                sent.push_back(command);
                results.push_back({{"outcome", "applied"},
                                   {"event_id", command["event_id"]},
                                   {"operation_id", command["operation_id"]},
                                   {"kind", command["kind"]},
                                   {"payload_hash", command["payload_hash"]},
                                   {"result", {{"ok", true}}},
                                   {"commit_state", "committed"}});
            }
            return FakeResponse::json(200, {{"results", results}});
        });
        admin.role = "super_admin";
        admin.login = "anna";
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
    }
    void TearDown() override {
        pusher.reset();
        capabilities.reset();
        store.reset();
        SyncServiceTest::TearDown();
    }
    void seed(const std::string& type, const std::string& id, const Json& payload) {
        EntityCacheWriteOptions options;
        options.revision = 1;
        store->entityCache().writeEntityCacheRecord(db(), "2026-01-01T00:00:00.000Z", id, type, "upsert", payload,
                                                    options);
    }

    std::unique_ptr<BusinessOperationStore> store;
    std::unique_ptr<OperationCapabilityCache> capabilities;
    std::unique_ptr<OutboxPusher> pusher;
    std::vector<Json> sent;
    LoginRecord admin;
    EmployeeRecord employee;
};

QCoro::Task<void> confirmDeliveredSale(std::shared_ptr<QuickShopSaleState> session, ClientRecord client) {
    session->client = client;
    const std::vector<QuickSaleLine> lines = {{session->host->parts().front(), 1}};
    co_await submitShopSaleDialog(session, lines, 300, 300);
}

TEST_F(ShopSaleDeliveryTest, ASaleToADebtorReachesTheServerBeforeTheDebtPaymentThatNamesIt) {
    testing::FakeShopSaleHost host(*store, *database, clock);
    host.loginRecord = &admin;
    host.point = RentalPoint{1, "Набережная", std::string(kDeliveryPoint)};
    host.employee = employee;
    PartStockRecord bell;
    bell.id = 12;
    bell.local_ref = kDeliveryBell;
    bell.name = "Звонок";
    bell.quantity = 3;
    bell.selling_price = 300;
    bell.category = "Аксессуары";
    bell.point_id = 1;
    bell.point_name = "Набережная";
    host.partList = {bell};
    ClientRecord client;
    client.local_client_id = kDeliveryClient;
    client.debt_balance = 400;
    host.saleDialogScript = [client](std::shared_ptr<QuickShopSaleState> session) {
        return confirmDeliveredSale(session, client);
    };
    EXPECT_TRUE(settle(sellShopCart(&host, {{12, 1}})));
    const PushResult pushed = settle(pusher->pushOutboxEvents());
    EXPECT_EQ(pushed.failed, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["kind"], "shop_sale");
    EXPECT_EQ(sent[1]["kind"], "client_debt_payment");
    EXPECT_EQ(sent[1]["payload"]["depends_on_operation_id"], sent[0]["operation_id"]);
    EXPECT_EQ(sent[1]["payload"]["amount"], 400.0);
}

}  // namespace
}  // namespace nurv
