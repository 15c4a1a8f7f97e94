/*
 * Checks the cancelling of a repair: which repairs may be cancelled, where the client's money goes
 * and what is stored. A test seeds a repair, in some cases records a prepayment through the real
 * command, then cancels and reads the rows back. A held prepayment returns as a cash expense,
 * while an issued and fully paid repair can be refunded to the client's balance. The revision in
 * the inputs has to follow the stored one, so it rises by one after a prepayment.
 */
#include "core/errors/errors_operation_reuse.h"
#include "repair_fixture.h"
#include "repairs/operations/cancel/repair_cancel_command.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Also the namespace from which the id of the refund's cash row is derived, so changing it changes
// that id too.
constexpr const char* kCancelOperation = "8a000000-0000-4000-8000-0000000000d1";
constexpr const char* kPrepayment = "8a000000-0000-4000-8000-0000000000d2";

class RepairCancelTest : public RepairDatabaseTest {
protected:
    // Lays the given changes over an unpaid repair in progress and stores it at revision 2, the
    // revision cancel() expects. The payload is built anew on each call, so nothing from an
    // earlier case remains in it.
    void seedRepair(const Json& changes = Json::object()) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "in_progress"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"total_amount", 1000},
                                     {"paid_amount", 0},
                                     {"payment_status", "unpaid"}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, 2);
    }
    RepairCancelInputs cancel(const std::optional<std::string>& method = std::nullopt) const {
        RepairCancelInputs inputs;
        inputs.login = &login;
        inputs.operationId = kCancelOperation;
        inputs.employee = master;
        inputs.point = point;
        // The uneven spaces are deliberate: the stored reason must come out trimmed, with single
        // spaces between the words.
        inputs.reason = "  Клиент   передумал ";
        inputs.refundMethod = method;
        // Only the id and the revision are filled in, so the amounts of a refund have to come from
        // the stored rows.
        inputs.repair.local_repair_id = kRepairId;
        inputs.repair.revision = 2;
        return inputs;
    }
    // Returns the refusal text and checks that the file did not change. That check also holds when
    // nothing is thrown, so "<no error>" from here means a replay that wrote nothing; a first
    // successful cancel would fail it.
    std::string refusalOf(const RepairCancelInputs& inputs) {
        const std::string before = dump();
        std::string error = "<no error>";
        try {
            buildRepairCancelCommand(*store, inputs);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(dump(), before) << error;
        return error;
    }
    // A prepayment of 400 recorded the way the repair editor's action does.
    void prepay400() {
        RepairPrepaymentInputs inputs;
        inputs.login = &login;
        inputs.master = master;
        inputs.occurredAt = clock.now();
        inputs.operationId = kPrepayment;
        inputs.method = "card";
        inputs.amount = Money::fromKopecks(40000);
        inputs.point = point;
        inputs.repair.local_repair_id = kRepairId;
        recordRepairPrepayment(*store, inputs);
    }
};

TEST_F(RepairCancelTest, AnUnpaidRepairIsCancelledWithoutRefund) {
    seedRepair();
    // Naming a refund method when nothing was paid is refused. The same cancel without a method
    // then goes through.
    EXPECT_EQ(refusalOf(cancel("cash")), "По этому ремонту нет оплаты, возвращать нечего.");
    const RepairCancelResult result = buildRepairCancelCommand(*store, cancel());
    EXPECT_EQ(result.refundAmount, Money());
    EXPECT_FALSE(result.issued);
    const Json repair = payloadOf("repairs", kRepairId);
    EXPECT_EQ(repair.at("status"), "cancelled");
    EXPECT_EQ(repair.at("closed_at"), clock.now().toUtc().toIso8601());
    // json_type gives SQL NULL, printed as nothing after the last bar, when the key is absent. The
    // event of a cancel without a refund therefore carries no refund_method at all, not a null
    // one.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.reason'), json_type(payload_json, '$.refund_method') FROM next_outbox_events"),
              "repair_cancel|Клиент передумал|");
    // The identical command again succeeds and writes nothing.
    EXPECT_EQ(refusalOf(cancel()), "<no error>");
    RepairCancelInputs other = cancel();
    other.reason = "Другая причина";
    EXPECT_EQ(refusalOf(other), RepairDetailsOperationReused().what());
}

