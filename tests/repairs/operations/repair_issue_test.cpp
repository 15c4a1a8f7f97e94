/*
 * Runs the repair issue command against a seeded database and reads the file back to see what it
 * wrote. An issue moves the repair to issued, writes off its pending parts, records the payment,
 * and leaves one business operation, one outbox event and an intent that waits for
 * acknowledgement. That intent blocks a further issue of the repair until it is acknowledged, so
 * tests that issue twice must acknowledge in between. Refusals are compared by message and by a
 * full dump taken before and after.
 */
#include "core/errors/errors_operations.h"
#include "repair_fixture.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/operations/issue/repair_issue_intents.h"
#include "repairs/operations/issue/repair_issue_lines.h"
#include "repairs/operations/status/repair_status_command.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// The operations need ids of their own: the id names the intent's key, is the namespace of the
// cash row ids, and is how a repeated issue is recognised.
constexpr const char* kIssueOperation = "5a000000-0000-4000-8000-0000000000a1";
constexpr const char* kSecondIssue = "5a000000-0000-4000-8000-0000000000a2";
constexpr const char* kReopenOperation = "5a000000-0000-4000-8000-0000000000a3";

// A ready repair of 1500 (service 1000, one pending part of 500 with 3 in
// stock), nothing paid, a client with 100 on the balance.
class RepairIssueTest : public RepairDatabaseTest {
protected:
    // The stored total must equal the sum of the lines, 1 × 1000 + 1 × 500 = 1500, or the issue is
    // refused before most other behaviour can be seen.
    void SetUp() override {
        RepairDatabaseTest::SetUp();
        seedRepair({});
        seedRow(
            "repair_services", kLineA,
            Json::object(
                {{"id", kLineA}, {"repair_id", kRepairId}, {"service_id", kServiceA}, {"qty", 1}, {"price", 1000}}));
        seedPartLine(1, "pending");
        seedRow("parts", kPartA,
                Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"qty", 3}, {"point_id", kRepairPoint}}));
        seedRow("clients", kRepairClient, Json::object({{"id", kRepairClient}, {"balance", 100}}));
    }
    // The changes are laid over a full default payload, so keys that are not named return to their
    // defaults; nothing carries over from the stored row. The default revision 2 is the one
    // issue() expects.
    void seedRepair(const Json& changes, std::int64_t revision = 2) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "ready"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"master_id", kRepairMaster},
                                     {"total_amount", 1500},
                                     {"paid_amount", 0},
                                     {"payment_status", "unpaid"},
                                     {"payment_method", nullptr}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, revision);
    }
    // The price stays at 500, so a quantity other than 1 also changes the sum of the lines, and
    // the repair's total has to be seeded to match.
    void seedPartLine(const Json& qty, const Json& writeoff) {
        seedRow("repair_parts", kLineP,
                Json::object({{"id", kLineP},
                              {"repair_id", kRepairId},
                              {"part_id", kPartA},
                              {"qty", qty},
                              {"price", 500},
                              {"writeoff_status", writeoff}}));
    }
    // Builds what the caller believes about the repair, apart from the stored row. Tests change
    // one side only to make the two disagree; a new seeded revision or total needs the matching
    // field set here.
    RepairIssueInputs issue(const std::string& label = "Наличные") const {
        RepairIssueInputs inputs;
        inputs.login = &login;
        inputs.master = master;
        inputs.expectedRevision = 2;
        inputs.occurredAt = clock.now();
        inputs.operationId = kIssueOperation;
        inputs.paymentLabel = label;
        inputs.point = point;
        inputs.repair.local_repair_id = kRepairId;
        inputs.repair.revision = 2;
        inputs.repair.price = Money::fromKopecks(150000);
        inputs.repair.status = "ready";
        inputs.repair.client_name = " Иван Петров ";
        inputs.repair.bike_name = "Stels";
        return inputs;
    }
    // Turns the outcome into text. When "<no error>" comes back the issue has really been written,
    // so a later call in the same test meets its rows and its intent.
    std::string errorOf(const RepairIssueInputs& inputs) {
        try {
            buildRepairIssueCommand(*store, inputs);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    }
    // The refusal and that it left the file as it was.
    std::string refusalOf(const RepairIssueInputs& inputs) {
        // The dump covers the whole database, so a half-written issue shows even in a table that
        // no other query of the test reads.
        const std::string before = dump();
        const std::string error = errorOf(inputs);
        EXPECT_EQ(dump(), before) << error;
        return error;
    }
    std::string query(const std::string& sql) { return sqlite3Output(file(), sql); }
    // Gives one text line per cash row with the fields parted by "|", and an empty string when
    // there are none. Sorting by amount makes the order independent of the ids, so a card row of
    // 500 comes before a cash row of 1000.
    std::string cashRows() {
        return query(
            "SELECT entity_id, json_extract(payload_json, '$.amount'), json_extract(payload_json, '$.payment_method'), "
            "json_extract(payload_json, '$.payment_type_display'), json_extract(payload_json, '$.comment') FROM "
            "next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY json_extract(payload_json, '$.amount')");
    }
    // A version 5 UUID depends only on its namespace and name, so Python can work out the id a
    // cash row must have. The name goes into a quoted Python string and must hold no single quote.
    std::string uuid5(const std::string& ns, const std::string& name) {
        return python("import uuid\nprint(uuid.uuid5(uuid.UUID('" + ns + "'), '" + name + "'))\n");
    }
};

