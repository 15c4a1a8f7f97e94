// The payloads the repair writers stage and queue and the rows they cache,
// byte for byte as they are stored: a repair's save with its lines, its
// prepayment, its issue, a cancellation's refund, a financial correction and
// the legacy mode's repair row, over amounts whole, with kopecks, small,
// large and a sum inexact as a double. The golden file was recorded from the
// writers before their money became one value; a change of any byte fails
// here. NURV_RECORD_GOLDEN=1 writes the file anew.

#include "repairs/operations/cancel/repair_cancel_command.h"
#include "repairs/operations/correction/repair_financial_correction.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/operations/legacy/save_legacy_repair.h"
#include "repairs/operations/prepayment/record_repair_prepayment.h"

#include "support/golden_text.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "../repair_fixture.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/repairs/operations/golden/repair_payloads.golden";
}

// The n-th fixed id of a kind: "<prefix>000000-0000-4000-8000-0000000001nn".
std::string fixedId(const char* prefix, int n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%012d", 100 + n);
    return std::string(prefix) + "000000-0000-4000-8000-" + tail;
}

class RepairPayloadsGoldenTest : public RepairDatabaseTest {
protected:
    void SetUp() override {
        RepairDatabaseTest::SetUp();
        clock.setNow(Instant::fromMillisSinceEpoch(1767258000000));  // 2026-01-01T09:00:00Z
        seedRow("parts", kPartA,
                Json::object({{"id", kPartA}, {"name", "Тормоз"}, {"qty", 1000}, {"point_id", kRepairPoint}}));
        seedRow("clients", kRepairClient, Json::object({{"id", kRepairClient}, {"balance", 0}}));
    }

