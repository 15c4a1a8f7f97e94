// What the stand-in does with a client's balance on the repair roads that pay
// from it or onto it: the issue paid from the balance, the cancellation
// refunded onto it and the financial correction with a balance part. Each
// moves the balance as the desk moves it, writes no cash row for that money
// and refuses a debit the balance cannot cover with nothing changed.

#include "standin_cash_drawer.h"
#include "standin_seeded_state.h"

#include <set>

namespace nurv::testing {
namespace {

using standin::OperationActor;

const OperationActor kAdministrator{"u-admin", "admin", "5eed0002-0000-4000-8000-000000000001"};

class StandinRepairBalanceTest : public StandinSeededTest {
protected:
    void SetUp() override {
        StandinSeededTest::SetUp();
        setBalance(1000);
    }
    void setBalance(double balance) {
        state->writeEntity("clients", client, Json{{"full_name", "Иванов Пётр Сергеевич"}, {"balance", balance}},
                           "upsert", standinNow());
    }
    double balance() { return state->entity("clients", client)->payload.value("balance", Json(0)).get<double>(); }
    std::int64_t revision() { return state->entity("repairs", repair)->revision; }
    Json repairRow() { return state->entity("repairs", repair)->payload; }
    double drawer() { return standin::readCashDrawer(*state, point).currentAmount.roubles(); }

    Json run(const std::string& kind, Json payload) {
        payload["point_id"] = point;
        payload["shift_id"] = shift;
        payload["repair_id"] = repair;
        payload["expected_revision"] = revision();
        payload["occurred_at"] = "2026-12-17T10:30:00Z";
        const Json answer = standin::applySubmittedCommands(
            *state, {{"commands", {command("e-" + std::to_string(++sent), kind, payload)}}}, kAdministrator,
            standinNow());
        return answer.at("results").at(0);
    }
    static std::string refusalOf(const Json& result) {
        return result.value("error", Json::object()).value("code", std::string());
    }

    // A repair of 950 ₽ taken in for the client, not yet paid.
    void takeIn() {
        const Json saved =
            run("repair_aggregate_save", {{"client_id", client},
                                          {"status", "accepted"},
                                          {"bike_name", "Stern Energy"},
                                          {"services", Json::array({{{"line_id", "line-1"},
                                                                     {"service_id", seedId(SeedKind::service, 1)},
                                                                     {"name", "Осмотр"},
                                                                     {"qty", 1},
                                                                     {"unit_price", 950}}})}});
        ASSERT_EQ(saved.at("outcome"), "applied") << saved.dump();
    }
    // The repair's live cash rows as "type|method|amount".
    std::multiset<std::string> cashRows() {
        std::multiset<std::string> rows;
        const Json tables = state->liveTables({"cash_operations"});
        for (const Json& row : tables.at("cash_operations"))
            if (row.value("entity_id", "") == repair)
                rows.insert(row.value("type", "") + "|" + row.value("payment_method", "") + "|" +
                            row.at("amount").dump());
        return rows;
    }