TEST_F(RepairIssueTest, AnIssueWritesItsRowsOneOperationAndAnIntent) {
    // Taken before the issue changes the part line, and later compared with the hash kept in the
    // business operation.
    const std::optional<std::string> lineHash = repairLineSnapshotHash(db(), kRepairId);
    ASSERT_TRUE(lineHash);
    const RepairIssueResult result = buildRepairIssueCommand(*store, issue());
    EXPECT_EQ(result.operationId, kIssueOperation);
    EXPECT_EQ(result.repairId, kRepairId);

    // The intent's created_at must be the occurredAt of the inputs, written in UTC.
    const std::string at = clock.now().toUtc().toIso8601();
    // The revision goes from 2 to 3 in one step. The comparison of issued_at with closed_at prints
    // 1 only when both are present and equal; a missing one would make it NULL and print nothing.
    EXPECT_EQ(query(std::string("SELECT revision, json_extract(payload_json, '$.status'), json_extract(payload_json, "
                                "'$.paid_amount'), json_extract(payload_json, '$.payment_status'), "
                                "json_extract(payload_json, '$.payment_method'), json_extract(payload_json, "
                                "'$.issued_at') = json_extract(payload_json, '$.closed_at') FROM next_entity_cache "
                                "WHERE entity_type = 'repairs' AND entity_id = '") +
                    kRepairId + "'"),
              "3|issued|1500.0|paid|cash|1");
    EXPECT_EQ(query("SELECT revision, json_extract(payload_json, '$.writeoff_status') FROM next_entity_cache WHERE "
                    "entity_type = 'repair_parts'"),
              "2|written_off");
    // Stock of 3 less the 1 on the pending line.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_type = 'parts'"),
              "2");
    // With a single payment the name behind the id carries no method; a split adds one for each
    // row.
    EXPECT_EQ(cashRows(),
              uuid5(kIssueOperation, "repair_issue_payment:cash_operation") + "|1500.0|cash|Наличные|Оплата ремонта");
    // The cash row points back to the repair through its entity type and id.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.entity_type'), json_extract(payload_json, '$.entity_id'), "
                    "json_extract(payload_json, '$.category') FROM next_entity_cache WHERE entity_type = "
                    "'cash_operations'"),
              std::string("repair_issue_payment|") + kRepairId + "|Ремонт");
    // The count stands beside plain columns, which SQLite allows; they describe the right row
    // because the count is 1. The operation holds one cash entry and one part line.
    EXPECT_EQ(query("SELECT count(*), json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                    "'$.line_snapshot_hash'), json_array_length(payload_json, '$.cash_entries'), "
                    "json_array_length(payload_json, '$.part_lines') FROM next_entity_cache WHERE entity_type = "
                    "'business_operations'"),
              "1|repair_issue|" + *lineHash + "|1|1");
    // The changed repair, part line, stock and cash row travel in a single event, still waiting to
    // be sent.
    EXPECT_EQ(query("SELECT count(*), status FROM next_outbox_events"), "1|Pending");
    // The intent is kept in app_meta under the operation id. Its summary is made from the inputs,
    // with the spaces around the client name removed.
    EXPECT_EQ(
        query(std::string("SELECT json_extract(value, '$.state'), json_extract(value, '$.summary'), "
                          "json_extract(value, '$.repair_id'), json_extract(value, '$.created_at') FROM "
                          "app_meta WHERE key = 'repair_issue_intent:") +
              kIssueOperation + "'"),
        std::string("QueuedUnacknowledged|Иван Петров — Stels — 1 500 ₽|") + kRepairId + "|" + at);

    const std::vector<RepairIssueIntentRecord> intents = listRepairIssueIntents(*store, kRepairId);
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].operationId, kIssueOperation);
    EXPECT_EQ(intents[0].expectedRevision, 2);
    // Only the length is pinned, so the fields that go into the fingerprint can change without
    // touching this test.
    EXPECT_EQ(intents[0].fingerprint.size(), 64u);
    // The intent names its repair by the cached repair's words, never its
    // identifier: the plain word while the repair holds none, then the
    // problem, then the work (white space collapsed); a repair gone from the
    // cache is the plain word again.
    EXPECT_EQ(intents[0].repairTitle, "Ремонт");
    // Each reseed raises the revision by hand, starting from the 3 the issue left. The title is
    // read at listing time, so it follows these changes although the intent itself is not
    // rewritten.
    seedRepair(Json::object({{"problem_description", "Скрипит \n цепь"}}), 3);
    EXPECT_EQ(listRepairIssueIntents(*store, kRepairId)[0].repairTitle, "Ремонт: Скрипит цепь");
    seedRepair(Json::object({{"problem_description", "Скрипит цепь"}, {"work_description", "Замена цепи"}}), 4);
    EXPECT_EQ(listRepairIssueIntents(*store, kRepairId)[0].repairTitle, "Ремонт: Замена цепи");
    seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}, {"work_description", "Замена цепи"}}), 5, "delete");
    EXPECT_EQ(listRepairIssueIntents(*store, kRepairId)[0].repairTitle, "Ремонт");

    // A second issue meanwhile is refused and changes nothing.
    RepairIssueInputs again = issue();
    // By now the cached repair is a deleted row at revision 5, yet the expected answer is the
    // pending intent. That check must therefore come before those on the repair's state and
    // revision.
    again.operationId = kSecondIssue;
    again.expectedRevision = 3;
    EXPECT_EQ(refusalOf(again), RepairIssuePendingAcknowledgement().what());
    // The same issue again is recognised and writes nothing; the same id
    // with another method is refused.
    const std::string before = dump();
    // The repeated inputs still expect revision 2. The operation id has to be recognised before
    // the revision is compared, or a harmless retry would be refused as stale.
    EXPECT_EQ(buildRepairIssueCommand(*store, issue()).operationId, kIssueOperation);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(refusalOf(issue("Карта")), RepairIssueOperationConflict().what());

    // Acknowledging takes the intent off the list. It works once for each operation, and the
    // second call must throw.
    acknowledgeRepairIssueIntent(*store, kIssueOperation);
    EXPECT_TRUE(listRepairIssueIntents(*store, "").empty());
    try {
        acknowledgeRepairIssueIntent(*store, kIssueOperation);
        ADD_FAILURE() << "a second acknowledgement went through";
    } catch (const StateError& error) {
        // Only a StateError is caught; an exception of another type leaves the test body and is
        // reported as a failure.
        EXPECT_STREQ(error.what(), "Repair issue acknowledgement receipt was not found.");
    }
}

