/*
 * Runs the details update, the admin correction and the payment method correction against a seeded
 * repair database, and checks stored rows, the outbox and exact error texts. A test seeds one
 * repair at revision 3, builds inputs that expect revision 3 and hands them to a build function
 * together with the store. Results are read back through payloadOf for one entity, sqlite3Output
 * for a query, or dump for a before and after comparison. An accepted command raises the repair to
 * revision 4, so a further call in the same test either expects 4 or repeats the first operation
 * id.
 */
#include "core/base/errors.h"
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"
#include "repairs/operations/details/repair_details_commands.h"
#include "repairs/operations/payment/repair_payment_method_correction.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Fixed, so that calling details twice gives the same operation id; a test that wants a separate
// command must override it.
constexpr const char* kDetailsOperation = "7e000000-0000-4000-8000-0000000000d1";

class RepairSmallOperationsTest : public RepairDatabaseTest {
protected:
    // Seeding again within a test puts the repair back to a known payload and to revision 3, which
    // the inputs built below expect.
    void seedRepair(const Json& extra, std::int64_t revision = 3) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "in_progress"},
                                     {"point_id", kRepairPoint},
                                     {"payment_status", "unpaid"},
                                     {"payment_method", "cash"},
                                     {"paid_amount", 0}});
        // Keys in extra replace the defaults and the rest stay, so a test names only what matters
        // to it, such as an empty point_id.
        payload.update(extra);
        seedRow("repairs", kRepairId, payload, revision);
    }
    // Matches what seedRepair stores. Only the bike name varies, so two calls with different names
    // give one operation id with two payloads, which is how id reuse is provoked.
    RepairDetailsInputs details(const char* bike) const {
        RepairDetailsInputs inputs;
        inputs.bikeName = bike;
        inputs.expectedRevision = 3;
        inputs.operationId = kDetailsOperation;
        inputs.employee = master;
        inputs.point = point;
        inputs.problemDescription = "Скрип";
        inputs.repairId = kRepairId;
        return inputs;
    }
    RepairPaymentMethodCorrectionInputs payment(const char* method) const {
        RepairPaymentMethodCorrectionInputs inputs;
        // The inputs hold a pointer, so the login must outlive them; the fixture's member does.
        inputs.login = &login;
        inputs.operationId = "7e000000-0000-4000-8000-0000000000f1";
        inputs.employee = master;
        inputs.method = method;
        inputs.point = point;
        inputs.expectedRevision = 3;
        // Only the id is filled in. The tests vary status and paid amount in the stored row alone,
        // so the different outcomes come from the store and not from this record.
        inputs.repair.local_repair_id = kRepairId;
        return inputs;
    }
    template <typename Run>
    std::string errorOf(Run run) {
        // The message is returned as text so that refusals can be compared in tables. If nothing
        // is thrown, the marker at the end turns a missing refusal into a readable mismatch.
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    }
};

// The steps build on each other: the first write moves the row to revision 4, and the later calls
// are judged against that state.
TEST_F(RepairSmallOperationsTest, DetailsUpdateReplayReuseAndConflict) {
    seedRepair(Json::object());
    buildRepairDetailsCommand(*store, details("Stels"));
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("bike_description"), "Stels");
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("revision"), 4);
    const std::string before = dump();
    // A replay still expects revision 3 while the row stands at 4. Getting the id back instead of
    // a conflict shows that a known operation id is recognised before the revision is compared.
    EXPECT_EQ(buildRepairDetailsCommand(*store, details("Stels")).operationId, kDetailsOperation);
    EXPECT_EQ(dump(), before);
    // Here too the expected revision is behind, yet the reused id is what gets reported.
    EXPECT_EQ(errorOf([&] { buildRepairDetailsCommand(*store, details("Merida")); }),
              "Repair details operation id is already used by another payload.");
    RepairDetailsInputs stale = details("Merida");
    stale.operationId = "7e000000-0000-4000-8000-0000000000d2";
    // Caught by type and not through errorOf, because the type matters here as well as the text:
    // another exception would escape and fail the test.
    try {
        buildRepairDetailsCommand(*store, stale);
        FAIL();
    } catch (const RepairRevisionConflict& conflict) {
        EXPECT_STREQ(conflict.what(), "Repair changed locally: expected revision 3, actual revision 4.");
    }
    // With the revision brought up to date and an unused operation id, the name is the only thing
    // left to refuse. The admin correction below accepts the same 256 letters, so this limit
    // belongs to the details update.
    stale.expectedRevision = 4;
    stale.bikeName = std::string(256, 'b');
    EXPECT_EQ(errorOf([&] { buildRepairDetailsCommand(*store, stale); }),
              "Название велосипеда в ремонте слишком длинное.");
    // The snapshot dates from just after the first write, so this covers the replay and the three
    // refusals together.
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairSmallOperationsTest, DetailsUpdateChecksThePoint) {
    seedRepair(Json::object({{"point_id", "0a000000-0000-4000-8000-0000000000ff"}}));
    EXPECT_EQ(errorOf([&] { buildRepairDetailsCommand(*store, details("Stels")); }),
              "Ремонт относится к другой точке.");
    // An empty stored point does not count as another point, so the update goes through.
    seedRepair(Json::object({{"point_id", ""}}));
    EXPECT_NO_THROW(buildRepairDetailsCommand(*store, details("Stels")));
}