    const std::string point = seedId(SeedKind::point, 1);
    const std::string shift = seedId(SeedKind::shift, 1);
    const std::string client = seedId(SeedKind::client, 1);
    const std::string repair = "rep-balance";
    int sent = 0;
};

TEST_F(StandinRepairBalanceTest, AnIssuePaidFromTheBalanceTakesTheWholeSumFromItAndNoCash) {
    ASSERT_NO_FATAL_FAILURE(takeIn());
    const double till = drawer();
    setBalance(900);
    const Json issue = {{"payment_method", "client_balance"}, {"payment_status", "paid"}};
    const std::int64_t before = revision();
    EXPECT_EQ(refusalOf(run("repair_issue", issue)), "insufficient_client_balance");
    EXPECT_EQ(balance(), 900);
    EXPECT_EQ(revision(), before);
    EXPECT_NE(repairRow().at("status"), "issued");

    setBalance(1000);
    const Json issued = run("repair_issue", issue);
    ASSERT_EQ(issued.at("outcome"), "applied") << issued.dump();
    EXPECT_DOUBLE_EQ(balance(), 50);
    EXPECT_EQ(repairRow().at("status"), "issued");
    EXPECT_DOUBLE_EQ(repairRow().at("paid_amount").get<double>(), 950);
    EXPECT_TRUE(cashRows().empty());
    EXPECT_DOUBLE_EQ(drawer(), till);
}

TEST_F(StandinRepairBalanceTest, ACancellationRefundedOntoTheBalanceCreditsItAndWritesNoCashRow) {
    // A paid amount the repair's row holds without its prepayment rows, as a
    // pulled row of an earlier payment holds it.
    state->writeEntity("repairs", repair,
                       Json{{"status", "in_progress"},
                            {"point_id", point},
                            {"client_id", client},
                            {"total_amount", 950},
                            {"paid_amount", 500},
                            {"payment_method", "cash"},
                            {"payment_status", "partial"}},
                       "upsert", standinNow());
    const double till = drawer();
    const Json cancelled = run("repair_cancel", {{"refund_method", "client_balance"}, {"reason", "Клиент передумал"}});
    ASSERT_EQ(cancelled.at("outcome"), "applied") << cancelled.dump();
    EXPECT_DOUBLE_EQ(balance(), 1500);
    EXPECT_TRUE(cashRows().empty());
    EXPECT_DOUBLE_EQ(drawer(), till);
    EXPECT_EQ(repairRow().at("status"), "cancelled");
    EXPECT_DOUBLE_EQ(repairRow().at("paid_amount").get<double>(), 0);
    EXPECT_TRUE(repairRow().at("payment_method").is_null()) << repairRow().dump();
}

TEST_F(StandinRepairBalanceTest, ACorrectionsBalancePartMovesTheBalanceBothWaysAndAShortBalanceIsRefused) {
    ASSERT_NO_FATAL_FAILURE(takeIn());
    const Json issued = run("repair_issue", {{"payment_method", "cash"},
                                             {"payment_status", "paid"},
                                             {"cash_entries", Json::array({{{"id", "cash-issue"},
                                                                            {"type", "income"},
                                                                            {"amount", 950},
                                                                            {"payment_method", "cash"},
                                                                            {"entity_type", "repair_issue_payment"},
                                                                            {"entity_id", repair}}})}});
    ASSERT_EQ(issued.at("outcome"), "applied") << issued.dump();
    const auto split = [](double cash, double fromBalance) {
        Json parts = Json::array();
        if (cash > 0)
            parts.push_back({{"payment_method", "cash"}, {"amount", cash}, {"cash_operation_id", "split-cash"}});
        if (fromBalance > 0) parts.push_back({{"payment_method", "client_balance"}, {"amount", fromBalance}});
        return parts;
    };
    const auto correct = [&](double total, double cash, double fromBalance, const char* adjustment = nullptr) {
        Json body = {{"total_amount", total},
                     {"paid_amount", cash + fromBalance},
                     {"payment_splits", split(cash, fromBalance)},
                     {"reason", "Исправление оплаты"}};
        if (adjustment != nullptr) body["adjustment_payment_method"] = adjustment;
        return run("repair_financial_correction", body);
    };

    // 350 ₽ of the paid amount move onto the balance's account: the balance
    // pays them, the till gives them back.
    ASSERT_EQ(correct(950, 600, 350).at("outcome"), "applied");
    EXPECT_DOUBLE_EQ(balance(), 650);
    EXPECT_EQ(cashRows(), (std::multiset<std::string>{"income|cash|600.0"}));

    // Back to cash in full: the balance gets its 350 ₽ again.
    ASSERT_EQ(correct(950, 950, 0).at("outcome"), "applied");
    EXPECT_DOUBLE_EQ(balance(), 1000);

    // A surcharge of 200 ₽ taken from the balance, the split naming it.
    ASSERT_EQ(correct(1150, 950, 200, "client_balance").at("outcome"), "applied");
    EXPECT_DOUBLE_EQ(balance(), 800);
    EXPECT_EQ(cashRows(), (std::multiset<std::string>{"income|cash|950.0"}));

    // More than the balance holds is refused, and nothing changes.
    const std::int64_t before = revision();
    EXPECT_EQ(refusalOf(correct(1150, 0, 1150)), "repair_financial_correction_client_balance_insufficient");
    EXPECT_DOUBLE_EQ(balance(), 800);
    EXPECT_EQ(revision(), before);
}

}  // namespace
}  // namespace nurv::testing