// A part row that keeps its stock under "quantity" (no "qty") is issued from
// that stock, and the new stock is written under the same key.
TEST_F(RepairIssueTest, APartKeepingItsStockUnderQuantityIsIssued) {
    // Stock of 8 less 1 gives 7. json_type returns SQL NULL only for a key that is absent, while a
    // stored JSON null gives the text "null", so the 1 proves that no "qty" key was added.
    seedRow("parts", kPartA,
            Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"quantity", 8}, {"point_id", kRepairPoint}}));
    buildRepairIssueCommand(*store, issue());
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.quantity'), json_type(payload_json, '$.qty') IS NULL FROM "
                    "next_entity_cache WHERE entity_type = 'parts'"),
              "7|1");
}

TEST_F(RepairIssueTest, RefusalsLeaveTheFileUnchanged) {
    // seed changes the stored rows and change alters the inputs; a nullptr leaves that side as it
    // was. The message is compared whole.
    struct Case {
        const char* name;
        std::function<void()> seed;
        std::function<void(RepairIssueInputs&)> change;
        std::string message;
    };
    // Shared by the issued, closed and cancelled cases, which get the same refusal.
    const std::string stateRefusal = "Ремонт уже выдан либо находится в состоянии, из которого выдача запрещена.";
    const Case cases[] = {
        {"issued",
         [&] {
             seedRepair({{"status", "issued"}});
         },
         nullptr, stateRefusal},
        {"closed",
         [&] {
             seedRepair({{"status", "closed"}});
         },
         nullptr, stateRefusal},
        {"cancelled",
         [&] {
             seedRepair({{"status", "cancelled"}});
         },
         nullptr, stateRefusal},
        {"partial but paid in full",
         [&] {
             // Status and sum contradict each other: 1500 of 1500 is paid, so "partial" cannot be
             // right. The next case is the reverse, "paid" with 1000 of 1500.
             seedRepair({{"payment_status", "partial"}, {"paid_amount", 1500}});
         },
         nullptr, "Сохранённый статус оплаты ремонта не соответствует оплаченной сумме."},
        {"paid but short",
         [&] {
             seedRepair({{"payment_status", "paid"}, {"paid_amount", 1000}});
         },
         nullptr, "Сохранённый статус оплаты ремонта не соответствует оплаченной сумме."},
        {"paid above the total",
         [&] {
             // 1600 against a total of 1500 gets its own message and not the one for a status that
             // does not fit the sum.
             seedRepair({{"payment_status", "paid"}, {"paid_amount", 1600}});
         },
         nullptr, "Оплаченная сумма ремонта превышает итоговую."},
        {"partial not held as prepayment",
         [&] {
             // 500 of 1500 does fit "partial", so the earlier check passes. The refusal is about
             // collecting the remaining 1000 on top of such a payment.
             seedRepair({{"payment_status", "partial"}, {"paid_amount", 500}});
         },
         nullptr,
         "A legacy partial repair payment must be reconciled before repair_issue.v2 can collect the remainder."},
        {"reopened without reason",
         [&] {
             // The count is stored as text and must still be read as a number above zero.
             seedRepair({{"reopen_count", "1"}});
         },
         nullptr, "Для повторной выдачи возобновлённого ремонта укажи причину."},
        {"stale revision", nullptr, [](RepairIssueInputs& i) { i.expectedRevision = 1; },
         RepairIssueRevisionConflict().what()},
        {"short stock",
         [&] {
             // The total is raised to 1000 + 2 × 500 = 2000 so that it agrees with the lines;
             // otherwise the total check could refuse first. Stock of 1.5 then falls short of 2,
             // and the message shows the stock with three decimals.
             seedRepair({{"total_amount", 2000}});
             seedPartLine(2, "pending");
             seedRow("parts", kPartA, Json::object({{"name", "Тормоз"}, {"qty", 1.5}}));
         },
         nullptr, "Недостаточно запчасти \"Тормоз\": остаток 1.500, требуется 2."},
        {"unknown write-off", [&] { seedPartLine(1, ""); }, nullptr,
         std::string("Неизвестный статус списания у запчасти ремонта ") + kLineP + ". Обновите данные перед выдачей."},
        {"total off the lines",
         [&] {
             // The lines still add up to 1500, so a stored total of 1400 is refused and not
             // corrected.
             seedRepair({{"total_amount", 1400}});
         },
         nullptr,
         "Repair total no longer matches its immutable service and part lines. Synchronize before issuing it."},
        {"balance too small", nullptr, [](RepairIssueInputs& i) { i.paymentLabel = "Баланс"; },
         "Insufficient client balance: available 100.00, required 1500.00."},
        {"split of one method", nullptr,
         [](RepairIssueInputs& i) {
             // The sum is right, but a share of zero does not count as a method, which leaves only
             // cash.
             i.paymentSplit = RepairPaymentSplit{{"cash", Money::fromKopecks(150000)}, {"card", Money::fromKopecks(0)}};
         },
         "Разделить оплату можно на два или три способа: наличные, карту и перевод."},
        {"split with bonus", nullptr,
         [](RepairIssueInputs& i) {
             // 1000 + 500 is the full 1500, so the sum is not the reason: bonus is not among the
             // methods a split may use.
             i.paymentSplit =
                 RepairPaymentSplit{{"cash", Money::fromKopecks(100000)}, {"bonus", Money::fromKopecks(50000)}};
         },
         "Разделить оплату можно на два или три способа: наличные, карту и перевод."},
        {"split short", nullptr,
         [](RepairIssueInputs& i) {
             // 1000.00 + 499.99 = 1499.99, one kopeck short. Both methods are allowed, so this
             // reaches the check of the sum, and the message names the amount to collect.
             i.paymentSplit =
                 RepairPaymentSplit{{"cash", Money::fromKopecks(100000)}, {"card", Money::fromKopecks(49999)}};
         },
         "Наличные, карта и перевод вместе должны дать остаток к оплате "
         "1 500 ₽"
         "."},
        {"no repair id", nullptr, [](RepairIssueInputs& i) { i.repair.local_repair_id = " "; },
         "Не найден серверный идентификатор ремонта."},
        {"long reason", nullptr, [](RepairIssueInputs& i) { i.auditReason = std::string(501, 'a'); },
         "Причина должна быть не длиннее 500 символов."},
    };
    // The cases share one operation id, which works only because a refused issue leaves no trace
    // of it. A case that went through by mistake would also disturb those after it.
    for (const Case& c : cases) {
        // Seeding comes before refusalOf takes its first dump, so the seeded changes are not
        // mistaken for something the refused issue wrote.
        if (c.seed) c.seed();
        RepairIssueInputs inputs = issue();
        if (c.change) c.change(inputs);
        EXPECT_EQ(refusalOf(inputs), c.message) << c.name;
        // Back to the seeded repair for the next case.
        seedRepair({});
        // The repair, its part line and the part's stock are the only rows the cases change. A new
        // case that touches another row must have it restored here as well.
        seedPartLine(1, "pending");
        seedRow("parts", kPartA,
                Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"qty", 3}, {"point_id", kRepairPoint}}));
    }
}

