/*
 * Checks how a prepayment on an open repair is accepted or refused and which rows it leaves: the
 * repair's revision and money fields, one cash operation and one outbox event. Each test seeds a
 * repair, calls recordRepairPrepayment with inputs from a shared builder and reads the result back
 * with plain SQL. Refusals and repeats are checked by dumping the database before and after, so an
 * unexpected write fails the test even when the message is right.
 */
#include "repair_fixture.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

constexpr const char* kPrepaymentOperation = "7a000000-0000-4000-8000-0000000000c1";
constexpr const char* kSecondPrepayment = "7a000000-0000-4000-8000-0000000000c2";

// An open repair of 5000 with 2000 paid.
class RepairPrepaymentTest : public RepairDatabaseTest {
protected:
    // The given keys override the base payload, which is built anew on each call, so changes from
    // one call do not carry into the next. The row is stored at revision 2, so the first accepted
    // prepayment shows 3.
    void seedRepair(const Json& changes = Json::object()) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "in_progress"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"total_amount", 5000},
                                     {"paid_amount", 2000},
                                     {"payment_status", "partial"},
                                     {"payment_method", "cash"}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, 2);
    }
    // The operation id is the same on each call. A second, separate payment must replace it, or it
    // would be taken for a repeat of the first.
    RepairPrepaymentInputs prepayment(double amount, const char* method = "cash") const {
        RepairPrepaymentInputs inputs;
        inputs.login = &login;
        inputs.master = master;
        inputs.occurredAt = clock.now();
        inputs.operationId = kPrepaymentOperation;
        inputs.method = method;
        inputs.amount = Money::fromRoubles(amount);
        inputs.point = point;
        inputs.repair.local_repair_id = kRepairId;
        return inputs;
    }
    // This suits both a refusal and a repeat that quietly writes nothing, which returns "<no
    // error>". It cannot be used for a call that is meant to write, since the dumps would differ.
    std::string refusalOf(const RepairPrepaymentInputs& inputs) {
        const std::string before = dump();
        std::string error = "<no error>";
        try {
            recordRepairPrepayment(*store, inputs);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(dump(), before) << error;
        return error;
    }
    std::string repairMoney() {
        return sqlite3Output(file(),
                             "SELECT revision, json_extract(payload_json, '$.paid_amount'), "
                             "json_extract(payload_json, '$.payment_status'), json_extract(payload_json, "
                             "'$.payment_method') FROM next_entity_cache WHERE entity_type = 'repairs'");
    }
};

TEST_F(RepairPrepaymentTest, TheRemainderIsAcceptedAndWrittenOnce) {
    seedRepair();
    // The remainder is 5000 - 2000 = 3000, so this sum is one kopeck too much.
    EXPECT_EQ(refusalOf(prepayment(3000.01)),
              "Предоплата больше остатка по ремонту: осталось 3 000 ₽.");
    // Exactly the remainder is allowed: paid becomes 5000 and the status "paid". The method stays
    // "cash" because both payments were in cash.
    EXPECT_EQ(recordRepairPrepayment(*store, prepayment(3000)), kPrepaymentOperation);
    EXPECT_EQ(repairMoney(), "3|5000.0|paid|cash");
    // The cash row's id must be the version 5 UUID of the operation id and a fixed name, worked
    // out here independently in Python. A change to that name would give the same operation a
    // different cash row.
    const std::string cashId = python(std::string("import uuid\nprint(uuid.uuid5(uuid.UUID('") + kPrepaymentOperation +
                                      "'), 'repair_prepayment:cash_operation'))\n");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT entity_id, json_extract(payload_json, '$.type'), json_extract(payload_json, "
                            "'$.category'), json_extract(payload_json, '$.entity_type'), "
                            "json_extract(payload_json, '$.amount') FROM next_entity_cache WHERE entity_type = "
                            "'cash_operations'"),
              cashId + "|income|Предоплата за ремонт|repair_prepayment|3000.0");
    // A single output row also proves that the refused attempt queued no event. The expected
    // revision is the one before the write, 2.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.expected_revision'), json_array_length(payload_json, '$.cash_entries') FROM "
                            "next_outbox_events"),
              "repair_prepayment|2|1");
    // The same operation again writes nothing.
    EXPECT_EQ(refusalOf(prepayment(3000)), "<no error>");
}

TEST_F(RepairPrepaymentTest, TheMethodBecomesMixedOnlyAfterAnEarlierPayment) {
    // With nothing paid yet the stored "cash" is not an earlier payment, so the first prepayment
    // replaces it with its own method, trimmed and in lower case.
    seedRepair({{"paid_amount", 0}, {"payment_status", "unpaid"}});
    recordRepairPrepayment(*store, prepayment(1000, " Card "));
    EXPECT_EQ(repairMoney(), "3|1000.0|partial|card");
    // Now 1000 has been paid by card, so 500 in cash makes the total 1500 and the method "mixed".
    RepairPrepaymentInputs second = prepayment(500, "cash");
    second.operationId = kSecondPrepayment;
    recordRepairPrepayment(*store, second);
    EXPECT_EQ(repairMoney(), "4|1500.0|partial|mixed");
}

TEST_F(RepairPrepaymentTest, Refusals) {
    // An issue date alone is enough to refuse, even with the status still in progress. The status
    // is compared in any letter case, and a client id of spaces counts as none.
    const std::pair<Json, std::string> stored[] = {
        {{{"status", "issued"}}, "Предоплату принимают только по ремонту, который ещё не выдан и не отменён."},
        {{{"status", "Cancelled"}}, "Предоплату принимают только по ремонту, который ещё не выдан и не отменён."},
        {{{"issued_at", "2026-01-01T00:00:00Z"}},
         "Предоплату принимают только по ремонту, который ещё не выдан и не отменён."},
        {{{"warranty_source_repair_id", kRepairOperation}}, "По гарантийному ремонту предоплату не принимают."},
        {{{"client_id", " "}}, "Сначала укажите клиента ремонта: предоплата закрепляется за ним."},
    };
    for (const auto& [changes, message] : stored) {
        seedRepair(changes);
        EXPECT_EQ(refusalOf(prepayment(100)), message) << changes.dump();
    }
    // A plain open repair is put back so that the refusals below can come only from the inputs.
    seedRepair();
    EXPECT_EQ(refusalOf(prepayment(100, "bonus")), "Предоплату принимают наличными, картой или переводом.");
    // The sum is above zero as a double but rounds to 0 kopecks, and the check has to see the
    // rounded value.
    EXPECT_EQ(refusalOf(prepayment(0.004)), "Сумма предоплаты должна быть больше нуля.");
}

}  // namespace
}  // namespace nurv::testing