TEST_F(RepairCancelTest, AHeldPrepaymentGoesBackAsAnExpenseOfItsKind) {
    seedRepair();
    prepay400();
    RepairCancelInputs inputs = cancel("Баланс");
    // Recording the prepayment moved the repair from revision 2 to 3.
    inputs.repair.revision = 3;
    EXPECT_EQ(refusalOf(inputs), "Предоплату за ремонт возвращают наличными, на карту или переводом.");
    inputs.refundMethod = "card";
    const RepairCancelResult result = buildRepairCancelCommand(*store, inputs);
    EXPECT_EQ(result.refundAmount, Money::fromKopecks(40000));
    // The id of the refund row is a version 5 UUID of the operation id and a fixed name, computed
    // here by Python independently of the command. The same operation therefore leads to the same
    // row.
    const std::string refundId = python(std::string("import uuid\nprint(uuid.uuid5(uuid.UUID('") + kCancelOperation +
                                        "'), 'repair_cancel:refund_cash'))\n");
    // The refund keeps the entity type of the prepayment and a positive amount; the type "expense"
    // alone gives its direction.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.type'), json_extract(payload_json, "
                            "'$.category'), json_extract(payload_json, '$.entity_type'), "
                            "json_extract(payload_json, '$.amount'), json_extract(payload_json, "
                            "'$.optimistic_operation_id') FROM next_entity_cache WHERE entity_type = "
                            "'cash_operations' AND entity_id = '" +
                                refundId + "'"),
              std::string("expense|Возврат предоплаты за ремонт|repair_prepayment|400.0|") + kCancelOperation);
    // Here json_type prints the word null: the key is present and was cleared, unlike the absent
    // key in the event of an unpaid cancel.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.paid_amount'), json_extract(payload_json, "
                            "'$.payment_status'), json_type(payload_json, '$.payment_method') FROM "
                            "next_entity_cache WHERE entity_type = 'repairs'"),
              "0.0|unpaid|null");
}

TEST_F(RepairCancelTest, AnIssuedRepairPaidInFullIsRefundedToTheBalance) {
    seedRepair({{"status", "issued"},
                {"issued_at", "2026-01-02T10:00:00Z"},
                {"closed_at", "2026-01-02T10:00:00Z"},
                {"paid_amount", 1000},
                {"payment_status", "paid"}});
    seedRow("clients", kRepairClient, Json::object({{"id", kRepairClient}, {"balance", 50}}), 3);
    const RepairCancelResult result = buildRepairCancelCommand(*store, cancel("Баланс клиента"));
    EXPECT_TRUE(result.issued);
    // The balance grows by the full paid amount, 50 + 1000 = 1050, and the client moves from
    // revision 3 to 4. No cash row appears, because no cash changes hands.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT revision, json_extract(payload_json, '$.balance') FROM next_entity_cache "
                            "WHERE entity_type = 'clients'"),
              "4|1050.0");
    // The repair was closed when it was issued, and cancelling keeps that time instead of setting
    // the current one.
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("closed_at"), "2026-01-02T10:00:00Z");
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              "0");
}

TEST_F(RepairCancelTest, Refusals) {
    const std::string notCancellable =
        "Отменить можно ремонт, который ещё не выдан, или выданный и оплаченный целиком. Ремонт, возвращённый в "
        "работу после выдачи, выдают заново или исправляет суперадминистратор.";
    struct Case {
        Json stored;
        std::optional<std::string> method;
        std::string message;
    };
    const Case cases[] = {
        {{{"status", "issued"},
          {"issued_at", "2026-01-02T10:00:00Z"},
          {"paid_amount", 600},
          {"payment_status", "partial"}},
         "cash",
         "Ремонт выдан в долг или оплачен не полностью. Отменить можно выданный ремонт, оплаченный целиком."},
        {{{"reopen_count", 1}}, std::nullopt, notCancellable},
        {{{"reopened_at", "2026-01-03T10:00:00Z"}}, std::nullopt, notCancellable},
        {{{"status", "cancelled"}}, std::nullopt, notCancellable},
        {{{"paid_amount", 300}, {"payment_status", "partial"}},
         std::nullopt,
         "Выберите, как вернуть клиенту предоплату."},
        {{{"paid_amount", 300}, {"payment_status", "partial"}},
         "bonus",
         "Предоплату можно вернуть наличными, на карту, переводом или на баланс клиента."},
    };
    // Each case replaces the stored repair, and since refusals write nothing, the same operation
    // id can be used throughout.
    for (const Case& c : cases) {
        seedRepair(c.stored);
        EXPECT_EQ(refusalOf(cancel(c.method)), c.message) << c.stored.dump();
    }
    // A manually typed legacy service line of an issued repair.
    seedRepair({{"status", "issued"}, {"issued_at", "2026-01-02T10:00:00Z"}, {"paid_amount", 1000}});
    seedRow("repair_services", kLineA, Json::object({{"repair_id", kRepairId}, {"service_id", ""}, {"price", 1000}}));
    EXPECT_EQ(refusalOf(cancel("cash")),
              "В ремонте есть услуги, набранные вручную в старой базе: отменить его автоматически нельзя. Обратитесь к "
              "суперадминистратору.");

    // The typed line from the case above is still stored, yet the last cancel of this test
    // succeeds: such a line stops an issued repair, not one in progress.
    seedRepair();
    RepairCancelInputs reason = cancel();
    // Two characters are left after trimming, which is too short for a reason.
    reason.reason = "  ab \n";
    EXPECT_EQ(refusalOf(reason), "Укажите причину отмены ремонта.");
    // The inner run of space, tab and space shrinks to one space before counting: 250 + 1 + 250 =
    // 501 is refused, and 250 + 1 + 249 = 500 is accepted although the raw text has 502
    // characters.
    reason.reason = std::string(250, 'a') + " \t " + std::string(250, 'b');
    EXPECT_EQ(refusalOf(reason), "Причина не должна превышать 500 символов.");
    reason.reason = std::string(250, 'a') + " \t " + std::string(249, 'b');
    EXPECT_NO_THROW(buildRepairCancelCommand(*store, reason));
}

}  // namespace
}  // namespace nurv::testing
