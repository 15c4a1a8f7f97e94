// The payment actions of a repair over the real database: the list's change
// of method and paid state chooses between the method correction, the
// editor's save and the refusal; the correction itself and the legacy patch.

#include "repairs/screens/actions/repair_payment_actions.h"
#include "fake_repair_shell.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv::testing {
namespace {

constexpr const char* kLinkedPayment = "4a000000-0000-4000-8000-0000000000a1";

RepairRecord openUnpaidRepair() {
    RepairRecord repair;
    repair.local_repair_id = kRepairId;
    repair.revision = 2;
    repair.price = Money::fromKopecks(150000);
    repair.status = "in_progress";
    repair.payment_type = "Наличные";
    repair.payment_status = "unpaid";
    repair.bike_name = "Stels";
    return repair;
}

RepairRecord issuedPaidRepair() {
    RepairRecord repair = openUnpaidRepair();
    repair.status = "issued";
    repair.payment_status = "paid";
    repair.paid_amount = Money::fromKopecks(150000);
    repair.closed_at = "2026-01-01T18:00:00Z";
    return repair;
}

CachedEntityRecord cachedRow(Json payload, std::int64_t revision = 4) {
    CachedEntityRecord row;
    row.entity_id = kRepairId;
    row.entity_type = "repairs";
    row.payload = std::move(payload);
    row.revision = revision;
    return row;
}

TEST(RepairPaymentFacts, PaidStatesAndAmounts) {
    struct Case {
        const char* status;
        double paid;
        bool facts;
    };
    for (const Case& c :
         {Case{"unpaid", 0, false}, Case{"paid", 0, true}, Case{"partial", 0, true}, Case{"partially_paid", 0, true},
          Case{"Оплачено", 0, true}, Case{"unpaid", 0.004, false}, Case{"unpaid", 0.005, true}}) {
        RepairRecord repair;
        repair.payment_status = c.status;
        repair.paid_amount = Money::fromRoubles(c.paid);
        EXPECT_EQ(repairHasPaymentFacts(repair, nullptr), c.facts) << c.status << " " << c.paid;
        // The cached payload is read instead of the record when there is one.
        const Json payload = {{"payment_status", c.status}, {"paid_amount", c.paid}};
        EXPECT_EQ(repairHasPaymentFacts(RepairRecord{}, &payload), c.facts) << c.status << " " << c.paid;
    }
    const Json unpaid = {{"payment_status", "unpaid"}, {"paid_amount", 0}};
    EXPECT_FALSE(repairHasPaymentFacts(issuedPaidRepair(), &unpaid));
}

TEST(RepairPaymentStateDecisionTest, RoutesByPaidStateMethodAndRights) {
    using Route = RepairPaymentStateRoute;
    struct Case {
        const char* name;
        RepairRecord repair;
        std::optional<Json> cached;
        const char* method;
        const char* status;
        bool canEdit;
        bool admin;
        Route route;
        bool untouched;
    };
    const Json openPayload = {{"payment_status", "unpaid"}, {"payment_method", "cash"}, {"paid_amount", 0}};
    Json reopened = openPayload;
    reopened["reopen_count"] = 1;
    Json paidMeanwhile = openPayload;
    paidMeanwhile["payment_status"] = "paid";
    paidMeanwhile["paid_amount"] = 1500;
    const Json paidPayload = {{"payment_status", "paid"}, {"payment_method", "cash"}, {"paid_amount", 1500}};
    const Case cases[] = {
        {"untouched method change", openUnpaidRepair(), openPayload, "Карта", "unpaid", true, false,
         Route::correctMethod, true},
        {"without the edit right", openUnpaidRepair(), openPayload, "Карта", "unpaid", false, false, Route::editorSave,
         false},
        {"the same method", openUnpaidRepair(), openPayload, "Наличные", "unpaid", true, false, Route::editorSave,
         false},
        {"unpaid to paid", openUnpaidRepair(), openPayload, "Карта", "paid", true, false, Route::editorSave, false},
        {"reopened in the cache", openUnpaidRepair(), reopened, "Карта", "unpaid", true, false, Route::editorSave,
         false},
        {"paid meanwhile, unpaid asked", openUnpaidRepair(), paidMeanwhile, "Карта", "unpaid", true, false,
         Route::refused, false},
        {"administrator, paid issue", issuedPaidRepair(), paidPayload, "Карта", "paid", true, true,
         Route::correctMethod, false},
        {"cashier, paid issue", issuedPaidRepair(), paidPayload, "Карта", "paid", true, false, Route::editorSave,
         false},
        {"paid issue made unpaid", issuedPaidRepair(), paidPayload, "Наличные", "unpaid", true, true, Route::refused,
         false},
        {"no cached row", openUnpaidRepair(), std::nullopt, "Перевод", "unpaid", true, false, Route::correctMethod,
         true},
    };
    for (const Case& c : cases) {
        const std::optional<CachedEntityRecord> row =
            c.cached ? std::optional<CachedEntityRecord>(cachedRow(*c.cached)) : std::nullopt;
        const RepairPaymentStateDecision d =
            decideRepairPaymentState(c.repair, row, c.method, c.status, c.canEdit, c.admin);
        EXPECT_EQ(d.route, c.route) << c.name;
        EXPECT_EQ(d.untouched, c.untouched) << c.name;
        EXPECT_EQ(d.expectedRevision, row ? std::optional<std::int64_t>(4) : std::nullopt) << c.name;
    }
}

class RepairPaymentActionTest : public RepairActionsTest {
protected:
    void seedRepair(const Json& changes, std::int64_t revision = 2) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "in_progress"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"total_amount", 1500},
                                     {"paid_amount", 0},
                                     {"payment_method", "cash"},
                                     {"payment_status", "unpaid"}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, revision);
    }
    void seedLinkedPayment() {
        seedRow("cash_operations", kLinkedPayment,
                Json::object({{"id", kLinkedPayment},
                              {"entity_type", "repair_issue_payment"},
                              {"entity_id", kRepairId},
                              {"type", "income"},
                              {"amount", 1500},
                              {"payment_method", "cash"},
                              {"payment_type_display", "Наличные"}}));
    }
    void change(const RepairRecord& repair, const char* method, const char* status) {
        runTask(changeRepairPaymentState(this, repair, method, status));
    }
    std::string repairMethod() {
        return query(
            "SELECT revision, json_extract(payload_json, '$.payment_method') FROM next_entity_cache "
            "WHERE entity_type = 'repairs'");
    }
    std::string operations() {
        return query(
            "SELECT count(*), group_concat(json_extract(payload_json, '$.kind')) FROM next_entity_cache "
            "WHERE entity_type = 'business_operations'");
    }
};

