// A sale to a debtor delivered to the fake server: the push sends the
// shop_sale operation first and then the client_debt_payment that names it.

#include "shop/sale/shop_sale_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "shop_sale_server_fixture.h"

namespace nurv {
namespace {

// Runs one sale of a 300 ₽ part through the shop flow and then pushes the queued operations to the
// fake server. The fixture seeds the part, the client and an open debt under fixed ids, and the
// test repeats those ids in the host's in-memory records, so both sides must be changed together.
// The scripted dialog confirms the sale, and what arrived is read from sent by position.
const char* const kDeliveryPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kDeliveryClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kDeliveryBell = "5a5a5a5a-0000-4000-8000-000000000002";
const char* const kDeliveryDebt = "de1de1de-0000-4000-8000-000000000001";

class ShopSaleDeliveryTest : public testing::ShopSaleServerTest {
protected:
    void SetUp() override {
        ShopSaleServerTest::SetUp();
        seed("parts", kDeliveryBell,
             {{"id", kDeliveryBell}, {"name", "Звонок"}, {"qty", 3}, {"point_id", kDeliveryPoint}});
        seed("clients", kDeliveryClient, {{"id", kDeliveryClient}, {"name", "Иван"}});
        // The open amount equals the client's debt_balance of 400 in the test, so the debt payment
        // has a row that covers it.
        seed("client_debts", kDeliveryDebt,
             {{"id", kDeliveryDebt},
              {"client_id", kDeliveryClient},
              {"status", "open"},
              {"outstanding_amount", 400.0},
              {"occurred_at", "2026-01-01T08:00:00Z"}});
    }
};

// Both parameters are taken by value: a coroutine keeps them in its own frame, so session and
// client outlast the plain lambda that starts it.
QCoro::Task<void> confirmDeliveredSale(std::shared_ptr<QuickShopSaleState> session, ClientRecord client) {
    session->client = client;
    const std::vector<QuickSaleLine> lines = {{session->host->parts().front(), 1}};
    co_await submitShopSaleDialog(session, lines, Money::fromKopecks(30000), Money::fromKopecks(30000));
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
    bell.selling_price = Money::fromKopecks(30000);
    bell.category = "Аксессуары";
    bell.point_id = 1;
    bell.point_name = "Набережная";
    host.partList = {bell};
    ClientRecord client;
    client.local_client_id = kDeliveryClient;
    client.debt_balance = Money::fromRoubles(400);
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
    // The debt is paid in full, 400 ₽, though the goods cost 300 ₽: the two amounts travel in
    // separate operations.
    EXPECT_EQ(sent[1]["payload"]["amount"], 400.0);
}

}  // namespace
}  // namespace nurv