// The checks the details update and the payment method correction share.
TEST_F(RepairSmallOperationsTest, SharedChecksOfTheSmallOperations) {
    // The repair sits at a foreign point on purpose. A zero revision or an overlong reason still
    // gets its own message, which shows that those checks come before the point check.
    seedRepair(Json::object({{"point_id", "0a000000-0000-4000-8000-0000000000ff"}}));
    const std::string before = dump();
    RepairDetailsInputs unrevised = details("Stels");
    unrevised.expectedRevision = 0;
    RepairDetailsInputs longReason = details("Stels");
    // 501 characters remain after trimming.
    longReason.auditReason = "  " + std::string(501, 'r') + "  ";
    RepairPaymentMethodCorrectionInputs unrevisedPayment = payment("card");
    unrevisedPayment.expectedRevision = 0;
    // The lambdas capture by reference and run only in the loop below, so the inputs must stay
    // unchanged until then; longReason is altered after it.
    const std::pair<std::function<void()>, const char*> rows[] = {
        {[&] { buildRepairDetailsCommand(*store, unrevised); }, "Expected repair revision must be positive."},
        {[&] { buildRepairDetailsCommand(*store, longReason); }, "Причина должна быть не длиннее 500 символов."},
        {[&] { buildRepairDetailsCommand(*store, details("Stels")); }, "Ремонт относится к другой точке."},
        {[&] { buildRepairPaymentMethodCorrection(*store, unrevisedPayment); },
         "Expected repair revision must be positive."},
        {[&] { buildRepairPaymentMethodCorrection(*store, payment("card")); }, "Ремонт относится к другой точке."},
    };
    for (const auto& [run, message] : rows) EXPECT_EQ(errorOf(run), message);
    EXPECT_EQ(dump(), before);
    // 500 characters after trimming are accepted.
    seedRepair(Json::object());
    longReason.auditReason = "  " + std::string(500, 'r') + "  ";
    buildRepairDetailsCommand(*store, longReason);
    // The query has no WHERE clause, so an event left behind by a refused command would add
    // another line to the output.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT length(json_extract(payload_json, '$.audit_reason')) FROM "
                            "next_outbox_events"),
              "500");
}

TEST_F(RepairSmallOperationsTest, AdminCorrectionWithOnlyAnIssueTime) {
    seedRepair(Json::object({{"bike_description", "Старый"}}));
    RepairAdminCorrectionInputs inputs;
    inputs.expectedRevision = 3;
    inputs.employee = master;
    inputs.repairId = kRepairId;
    // Revision, employee and repair id alone change nothing, and that is refused instead of being
    // written as an empty correction.
    EXPECT_EQ(errorOf([&] { buildRepairAdminCorrectionCommand(*store, inputs); }), "В ремонте ничего не изменено.");
    inputs.issuedAt = *Instant::parseIso8601("2026-01-02T10:00:00Z");
    inputs.bikeName = std::string(256, 'b');
    const BusinessOperationResult first = buildRepairAdminCorrectionCommand(*store, inputs);
    const Json repair = payloadOf("repairs", kRepairId);
    // One issue time fills three stamps, although the stored status is in_progress. The text gains
    // milliseconds: 10:00:00Z is stored as 10:00:00.000Z.
    for (const char* key : {"issued_at", "closed_at", "completed_at"}) {
        EXPECT_EQ(repair.at(key), "2026-01-02T10:00:00.000Z") << key;
    }
    EXPECT_EQ(repair.at("revision"), 4);
    EXPECT_EQ(repair.at("bike_description"), std::string(256, 'b'));
    // The first correction raised the revision, so the repeat must expect 4. The test sets no
    // operation id, and the repeat gets another one, so it is a new command and not a replay.
    inputs.expectedRevision = 4;
    EXPECT_NE(buildRepairAdminCorrectionCommand(*store, inputs).operationId, first.operationId);
}