TEST_F(RepairIssueTest, BalanceAndSplitPayments) {
    // A split of 1000 cash and 500 card: two rows with ids of their method.
    RepairIssueInputs split = issue("Наличные");
    // " Cash " must be read as cash despite its case and spaces, and the zero transfer is dropped
    // without a row. What remains, 1000 + 500, covers the 1500 due.
    split.paymentSplit = RepairPaymentSplit{{" Cash ", Money::fromKopecks(100000)},
                                            {"card", Money::fromKopecks(50000)},
                                            {"transfer", Money::fromKopecks(0)}};
    buildRepairIssueCommand(*store, split);
    // The method in its plain form ends the name behind each id, so the two rows of one operation
    // cannot share an id.
    EXPECT_EQ(cashRows(), uuid5(kIssueOperation, "repair_issue_payment:cash_operation:card") +
                              "|500.0|card|Карта|Оплата ремонта\n" +
                              uuid5(kIssueOperation, "repair_issue_payment:cash_operation:cash") +
                              "|1000.0|cash|Наличные|Оплата ремонта");
    // The repair holds one method field, so a split is stored there as "mixed"; the cash rows keep
    // the separate methods.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.payment_method') FROM next_entity_cache WHERE entity_type = "
                    "'repairs'"),
              "mixed");
}

