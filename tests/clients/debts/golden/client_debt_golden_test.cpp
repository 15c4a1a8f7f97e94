// The payloads of the debt an administrator charges a client by hand, byte
// for byte as they are stored for delivery, and the debt row cached beside
// them, over amounts whole, with kopecks, small, large and a sum that is
// inexact as a double, with and without a bike. NURV_RECORD_GOLDEN=1 writes
// the file anew.

#include "clients/debts/client_debt_creation.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <optional>
#include <sstream>
#include <string>

#include "debts/client_debt_fixture.h"
#include "support/golden_text.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/clients/debts/golden/client_debt_commands.golden";
}

class ClientDebtGoldenTest : public ClientDebtDatabaseTest {
protected:
    void SetUp() override {
        ClientDebtDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-01-01T10:30:00Z"));
    }

    // The events staged and the debt row cached by one debt; the row's id,
    // derived from the drawn operation id, is written as such.
    void write(const std::string& title, double amount, const std::optional<std::string>& bike) {
        out << "# " << title << " " << jsonTextForm(Json(amount)) << "\n";
        ClientDebtInputs in = inputs(amount);
        in.inventoryId = bike;
        const std::string operationId = createClientDebt(*store, in);
        const std::string debtId = deriveNameBasedUuid(operationId, "client-debt");
        std::ostringstream rows;
        for (const Json& row : db().query("SELECT entity_type, operation, payload_json FROM next_outbox_events "
                                          "ORDER BY created_at, rowid")) {
            rows << "event " << jsonTextForm(row.at("entity_type")) << " | " << jsonTextForm(row.at("operation"))
                 << " | " << jsonTextForm(row.at("payload_json")) << "\n";
        }
        for (const Json& row : db().query("SELECT entity_id, operation, payload_json FROM next_entity_cache WHERE "
                                          "entity_type = 'client_debts' ORDER BY rowid")) {
            rows << "row " << jsonTextForm(row.at("entity_id")) << " | " << jsonTextForm(row.at("operation")) << " | "
                 << jsonTextForm(row.at("payload_json")) << "\n";
        }
        std::string text = rows.str();
        for (std::size_t at = text.find(debtId); at != std::string::npos; at = text.find(debtId, at))
            text.replace(at, debtId.size(), "<the debt of the operation>");
        out << text;
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM next_entity_cache WHERE entity_type IN ('client_debts', 'business_operations')");
    }

    std::ostringstream out;
};

TEST_F(ClientDebtGoldenTest, TheClientDebtCommandsPayloadsAreTheRecordedOnesByteForByte) {
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        write("debt", amount, std::nullopt);
        write("debt for a bike", amount, std::string(kDebtBike));
    }
    RandomIds ids;
    expectGoldenText(ids.masked(out.str()), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