TEST_F(RepairSmallOperationsTest, PaymentMethodOfAnUntouchedRepair) {
    seedRepair(Json::object());
    // The Russian word goes in, the code "card" is stored.
    buildRepairPaymentMethodCorrection(*store, payment("Карта"));
    EXPECT_EQ(payloadOf("repairs", kRepairId).at("payment_method"), "card");
    // Nothing has been paid yet, so the change must not create a cash operation.
    EXPECT_EQ(sqlite3Output(file(), "SELECT count(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              "0");
    const std::string before = dump();
    EXPECT_EQ(buildRepairPaymentMethodCorrection(*store, payment("Карта")).operationId,
              "7e000000-0000-4000-8000-0000000000f1");
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairSmallOperationsTest, PaymentMethodRefusals) {
    seedRepair(Json::object());
    // A payment row for a repair that is neither issued nor paid is a contradiction, and the
    // correction refuses to go on with it. The unchanged method and the unsupported one still get
    // their own messages, so those checks come first.
    seedRow(
        "cash_operations", "4c000000-0000-4000-8000-00000000000c",
        Json::object({{"entity_type", "repair_issue_payment"}, {"entity_id", kRepairId}, {"payment_method", "cash"}}));
    const std::string before = dump();
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, payment("Карта")); }),
              "У незакрытого ремонта найдена финансовая проекция. Синхронизируйте данные и повторите.");
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, payment("Наличные")); }),
              "У ремонта уже выбран этот способ оплаты.");
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, payment("бонусы")); }),
              "Для корректировки доступны наличные, карта или перевод.");
    RepairPaymentMethodCorrectionInputs longReason = payment("card");
    longReason.reason = std::string(501, 'r');
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, longReason); }),
              "Причина корректировки не должна превышать 500 символов.");
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairSmallOperationsTest, PaymentMethodOfAnIssuedPaidRepairRewritesItsPaymentRows) {
    // Once the repair is issued and paid, the same inputs become a financial correction, with its
    // own refusal text for the method and a check of the user's role.
    seedRepair(Json::object({{"status", "issued"}, {"payment_status", "paid"}, {"paid_amount", 1000}}));
    seedRow(
        "cash_operations", "4c000000-0000-4000-8000-00000000000c",
        Json::object({{"entity_type", "repair_issue_payment"}, {"entity_id", kRepairId}, {"payment_method", "cash"}}));
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, payment("Баланс")); }),
              "Для финансовой корректировки доступны наличные, карта или перевод.");
    // A copy of the fixture's login with only the role changed, so the role alone explains the
    // refusal.
    LoginRecord staff = login;
    staff.role = "employee";
    RepairPaymentMethodCorrectionInputs byStaff = payment("card");
    byStaff.login = &staff;
    EXPECT_EQ(errorOf([&] { buildRepairPaymentMethodCorrection(*store, byStaff); }),
              "Изменять способ уже принятой оплаты ремонта может только администратор.");
    buildRepairPaymentMethodCorrection(*store, payment("card"));
    const Json cash = payloadOf("cash_operations", "4c000000-0000-4000-8000-00000000000c");
    EXPECT_EQ(cash.at("payment_method"), "card");
    EXPECT_EQ(cash.at("payment_type_display"), "Карта");
    // The cash row has a revision of its own, which the rewrite raises along with the code and the
    // label.
    EXPECT_EQ(cash.at("revision"), 2);
}

}  // namespace
}  // namespace nurv::testing