TEST_F(RepairPaymentActionTest, AnUntouchedRepairChangesItsMethodWithoutTheCash) {
    seedRepair(Json::object());
    change(openUnpaidRepair(), "Карта", "unpaid");
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_EQ(repairMethod(), "3|card");
    EXPECT_EQ(operations(), "1|repair_payment_method_correction");
    EXPECT_EQ(notices.back(), "Способ оплаты незакрытого ремонта изменён; касса не затронута");
    EXPECT_EQ(paymentLabel, "Карта");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("applied")), 1);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(query("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              confirmations.front());
}

TEST_F(RepairPaymentActionTest, AnUntouchedRepairWithALinkedPaymentIsRefusedWholly) {
    seedRepair(Json::object());
    seedLinkedPayment();
    const std::string before = query(".dump");
    change(openUnpaidRepair(), "Карта", "unpaid");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().first, "Способ оплаты ремонта не изменён");
    EXPECT_EQ(errors.front().second,
              "У незакрытого ремонта найдена финансовая проекция. Синхронизируйте данные и повторите.");
    EXPECT_EQ(query(".dump"), before);
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("applied")), 0);
}

TEST_F(RepairPaymentActionTest, AnAdministratorCorrectsAPaidIssueAndItsCashRow) {
    seedRepair({{"status", "issued"},
                {"payment_status", "paid"},
                {"paid_amount", 1500},
                {"closed_at", "2026-01-01T18:00:00Z"}});
    seedLinkedPayment();
    change(issuedPaidRepair(), "Карта", "paid");
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_EQ(repairMethod(), "3|card");
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.payment_method'), json_extract(payload_json, "
                    "'$.payment_type_display') FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              "card|Карта");
    EXPECT_EQ(notices.back(), "Способ оплаты ремонта и связанная кассовая операция исправлены");
}

