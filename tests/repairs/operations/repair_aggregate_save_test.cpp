/*
 * Drives the aggregate save of a repair, which stores the repair, its service and part lines, one
 * business operation and one outbox event together, and checks both the rows and the refusals.
 * Tests start from newRepairInputs() and change a field or two, or first seed a stored state that
 * the save has to react to. Results are read back through the sqlite3 tool and Python as well as
 * through the store, so the file format is checked independently. Refusals are compared by
 * message, and mostly by a dump of the database before and after. A follow-up save needs its own
 * operation id and the repair's current revision.
 */
#include "core/base/errors.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class RepairAggregateSaveTest : public RepairDatabaseTest {
protected:
    // Runs the save and returns the refusal text. The marker for success makes a comparison with
    // an expected message fail readably. A save that succeeds here has really written its rows.
    std::string errorOf(const RepairAggregateSaveInputs& inputs) {
        try {
            buildRepairAggregateSaveCommand(*store, inputs);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    }
    // A saved repair at revision 1, with a changed copy of its inputs for
    // the next save.
    RepairAggregateSaveInputs savedThenEdit() {
        buildRepairAggregateSaveCommand(*store, newRepairInputs());
        RepairAggregateSaveInputs edit = newRepairInputs();
        // A second save must expect revision 1, which the first one stored, and needs a new
        // operation id, since the old one with another payload would be refused. The time five
        // minutes later shows up as updated_at on the lines that changed.
        edit.expectedRevision = 1;
        edit.operationId = "0e000000-0000-4000-8000-0000000000e2";
        edit.occurredAt = clock.now() + std::chrono::minutes(5);
        return edit;
    }
    // Writes the row directly, past the save command, so a test can set up states that the command
    // itself would not produce, including a deleted repair.
    void seedRepair(const Json& payload, std::int64_t revision = 1, const std::string& operation = "upsert") {
        seedRow("repairs", kRepairId, payload, revision, operation);
    }
    // Reads the revision column of the repair's single row, not the revision inside its payload.
    std::int64_t maxRevisionOfRepair() {
        return db()
            .queryValue("SELECT revision FROM next_entity_cache WHERE entity_type = 'repairs' AND entity_id = ?",
                        {std::string(kRepairId)})
            .get<std::int64_t>();
    }
};

TEST_F(RepairAggregateSaveTest, NewRepairWritesTheRowsAndOneOperationThatTheToolsRead) {
    const RepairOperationResult result = buildRepairAggregateSaveCommand(*store, newRepairInputs());
    EXPECT_EQ(result.operationId, kRepairOperation);
    const std::string repair = sqlite3Output(
        file(), std::string("SELECT revision, json_extract(payload_json, '$.status'), json_extract(payload_json, "
                            "'$.total_amount'), json_extract(payload_json, '$.payment_status'), "
                            "json_extract(payload_json, '$.work_description') FROM next_entity_cache WHERE "
                            "entity_type = 'repairs' AND entity_id = '") +
                    kRepairId + "'");
    // The total is labour plus parts, 601 + 499.99 = 1100.99. The first line of the description
    // carries that split and the second lists the names, with a quantity only before the part.
    EXPECT_EQ(repair,
              "1|in_progress|1100.99|unpaid|KR_REPAIR_SPLIT labor=601 parts=499.99\nНастройка, Смазка, 1 x Тормоз");
    // Service lines have no write-off status, hence the empty field between the bars, while a new
    // part starts as pending. Each line points to the repair through parent_id.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT entity_type, entity_id, json_extract(payload_json, '$.qty'), "
                            "json_extract(payload_json, '$.writeoff_status'), parent_id FROM next_entity_cache "
                            "WHERE entity_type IN ('repair_services', 'repair_parts') ORDER BY entity_id"),
              std::string("repair_services|") + kLineA + "|1||" + kRepairId + "\nrepair_services|" + kLineB + "|2||" +
                  kRepairId + "\nrepair_parts|" + kLineP + "|1|pending|" + kRepairId);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT count(*), json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.status') FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              "1|repair_aggregate_save|pending");
    // However many rows the save writes, a single event waits to be sent.
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*), status FROM next_outbox_events"), "1|Pending");

    // The stored digest is the one Python computes over the command the
    // event carries (without the outbox's actor mark): sorted keys, compact,
    // UTF-8.
    const std::string command =
        sqlite3Output(file(), std::string("SELECT payload_json FROM next_outbox_events WHERE entity_id = '") +
                                  kRepairOperation + "'");
    const std::string fingerprint = sqlite3Output(
        file(),
        "SELECT json_extract(payload_json, '$.command_fingerprint') FROM next_entity_cache WHERE entity_type "
        "= 'business_operations'");
    const std::string script = "import hashlib, json\nc = json.loads(open('" + tempPath("command.json").string() +
                               "', encoding='utf-8').read())\nc.pop('_offline_actor_user_id', "
                               "None)\nprint(hashlib.sha256(json.dumps(c, sort_keys=True, "
                               "separators=(',', ':'), ensure_ascii=False).encode('utf-8')).hexdigest())\n";
    {
        // The inner block closes the stream, which flushes the command to disk before Python opens
        // the file.
        std::ofstream out(tempPath("command.json"));
        out << command;
    }
    EXPECT_EQ(fingerprint, python(script));
    EXPECT_EQ(Json::parse(command).at("services").at(1).at("qty"), Json(2));
}