TEST_F(RepairIssueTest, ABalancePaymentDebitsTheClientAndWritesNoCashRow) {
    // The default balance of 100 would be refused. With 2000 the issue leaves 2000 − 1500 = 500
    // and raises the client's revision from 4 to 5.
    seedRow("clients", kRepairClient, Json::object({{"id", kRepairClient}, {"balance", 2000}}), 4);
    buildRepairIssueCommand(*store, issue("Баланс"));
    // The money was taken from the balance, so a cash row would count it a second time.
    EXPECT_EQ(cashRows(), "");
    EXPECT_EQ(query("SELECT revision, json_extract(payload_json, '$.balance') FROM next_entity_cache WHERE "
                    "entity_type = 'clients'"),
              "5|500.0");
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.payment_method') FROM next_entity_cache WHERE entity_type = "
                    "'repairs'"),
              "client_balance");
}

TEST_F(RepairIssueTest, WarrantyPrepaidAndAlreadyWrittenOffRepairs) {
    // A warranty repair is issued unpaid without a method or a cash row.
    RepairIssueInputs warranty = issue();
    // The warranty source is set in the inputs alone; the stored repair does not carry it. The
    // inputs still bring a payment label, which must be ignored.
    warranty.repair.warranty_source_repair_id = "0d000000-0000-4000-8000-0000000000ff";
    buildRepairIssueCommand(*store, warranty);
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.payment_status'), json_extract(payload_json, "
                    "'$.payment_method') IS NULL FROM next_entity_cache WHERE entity_type = 'repairs'"),
              "unpaid|1");
    EXPECT_EQ(cashRows(), "");
    // A new operation id keeps this from being recognised as a repeat of the first issue.
    warranty.operationId = kSecondIssue;
    // Cash and card adding up to 1500 would be a valid split for an ordinary repair, so the
    // refusal comes from the warranty. The first issue's intent is still waiting, which means the
    // split is checked before it.
    warranty.paymentSplit =
        RepairPaymentSplit{{"cash", Money::fromKopecks(100000)}, {"card", Money::fromKopecks(50000)}};
    EXPECT_EQ(errorOf(warranty), "Разделить оплату можно на два или три способа: наличные, карту и перевод.");
}