TEST_F(RepairPaymentActionTest, RefusalsWriteNothing) {
    seedRepair({{"status", "issued"},
                {"payment_status", "paid"},
                {"paid_amount", 1500},
                {"closed_at", "2026-01-01T18:00:00Z"}});
    const std::string before = query(".dump");
    // A paid issue is never made unpaid from the list.
    change(issuedPaidRepair(), "Наличные", "unpaid");
    // The method the repair already has.
    runTask(correctRepairPaymentMethod(this, issuedPaidRepair(), "cash", std::nullopt, false));
    // The balance is no method of a paid repair's correction.
    runTask(correctRepairPaymentMethod(this, issuedPaidRepair(), "Баланс", std::nullopt, false));
    // Only an administrator corrects a repair that is not untouched.
    admin = false;
    runTask(correctRepairPaymentMethod(this, issuedPaidRepair(), "card", std::nullopt, false));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Оплата ремонта не изменена",
         "Оплаченную выдачу нельзя превратить в неоплаченную сменой статуса. Для исправления выберите правильный "
         "способ оплаты."},
        {"Способ оплаты ремонта не изменён", "У ремонта уже выбран этот способ оплаты."},
        {"Способ оплаты ремонта не изменён", "Для финансовой корректировки доступны наличные, карта или перевод."},
        {"Способ оплаты ремонта не изменён", "Изменять способ оплаты ремонта может только администратор."},
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(query(".dump"), before);
    EXPECT_TRUE(confirmations.empty());
}

TEST_F(RepairPaymentActionTest, AReopenedRepairAsksForAReasonFirst) {
    seedRepair({{"status", "in_progress"}, {"payment_status", "paid"}, {"paid_amount", 1500}, {"reopen_count", 1}});
    RepairRecord repair = issuedPaidRepair();
    repair.status = "in_progress";
    repair.closed_at.reset();
    repair.reopen_count = 1;
    repair.reopened_at = "2026-01-02T10:00:00Z";
    const std::string before = query(".dump");
    // Cancelled: nothing happens and nothing is said.
    change(repair, "Перевод", "paid");
    EXPECT_EQ(calls, std::vector<std::string>{"prompt:Причина изменения возобновлённого ремонта"});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(query(".dump"), before);
    reasonAnswer = "Клиент перевёл деньги";
    change(repair, "Перевод", "paid");
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_EQ(repairMethod(), "3|transfer");
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.reason') FROM next_entity_cache WHERE "
                    "entity_type = 'business_operations'"),
              "Клиент перевёл деньги");
}

TEST_F(RepairPaymentActionTest, APaidStateChangeGoesThroughTheEditorSave) {
    seedRepair(Json::object());
    // A save the editor refuses leaves the audited action unapplied.
    editorSaves = false;
    change(openUnpaidRepair(), "Карта", "paid");
    EXPECT_EQ(calls, std::vector<std::string>{"editor-save:Карта:paid"});
    editorSaves = true;
    calls.clear();
    change(openUnpaidRepair(), "Карта", "paid");
    EXPECT_EQ(calls, (std::vector<std::string>{"editor-save:Карта:paid", "applied"}));
    EXPECT_EQ(operations(), "0|");
}

TEST_F(RepairPaymentActionTest, TheLegacyModePatchesTheCacheRowAfterTheShiftCheck) {
    next = false;
    db().execute(
        "INSERT INTO repair_cache (id, local_repair_id, status, payment_type, payment_status, cached_at) "
        "VALUES (12, 'r-12', 'issued', 'Наличные', 'paid', '')");
    RepairRecord repair;
    repair.id = 12;
    repair.local_repair_id = "r-12";
    repair.status = "issued";
    repair.payment_type = "Наличные";
    repair.payment_status = "paid";
    shiftOpen = false;
    const std::string before = query(".dump");
    change(repair, "Карта", "paid");
    EXPECT_EQ(query(".dump"), before);
    shiftOpen = true;
    change(repair, "Карта", "paid");
    // Only the patch that was stored marks the audited action applied.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"shift:изменить оплату ремонта", "shift:изменить оплату ремонта", "applied"}));
    EXPECT_EQ(query("SELECT payment_type, payment_status, local_state FROM repair_cache WHERE id = 12"),
              "Карта|paid|pending_patch");
    EXPECT_EQ(query("SELECT count(*), operation_type FROM outbox_operations"), "1|repair.patch");
    EXPECT_EQ(notices.back(), "Оплата ремонта обновлена локально и поставлена в очередь");
    EXPECT_EQ(paymentLabel, "Карта");
}

}  // namespace
}  // namespace nurv::testing