// The operation id makes the save repeatable: the same id with the same payload returns the first
// result without touching the file, and the same id with any difference is refused.
TEST_F(RepairAggregateSaveTest, ReplayWritesNothingAndAnotherPayloadIsRefused) {
    buildRepairAggregateSaveCommand(*store, newRepairInputs());
    const std::string before = dump();
    EXPECT_EQ(buildRepairAggregateSaveCommand(*store, newRepairInputs()).operationId, kRepairOperation);
    EXPECT_EQ(dump(), before);
    RepairAggregateSaveInputs other = newRepairInputs();
    other.bikeText = "Другой";
    EXPECT_EQ(errorOf(other), "Repair aggregate operation id is already used by another payload.");
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairAggregateSaveTest, RefusalsLeaveTheFileUnchanged) {
    // Builds fresh valid inputs and applies one change, so each row is refused for its own reason
    // and not for something left over from another row.
    const auto with = [this](auto change) {
        RepairAggregateSaveInputs inputs = newRepairInputs();
        change(inputs);
        return inputs;
    };
    // Several values sit just past a limit: 0.0004 rounds to 0.000 at three decimals, 1e9 + 1 is
    // one above the largest quantity, and 501 characters are one too many for the reason. A status
    // of spaces counts as missing. Duplicates are caught both by line id, even between a service
    // and a part, and by the service or part chosen.
    const std::pair<RepairAggregateSaveInputs, std::string> rows[] = {
        {with([](auto& i) { i.services[0].qty = 0.0004; }), "service quantity rounds to zero at 0.001 precision."},
        {with([](auto& i) { i.services[0].qty = -1; }), "service quantity must be finite and positive."},
        // A line above what a stock holds: a product of it would pass what
        // kopecks and the server keep exactly.
        {with([](auto& i) { i.parts[0].qty = 1e9 + 1; }),
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {with([](auto& i) { i.services[0].qty = 9.2e18; }),
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {with([](auto& i) { i.parts[0].line_id = kLineA; }), "Duplicate repair line id."},
        {with([](auto& i) { i.services[1].service_id = kServiceA; }), "Одна и та же услуга выбрана дважды."},
        {with([](auto& i) {
             i.parts.push_back(
                 RepairPartLine{"3d000000-0000-4000-8000-00000000000d", kPartA, 1, Money::fromKopecks(100)});
         }),
         "Одна и та же запчасть выбрана дважды."},
        {with([](auto& i) { i.parts[0].price = Money::fromKopecks(-100); }),
         "part price must be finite and non-negative."},
        {with([](auto& i) { i.clientId = "client-1"; }), "client must have a valid server UUID."},
        {with([](auto& i) { i.status = "  "; }), "Repair status is required."},
        {with([](auto& i) { i.expectedRevision = -1; }), "Expected repair revision cannot be negative."},
        {with([](auto& i) { i.auditReason = std::string(501, 'a'); }), "Причина должна быть не длиннее 500 символов."},
    };
    // One dump covers the whole table of cases: if any refusal had written something, the
    // comparison after the loop would differ.
    const std::string before = dump();
    for (const auto& [inputs, message] : rows) EXPECT_EQ(errorOf(inputs), message);
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairAggregateSaveTest, NewRepairWithAnIdAlreadyCachedEvenDeletedIsAConflict) {
    // The column says revision 2 and the payload 3, and the conflict reports 3. A deleted row
    // still occupies its id, so a new repair cannot take it over.
    seedRepair(Json::object({{"id", kRepairId}, {"revision", 3}}), 2, "delete");
    try {
        buildRepairAggregateSaveCommand(*store, newRepairInputs());
        FAIL();
    } catch (const RepairRevisionConflict& conflict) {
        EXPECT_EQ(conflict.expectedRevision(), 0);
        EXPECT_EQ(conflict.actualRevision(), 3);
    }
}

TEST_F(RepairAggregateSaveTest, UnchangedLinesKeepTheirRevisionsAndARemovedLineIsNeverReused) {
    RepairAggregateSaveInputs edit = savedThenEdit();
    edit.parts.clear();
    // The three lines go three ways. The first service is untouched and keeps revision 1 and its
    // old time, the second gets a new price and moves to revision 2, and the part is gone from the
    // inputs and becomes a row marked "delete" at revision 2.
    edit.services[1].price = Money::fromKopecks(20000);
    buildRepairAggregateSaveCommand(*store, edit);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT entity_id, operation, revision, json_extract(payload_json, '$.updated_at') "
                            "FROM next_entity_cache WHERE entity_type IN ('repair_services', 'repair_parts') "
                            "ORDER BY entity_id"),
              std::string(kLineA) + "|upsert|1|2026-01-01T00:00:00.000Z\n" + kLineB +
                  "|upsert|2|2026-01-01T00:05:00.000Z\n" + kLineP + "|delete|2|2026-01-01T00:05:00.000Z");
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("revision"), 2);

    RepairAggregateSaveInputs again = edit;
    again.expectedRevision = 2;
    again.operationId = "0e000000-0000-4000-8000-0000000000e3";
    // The same line id with the same part, brought back after its removal. The deleted row still
    // owns the id, so a part added again needs a new one.
    again.parts = {RepairPartLine{kLineP, kPartA, 1, Money::fromKopecks(1000)}};
    const std::string before = dump();
    EXPECT_EQ(errorOf(again), "Repair line id is already owned by another line.");
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairAggregateSaveTest, StoredStateRefusals) {
    // A stored repair that agrees with the inputs on client, master and point. Each case changes a
    // single key of a copy, which makes that key the cause of the refusal.
    const Json open = Json::object({{"id", kRepairId},
                                    {"status", "in_work"},
                                    {"client_id", kRepairClient},
                                    {"master_id", kRepairMaster},
                                    {"point_id", kRepairPoint}});
    const auto storedWith = [&](const char* key, const Json& value) {
        Json payload = open;
        payload[key] = value;
        return payload;
    };
    // The spellings vary on purpose: "Canceled" with a capital and one l ends a repair just as
    // "issued" does, "Partially paid" counts as a payment, and so does the text "10,5" with a
    // decimal comma.
    const std::pair<Json, std::string> rows[] = {
        {storedWith("status", "Canceled"), "A terminal repair cannot be changed by an aggregate save."},
        {storedWith("status", "issued"), "A terminal repair cannot be changed by an aggregate save."},
        {storedWith("payment_status", "Partially paid"),
         "A repair with payment facts cannot be changed by an aggregate save."},
        {storedWith("paid_amount", "10,5"), "A repair with payment facts cannot be changed by an aggregate save."},
        {storedWith("client_id", "0c000000-0000-4000-8000-0000000000ff"), "Ремонт относится к другому клиенту."},
        {storedWith("master_id", "0b000000-0000-4000-8000-0000000000ff"),
         "Repair master is immutable; use an audited reassignment operation."},
    };
    RepairAggregateSaveInputs edit = newRepairInputs();
    // Matches the revision seedRepair writes, so the refusals below come from the stored fields
    // and not from a revision conflict.
    edit.expectedRevision = 1;
    for (const auto& [payload, message] : rows) {
        seedRepair(payload);
        const std::string before = dump();
        EXPECT_EQ(errorOf(edit), message) << payload.dump();
        EXPECT_EQ(dump(), before);
    }
    // For a save that expects an existing repair, a deleted row counts as revision 0. In the next
    // case the payload's revision 4 prevails over the 1 in the column.
    seedRepair(open, 1, "delete");
    EXPECT_EQ(errorOf(edit), "Repair changed locally: expected revision 1, actual revision 0.");
    seedRepair(storedWith("revision", 4));
    EXPECT_EQ(errorOf(edit), "Repair changed locally: expected revision 1, actual revision 4.");
}