TEST_F(RepairIssueTest, AFullyPrepaidRepairCollectsNothing) {
    // Paid 1500 of 1500 leaves nothing to collect, so the issue needs no payment of its own.
    seedRepair({{"payment_status", "paid"}, {"paid_amount", 1500}, {"payment_method", "card"}});
    seedPartLine(1, "sold");
    RepairIssueInputs split = issue();
    // Each share is 100 kopecks, 2 ₽ together, while the amount due is 0. A split is not quietly
    // ignored when nothing is left to pay.
    split.paymentSplit = RepairPaymentSplit{{"cash", Money::fromKopecks(100)}, {"card", Money::fromKopecks(100)}};
    EXPECT_EQ(refusalOf(split),
              "Наличные, карта и перевод вместе должны дать остаток к оплате "
              "0 ₽"
              ".");
    // The same inputs without a split go through: the label alone asks for no money.
    buildRepairIssueCommand(*store, issue());
    EXPECT_EQ(cashRows(), "");
    // The part already sold is neither written again nor taken off stock.
    EXPECT_EQ(query("SELECT revision FROM next_entity_cache WHERE entity_type = 'repair_parts'"), "1");
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_type = 'parts'"),
              "3");
    // The method of the earlier payment stays; the label of these inputs, cash by default, must
    // not replace it.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.payment_method') FROM next_entity_cache WHERE entity_type = "
                    "'repairs'"),
              "card");
}

// The save sums exact kopeck line amounts: 0.5 × 2.01 is 1.01 there, though
// the snapshot's double rounding writes 1.00.
TEST_F(RepairIssueTest, AStoredTotalOfExactLineAmountsIsIssued) {
    // The exact product is 1.005, which rounds half up to 1.01. The nearest double lies just below
    // 1.005 and rounds to 1.00, so the total check has to accept the exact sum.
    seedRepair({{"total_amount", 1.01}});
    // Both default lines go, so the new service line alone makes up the total.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type IN ('repair_services', 'repair_parts')");
    seedRow("repair_services", kLineA,
            Json::object(
                {{"id", kLineA}, {"repair_id", kRepairId}, {"service_id", kServiceA}, {"qty", 0.5}, {"price", 2.01}}));
    RepairIssueInputs inputs = issue();
    // The caller's price must follow the seeded total, 101 kopecks instead of 150000.
    inputs.repair.price = Money::fromKopecks(101);
    EXPECT_EQ(errorOf(inputs), "<no error>");
    // The business operation keeps the snapshot's 1.00 while the cash row below takes the 1.01
    // that was due, so the two may differ by a kopeck.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.service_lines[0].line_total') FROM next_entity_cache WHERE "
                    "entity_type = 'business_operations'"),
              "1.00");
    // Skips the row id: a UUID has 36 characters, and the separator is the 37th.
    EXPECT_EQ(cashRows().substr(37), "1.01|cash|Наличные|Оплата ремонта");
}