    // A new repair of the amount per line: a service once, a service twice
    // and a part once.
    void saveRepair(int n, double amount, const std::string& status) {
        RepairAggregateSaveInputs inputs = newRepairInputs();
        inputs.operationId = fixedId("a1", n);
        inputs.repairId = fixedId("a2", n);
        inputs.services = {RepairServiceLine{fixedId("a3", n), kServiceA, "Настройка", 1, Money::fromRoubles(amount)},
                           RepairServiceLine{fixedId("a4", n), kServiceB, "Смазка", 2, Money::fromRoubles(amount)}};
        inputs.parts = {RepairPartLine{fixedId("a5", n), kPartA, 1, Money::fromRoubles(amount)}};
        inputs.status = status;
        inputs.workText = "Настройка, Смазка, 1 x Тормоз";
        inputs.occurredAt = clock.now();
        buildRepairAggregateSaveCommand(*store, inputs);
    }
    RepairRecord cachedRepair(int n) {
        RepairRecord repair;
        const std::string id = fixedId("a2", n);
        repair.local_repair_id = id;
        repair.revision = db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_id = ?", {Json(id)})
                              .get<std::int64_t>();
        return repair;
    }
    void prepay(int n, double amount, const char* method) {
        RepairPrepaymentInputs inputs;
        inputs.login = &login;
        inputs.master = master;
        inputs.occurredAt = clock.now();
        inputs.operationId = fixedId("b1", n);
        inputs.method = method;
        inputs.amount = Money::fromRoubles(amount);
        inputs.point = point;
        inputs.repair = cachedRepair(n);
        recordRepairPrepayment(*store, inputs);
    }
    // The rest of the repair paid at its issue, split over cash and card.
    void issue(int n, double cash, double card) {
        RepairIssueInputs inputs;
        inputs.login = &login;
        inputs.master = master;
        inputs.repair = cachedRepair(n);
        inputs.expectedRevision = inputs.repair.revision;
        inputs.occurredAt = clock.now();
        inputs.operationId = fixedId("b2", n);
        inputs.paymentLabel = "Наличные";
        inputs.point = point;
        inputs.repair.status = "ready";
        inputs.repair.client_name = "Иван Петров";
        inputs.repair.bike_name = "Stels";
        inputs.paymentSplit =
            RepairPaymentSplit{{"cash", Money::fromRoubles(cash)}, {"card", Money::fromRoubles(card)}};
        buildRepairIssueCommand(*store, inputs);
    }
    void correct(int n, double amount, double paid) {
        RepairFinancialCorrectionInputs inputs;
        inputs.login = &login;
        inputs.operationId = fixedId("b3", n);
        inputs.repairId = fixedId("a2", n);
        inputs.expectedRevision = cachedRepair(n).revision;
        inputs.point = point;
        inputs.employee = master;
        inputs.occurredAt = clock.now();
        inputs.services = {RepairServiceLine{fixedId("a3", n), kServiceA, "Настройка", 1, Money::fromRoubles(amount)}};
        inputs.totalAmount = Money::fromRoubles(amount);
        inputs.paidAmount = Money::fromRoubles(amount);
        inputs.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(paid)}};
        inputs.newSplit = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(amount)}};
        inputs.adjustmentMethod = "cash";
        inputs.reason = "Скидка постоянному клиенту";
        inputs.workDescription = "Настройка";
        buildRepairFinancialCorrection(*store, inputs);
    }
    void cancel(int n) {
        RepairCancelInputs inputs;
        inputs.login = &login;
        inputs.operationId = fixedId("b4", n);
        inputs.employee = master;
        inputs.point = point;
        inputs.reason = "Клиент передумал";
        inputs.refundMethod = "cash";
        inputs.repair = cachedRepair(n);
        buildRepairCancelCommand(*store, inputs);
    }
    void saveLegacy(double amount) {
        LegacyRepairInputs inputs;
        ClientRecord client;
        client.id = 42;
        client.last_name = "Иванов";
        client.first_name = "Пётр";
        inputs.client = client;
        inputs.bikeText = "Stels";
        inputs.problemText = "Скрипит";
        inputs.deviceId = "vantle-1-abcdef01";
        inputs.labour = Money::fromRoubles(amount);
        inputs.partsAmount = Money::fromRoubles(amount);
        inputs.total = Money::fromRoubles(amount + amount);
        inputs.employee = master;
        inputs.acceptedAt = clock.now();
        inputs.paymentStatus = "unpaid";
        inputs.paymentMethod = "cash";
        inputs.point = point;
        saveLegacyRepair(*database, clock, inputs);
    }

    std::string storedPayloads() {
        std::ostringstream out;
        const auto lines = [&](const std::string& title, const std::string& sql) {
            out << "## " << title << "\n" << sqlite3Output(file(), sql) << "\n";
        };
        lines("next_outbox_events",
              "SELECT entity_type, operation, payload_json FROM next_outbox_events ORDER BY created_at, rowid");
        lines("next_entity_cache",
              "SELECT entity_type, entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type <> "
              "'parts' ORDER BY entity_type, entity_id");
        lines("outbox_operations",
              "SELECT operation_type, table_name, payload_json FROM outbox_operations ORDER BY created_at, rowid");
        lines("repair_cache", "SELECT * FROM repair_cache ORDER BY rowid");
        // The random tail of a legacy repair's local id.
        static const std::regex random("(vantle_[0-9]{13}_)[0-9a-f]{6}");
        return std::regex_replace(out.str(), random, "$1<random>");
    }
};

TEST_F(RepairPayloadsGoldenTest, TheRepairWritersPayloadsAreTheRecordedOnesByteForByte) {
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    int n = 0;
    for (const double amount : amounts) {
        ++n;
        // Four times the amount: prepaid once, the rest at the issue, then
        // corrected down to one service of the amount.
        saveRepair(n, amount, "ready");
        prepay(n, amount, "card");
        issue(n, amount + amount, amount);
        correct(n, amount, amount + amount + amount + amount);
        // A second repair prepaid and cancelled with a refund.
        saveRepair(n + 50, amount, "in_progress");
        prepay(n + 50, amount, "cash");
        cancel(n + 50);
        saveLegacy(amount);
        clock.advance(std::chrono::seconds(1));
    }

    const std::string payloads = storedPayloads();
    expectGoldenText(payloads, goldenFile());
}

}  // namespace
}  // namespace nurv::testing