TEST_F(RepairAggregateSaveTest, WrittenOffPartBlocksTheSave) {
    RepairAggregateSaveInputs edit = savedThenEdit();
    Json part = payloadOf("repair_parts", kLineP);
    // The rest of the part's payload stays as the first save wrote it, so the mark alone blocks
    // the edit. Its capitals and hyphen do not keep it from being recognised.
    part["writeoff_status"] = "Written-Off";
    seedRow("repair_parts", kLineP, part);
    EXPECT_EQ(errorOf(edit), "Repair parts were already written off and cannot be replaced.");
}

TEST_F(RepairAggregateSaveTest, HeldPrepaymentBoundsTheTotal) {
    seedRepair(Json::object({{"id", kRepairId},
                             {"status", "in_progress"},
                             {"client_id", kRepairClient},
                             {"master_id", kRepairMaster},
                             {"paid_amount", 1000},
                             {"payment_status", "partial"},
                             {"payment_method", "cash"}}));
    // This income row backs the repair's paid amount as a recorded prepayment. A paid amount with
    // no such row is refused outright, as StoredStateRefusals shows; with it the save is allowed
    // down to the amount held.
    seedRow(
        "cash_operations", "4a000000-0000-4000-8000-00000000000a",
        Json::object(
            {{"entity_type", "repair_prepayment"}, {"entity_id", kRepairId}, {"type", "income"}, {"amount", 1000}}));
    // Reads the revision at the moment of the call, so each save expects what the one before it
    // left behind. With the parts cleared, the labour price is the whole total.
    const auto saveAt = [&](double labour, const char* operation) {
        RepairAggregateSaveInputs inputs = newRepairInputs();
        inputs.expectedRevision = maxRevisionOfRepair();
        inputs.operationId = operation;
        inputs.services = {RepairServiceLine{kLineA, kServiceA, "Настройка", 1, Money::fromRoubles(labour)}};
        inputs.parts.clear();
        return inputs;
    };
    // One kopeck under the prepayment of 1000 is refused. Exactly 1000 passes and makes the repair
    // paid, and raising the total to 1500 turns it back to partial, while the paid amount and the
    // method stay as they were.
    EXPECT_EQ(errorOf(saveAt(999.99, "0e000000-0000-4000-8000-0000000000a1")),
              "Сумма ремонта не может быть меньше предоплаты 1 000 ₽.");
    buildRepairAggregateSaveCommand(*store, saveAt(1000, "0e000000-0000-4000-8000-0000000000a2"));
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("payment_status"), "paid");
    buildRepairAggregateSaveCommand(*store, saveAt(1500, "0e000000-0000-4000-8000-0000000000a3"));
    const Json repair = payloadOf("repairs", kRepairId);
    EXPECT_EQ(repair.at("payment_status"), "partial");
    EXPECT_EQ(repair.at("paid_amount"), 1000);
    EXPECT_EQ(repair.at("payment_method"), "cash");
}

}  // namespace
}  // namespace nurv::testing
