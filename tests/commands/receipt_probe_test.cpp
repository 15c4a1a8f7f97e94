/*
 * Pins both halves of the receipt probe: which answers the decoder accepts and what the builder
 * puts into the query, headers and body. Refusals run as table rows through one helper that turns
 * the outcome of a call into text. The rows compare that text exactly, so a reworded error message
 * fails here as well as a changed rule.
 */
#include "commands/wire/receipt_probe.h"

#include "command_fixtures.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// An ArgumentError gets a prefix, so a row also fixes which of the two error types is raised. An
// exception of another type is not caught here and fails the running test.
std::string probeTestRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const ContractFormatError& error) {
        return error.what();
    } catch (const ArgumentError& error) {
        return std::string("argument: ") + error.what();
    }
    return "accepted";
}

Json probeTestAnswer(bool found, const Json& identity, bool retry, const Json& receipt) {
    return Json::object(
        {{"found", found}, {"identity_match", identity}, {"retry_allowed", retry}, {"receipt", receipt}});
}

TEST(ReceiptProbeTest, DecodingTheFourShapesAndTheirRefusals) {
    const Json applied = testing::readCommandFixture("wire/applied_receipt.json");
    // Turns the applied receipt into a pending one. Its retryable flag of true is what the two
    // pending rows set against retry_allowed: false is refused, true is accepted.
    Json pending = applied;
    for (const char* key : {"server_revision", "applied_at", "change_cursor"}) pending[key] = nullptr;
    pending["status"] = "pending_external";
    pending["reason_code"] = "payment_pending";
    pending["message_key"] = "payment.pending";
    pending["retryable"] = true;
    pending["authoritative_entities"] = Json::array();
    // An answer may leave schema_version out but may not spell out 1: the same body without the
    // key passes in the first row.
    Json explicitOne = probeTestAnswer(false, nullptr, true, nullptr);
    explicitOne["schema_version"] = 1;
    Json explicitTwo = probeTestAnswer(false, nullptr, true, nullptr);
    explicitTwo["schema_version"] = 2;
    Json withoutReceipt = probeTestAnswer(false, nullptr, true, nullptr);
    withoutReceipt.erase("receipt");
    // The receipt's version follows the answer's version, not the wire flag alone: with wire2
    // true, this receipt is accepted in an answer marked 2 and refused in one without a version.
    Json receipt2 = applied;
    receipt2["schema_version"] = 2;
    Json twoWithReceipt2 = probeTestAnswer(true, true, false, receipt2);
    twoWithReceipt2["schema_version"] = 2;
    Json foundText = probeTestAnswer(false, nullptr, true, nullptr);
    foundText["found"] = "no";
    struct Row {
        const char* name;
        Json answer;
        bool wire2;
        const char* result;
    };
    // Read the arguments as found, identity, retry, receipt. The accepted shapes are false, null,
    // true, null for a missing operation; true, false, false, null for another hash; true, true,
    // true, null for a known one without a receipt; and true, true with a receipt that agrees with
    // retry.
    const Row rows[] = {
        {"missing", probeTestAnswer(false, nullptr, true, nullptr), false, "accepted"},
        {"explicit 1", explicitOne, false, "explicit probe schema_version must be 2"},
        {"explicit 2 on wire 1", explicitTwo, false, "schema_version must be 1"},
        {"explicit 2 on wire 2", explicitTwo, true, "accepted"},
        {"schema 2 receipt", twoWithReceipt2, true, "accepted"},
        {"schema 2 receipt in v1", probeTestAnswer(true, true, false, receipt2), true, "schema_version must be 1"},
        {"no receipt key", withoutReceipt, false, "object keys do not match its contract"},
        {"missing without retry", probeTestAnswer(false, nullptr, false, nullptr), false,
         "missing receipt probe must permit retry only"},
        {"missing with identity", probeTestAnswer(false, true, true, nullptr), false,
         "missing receipt probe must permit retry only"},
        {"found without identity", probeTestAnswer(true, nullptr, true, nullptr), false,
         "found receipt probe requires identity_match"},
        {"other hash", probeTestAnswer(true, false, false, nullptr), false, "accepted"},
        {"other hash with retry", probeTestAnswer(true, false, true, nullptr), false,
         "request hash mismatch must not expose a receipt or retry"},
        {"other hash with receipt", probeTestAnswer(true, false, false, applied), false,
         "request hash mismatch must not expose a receipt or retry"},
        {"known without receipt", probeTestAnswer(true, true, true, nullptr), false, "accepted"},
        {"known without replay", probeTestAnswer(true, true, false, nullptr), false,
         "matching receipt-less probe must permit an exact replay"},
        {"applied receipt", probeTestAnswer(true, true, false, applied), false, "accepted"},
        {"pending receipt without retry", probeTestAnswer(true, true, false, pending), false,
         "matching receipt probe retry flag must match its receipt"},
        {"pending receipt with retry", probeTestAnswer(true, true, true, pending), false, "accepted"},
        {"found text", foundText, false, "found must be a bool"},
        {"not an object", Json::array(), false, "receipt probe must be an object"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(probeTestRefusal([&] { static_cast<void>(decodeReceiptProbeAnswer(row.answer, row.wire2)); }),
                  row.result)
            << row.name;
    }
}

TEST(ReceiptProbeTest, RequestSendsTheHashLowerCasedAndNoGrantOrBearer) {
    ReceiptProbeModes modes;
    modes.wire2 = true;
    modes.cashAdjudication = true;
    // One space, 64 digits in mixed case and two spaces: the request must carry just the digits,
    // in lower case. The key and operation id are padded to show trimming too.
    const std::string hash = " " + std::string(32, 'A') + std::string(32, 'b') + "  ";
    const ReceiptProbeRequest request =
        buildReceiptProbeRequest(modes, "device-1", " key-1 ", " 3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31 ", hash);
    EXPECT_EQ(request.query, (std::map<std::string, std::string>{{"wire_version", "2"}}));
    // The whole map is compared, so one extra header, such as a grant or a bearer token, fails the
    // test.
    EXPECT_EQ(request.headers,
              (std::map<std::string, std::string>{
                  {"X-Device-Id", "device-1"}, {"X-Device-Key", "key-1"}, {"X-NURV-Cash-Adjudication", "1"}}));
    // The body keeps schema_version 1 although the query asks for wire version 2; the two numbers
    // are separate.
    EXPECT_EQ(request.body, Json::object({{"operation_id", "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31"},
                                          {"request_hash", std::string(32, 'a') + std::string(32, 'b')},
                                          {"schema_version", 1}}));
    ReceiptProbeModes closeWithoutWire2;
    closeWithoutWire2.partialPreserve = true;
    const std::string good(64, 'a');
    struct Row {
        const char* name;
        std::function<void()> build;
        const char* result;
    };
    // The lambdas capture by reference and run in the loop below, while closeWithoutWire2 and good
    // are still alive.
    const Row rows[] = {
        {"63 digits", [&] { buildReceiptProbeRequest({}, "d", "k", "op", std::string(63, 'a')); },
         "argument: requestHash: invalid SHA-256: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"mode without wire 2", [&] { buildReceiptProbeRequest(closeWithoutWire2, "d", "k", "op", good); },
         "argument: Rental v3 receipt probe requires wire version 2"},
        {"blank device", [&] { buildReceiptProbeRequest({}, " ", "k", "op", good); },
         "argument: deviceId must not be empty"},
        {"blank operation", [&] { buildReceiptProbeRequest({}, "d", "k", "", good); },
         "argument: operationId must not be empty"},
    };
    for (const Row& row : rows) EXPECT_EQ(probeTestRefusal(row.build), row.result) << row.name;
}

}  // namespace
}  // namespace nurv