// A line of another repair whose payload no longer decodes is not read at
// all: this repair is still issued.
TEST_F(RepairIssueTest, ABrokenLineOfAnotherRepairDoesNotStopTheIssue) {
    seedRepair(Json::object());
    const char* otherLine = "3d000000-0000-4000-8000-00000000000d";
    seedRow("repair_services", otherLine,
            Json::object({{"id", otherLine},
                          {"repair_id", "0d000000-0000-4000-8000-0000000000ff"},
                          {"service_id", kServiceA},
                          {"qty", 1},
                          {"price", 1}}));
    // Only the payload of this one row is cut to invalid JSON. Parsing it would throw, so the
    // issue succeeds only if the row is passed over without being decoded.
    db().execute("UPDATE next_entity_cache SET payload_json = '{' WHERE entity_id = ?", {std::string(otherLine)});
    EXPECT_EQ(errorOf(issue()), "<no error>");
}

// Issued, reopened, its payment returned by a correction, and issued again
// with a payment: the second issue's cash row stands beside the first one
// (ids of the repair alone would overwrite it).
TEST_F(RepairIssueTest, ASecondIssueAfterAReopenKeepsTheFirstCashRow) {
    buildRepairIssueCommand(*store, issue());
    // Without this the waiting intent would refuse the second issue, whatever the state of the
    // repair.
    acknowledgeRepairIssueIntent(*store, kIssueOperation);
    RepairStatusInputs reopen;
    reopen.operationId = kReopenOperation;
    reopen.employee = master;
    reopen.point = point;
    reopen.reopen = true;
    reopen.repair.local_repair_id = kRepairId;
    // The first issue raised the revision from 2 to 3, and the reopen has to name the one now
    // stored.
    reopen.repair.revision = 3;
    reopen.repair.status = "issued";
    reopen.status = "in_progress";
    reopen.reason = "Клиент вернулся: снова скрипит";
    buildRepairStatusCommand(*store, reopen);
    // The payload is read back and only the two payment fields are changed, so the reopen_count of
    // 1 survives; seedRepair would drop it.
    Json stored = payloadOf("repairs", kRepairId);
    EXPECT_EQ(stored.at("reopen_count"), 1);
    stored["paid_amount"] = 0;
    stored["payment_status"] = "unpaid";
    // Stands in for the correction by writing the row directly, which adds no business operation.
    // The second issue must then expect revision 5.
    seedRow("repairs", kRepairId, stored, 5);

    RepairIssueInputs second = issue("Карта");
    second.operationId = kSecondIssue;
    second.expectedRevision = 5;
    second.repair.revision = 5;
    // The reopen count now comes from a real reopen. The refusal writes nothing, so the same
    // operation id can be used again once a reason is given.
    EXPECT_EQ(refusalOf(second), "Для повторной выдачи возобновлённого ремонта укажи причину.");
    second.auditReason = "Повторная выдача после доработки";
    EXPECT_EQ(errorOf(second), "<no error>");
    // The subquery sorts the rows before group_concat joins them. Two methods in the result show
    // that the first cash row is still there next to the new card row.
    EXPECT_EQ(query("SELECT group_concat(json_extract(payload_json, '$.payment_method'), ',') FROM (SELECT "
                    "payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY "
                    "json_extract(payload_json, '$.payment_method'))"),
              "card,cash");
    // The first issue, the reopen and the second issue each leave one.
    EXPECT_EQ(query("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'business_operations'"), "3");
}

}  // namespace
}  // namespace nurv::testing
