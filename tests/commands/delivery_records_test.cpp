/*
 * Checks the pieces around a delivery: reading command and receipt rows, deciding whether a claim
 * still holds, cleaning error codes, searching dependencies, making lease tokens and passing
 * outcomes to the store. Most are plain functions, many of them fed with JSON fixtures that are
 * altered case by case. deliveryTestClaim builds its claim from the same fixture row that the
 * tests then edit, so a claim and a live row agree except for the edits. The outcomes test instead
 * runs tasks against a recording store and a fake clock, and compares the calls the store
 * received.
 */
#include "commands/delivery/command_delivery_records.h"
#include "commands/delivery/delivery_decisions.h"
#include "commands/store/pilot_delivery_outcomes.h"

#include "command_fixtures.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "pilot_store_double.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

Instant deliveryTestTime(const std::string& text) { return *Instant::parseIso8601(text); }

// The lease token and its end come from the row, the probe flag from the argument and not from the
// row's next action, so a test can set it freely.
CommandDeliveryClaim deliveryTestClaim(bool probe = false) {
    const Json row = testing::readCommandFixture("delivery/command_row.json");
    CommandDeliveryClaim claim;
    claim.record = readPilotCommandRow(row);
    claim.leaseToken = row.at("lease_token");
    claim.leaseExpiresAt = deliveryTestTime(row.at("lease_expires_at"));
    claim.probe = probe;
    return claim;
}

TEST(DeliveryRecordsTest, CommandRowsReadStrictly) {
    const Json row = testing::readCommandFixture("delivery/command_row.json");
    const PilotCommandRecord record = readPilotCommandRow(row);
    EXPECT_EQ(record.operationId, "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31");
    EXPECT_EQ(record.envelope.at("contract"), "rental.close.v3");
    EXPECT_EQ(record.localSequence, 17);
    EXPECT_EQ(record.attemptCount, 2);
    EXPECT_FALSE(record.nextRetryAt.has_value());
    EXPECT_EQ(record.lastErrorCode, std::optional<std::string>("receipt_probe_failed"));
    EXPECT_EQ(record.updatedAt, deliveryTestTime("2025-03-01T10:05:00.250Z"));

    Json retry = row;
    // 13:00 at offset +03:00 is the same instant as 10:00 UTC, and the value read is in UTC.
    retry["next_retry_at"] = "2025-03-01T13:00:00+03:00";
    EXPECT_EQ(readPilotCommandRow(retry).nextRetryAt, deliveryTestTime("2025-03-01T10:00:00Z"));
    EXPECT_TRUE(readPilotCommandRow(retry).nextRetryAt->isUtc());
    // An unreadable retry time reads as none, whereas an unreadable created_at below makes the
    // whole row fail.
    retry["next_retry_at"] = "later";
    EXPECT_FALSE(readPilotCommandRow(retry).nextRetryAt.has_value());

    // Each entry breaks one column. The envelope "[1]" is valid JSON but an array and is refused;
    // the status "done" is text but not an accepted status.
    const std::vector<std::pair<std::string, Json>> malformed = {
        {"/created_at", "yesterday"},   {"/updated_at", nullptr},  {"/last_error_code", 5},     {"/status", "done"},
        {"/next_delivery_action", "x"}, {"/envelope_json", "[1]"}, {"/local_sequence", "many"}, {"/operation_id", 7},
    };
    for (const auto& [pointer, value] : malformed) {
        Json bad = row;
        bad[Json::json_pointer(pointer)] = value;
        EXPECT_THROW(readPilotCommandRow(bad), FormatError) << pointer;
    }
}

TEST(DeliveryRecordsTest, OnlyTheExactUnexpiredClaimIsCurrent) {
    const Json row = testing::readCommandFixture("delivery/command_row.json");
    const Json cases = testing::readCommandFixture("delivery/claim_checks.json");
    // A fixed count makes the test fail if the fixture loses cases, which the loop alone would not
    // notice.
    ASSERT_EQ(cases.size(), 16u);
    for (const Json& c : cases) {
        SCOPED_TRACE(c.at("case").get<std::string>());
        // Edits go to the live row only; the claim keeps the values of the unedited row, as if the
        // row had changed after the claim was made.
        const Json live = testing::applyFixtureEdits(row, Json::object({{"set", c.at("live")}}));
        const CommandDeliveryClaim claim = deliveryTestClaim(c.value("probe", false));
        const Instant now = deliveryTestTime(c.at("now"));
        const std::string message = "Receipt completion requires the exact delivery claim.";
        if (c.at("current") == true) {
            EXPECT_NO_THROW(requireDeliveryClaimCurrent(live, claim, message, now));
            continue;
        }
        try {
            requireDeliveryClaimCurrent(live, claim, message, now);
            ADD_FAILURE() << "accepted";
        } catch (const NurvV3PilotDatabaseException& problem) {
            EXPECT_EQ(problem.code(), "command_lease_mismatch");
            EXPECT_EQ(problem.message(), message);
        }
    }
    // A probe claim may also stand on a row in pending_external. Its retry time equals the
    // present, 10:06:00, which counts as reached.
    Json waiting = row;
    waiting["status"] = "pending_external";
    waiting["next_delivery_action"] = "probe";
    waiting["next_retry_at"] = "2025-03-01T10:06:00.000Z";
    CommandDeliveryClaim probeClaim = deliveryTestClaim(true);
    probeClaim.record = readPilotCommandRow(waiting);
    EXPECT_NO_THROW(requireDeliveryClaimCurrent(waiting, probeClaim, "m", deliveryTestTime("2025-03-01T10:06:00Z")));
}

TEST(DeliveryRecordsTest, ReceiptRowsAndTheirTerminalStates) {
    const Json receipt = testing::readCommandFixture("wire/applied_receipt.json");
    const Json row = Json::object({{"operation_id", "00000000-0000-4000-8000-000000000001"},
                                   {"receipt_sequence", 12},
                                   {"receipt_json", receipt.dump()},
                                   {"receipt_sha256", std::string(64, 'c')},
                                   {"status", "applied"},
                                   {"server_change_cursor", 901},
                                   {"received_at", "2025-03-01T10:00:01Z"}});
    const StoredReceipt stored = readStoredReceiptRow(row);
    EXPECT_EQ(stored.receipt, receipt);
    EXPECT_EQ(stored.serverChangeCursor, std::optional<std::int64_t>(901));
    Json noCursor = row;
    noCursor["server_change_cursor"] = nullptr;
    EXPECT_FALSE(readStoredReceiptRow(noCursor).serverChangeCursor.has_value());
    for (const char* column : {"receipt_json", "received_at", "receipt_sequence"}) {
        Json bad = row;
        bad[column] = "not it";
        EXPECT_THROW(readStoredReceiptRow(bad), FormatError) << column;
    }

    // The fields are status, retryable and whether the row is terminal. For conflict the flag
    // decides: final when not retryable, open when retryable. pending_external is open either way.
    const std::vector<std::tuple<std::string, bool, bool>> statuses = {
        {"applied", false, true},           {"duplicate", false, true}, {"rejected", false, true},
        {"conflict", false, true},          {"conflict", true, false},  {"pending_external", true, false},
        {"pending_external", false, false},
    };
    for (const auto& [status, retryable, terminal] : statuses) {
        Json journal = row;
        Json body = receipt;
        // The flag is read from inside the receipt's JSON and not from a column, so the body has
        // to be serialised again for each case.
        body["retryable"] = retryable;
        journal["status"] = status;
        journal["receipt_json"] = body.dump();
        EXPECT_EQ(isTerminalReceiptRow(journal), terminal) << status << " retryable " << retryable;
    }
    CommandReceipt parsed = parseCommandReceipt(receipt, false);
    EXPECT_TRUE(isAppliedOrDuplicateReceipt(parsed));
    parsed.status = "conflict";
    EXPECT_FALSE(isAppliedOrDuplicateReceipt(parsed));
}

TEST(DeliveryRecordsTest, ErrorCodesAreSanitised) {
    // The text is trimmed and lower-cased, and characters that are not permitted become
    // underscores: "  Receipt Probe Failed! " gives receipt_probe_failed_, with the last
    // underscore from the exclamation mark. The four Cyrillic letters give four underscores, so
    // characters count and not their UTF-8 bytes. Text that is empty or blank is replaced by
    // delivery_failed, and the length is cut at 120.
    const std::vector<std::pair<std::string, std::string>> codes = {
        {"  Receipt Probe Failed! ", "receipt_probe_failed_"},
        {"receipt_probe_failed", "receipt_probe_failed"},
        {"v3.submit-timeout", "v3.submit-timeout"},
        {"   ", "delivery_failed"},
        {"", "delivery_failed"},
        {"сбой", "____"},
        {std::string(200, 'a'), std::string(120, 'a')},
    };
    for (const auto& [code, expected] : codes) EXPECT_EQ(sanitizeDeliveryErrorCode(code), expected) << code;
}

TEST(DeliveryRecordsTest, OnlyAnExactCashDepositReturnTravelsInItsMode) {
    const Json payload = testing::readCommandFixture("delivery/final_cash_return_payload.json");
    const Json cases = testing::readCommandFixture("delivery/final_cash_return_cases.json");
    ASSERT_EQ(cases.size(), 16u);
    for (const Json& c : cases) {
        EXPECT_EQ(isFinalPreserveCashDepositReturn(testing::applyFixtureEdits(payload, c)), c.at("expected") == true)
            << c.at("case").get<std::string>();
    }
    // A payload that is not an object gives false and no exception.
    EXPECT_FALSE(isFinalPreserveCashDepositReturn(Json::array()));
}

TEST(DeliveryRecordsTest, AFailedDependencyHoldsBackOnlyWhenItIsKnownAndAcyclic) {
    // Each key lists what it depends on; X and Z have no entry. The search walks from the first
    // argument towards the second. From D nothing leads on, so C is absent; from F the walk meets
    // D and the unknown X, so it cannot rule C out and is incomplete.
    const DrainDependencyMap map = {{"A", {"B"}}, {"B", {"A"}},      {"C", {"D"}},  {"D", {}},
                                    {"E", {"X"}}, {"F", {"D", "X"}}, {"G", {"G2"}}, {"G2", {"G"}}};
    EXPECT_EQ(searchDependencyChain("A", "B", map), DependencySearchResult::found);
    EXPECT_EQ(searchDependencyChain("D", "C", map), DependencySearchResult::absent);
    EXPECT_EQ(searchDependencyChain("X", "E", map), DependencySearchResult::incomplete);
    EXPECT_EQ(searchDependencyChain("F", "C", map), DependencySearchResult::incomplete);
    EXPECT_EQ(searchDependencyChain("G", "Z", map), DependencySearchResult::incomplete);  // a cycle
    const std::set<std::string> failed = {"A", "D", "X"};
    EXPECT_FALSE(isDependencyBlocking("A", "B", map, failed));  // A -> B -> A: B is delivered
    // Blocking needs both a failed dependency and a complete search that does not lead back to the
    // command: D failed and has no dependencies, so C waits.
    EXPECT_TRUE(isDependencyBlocking("D", "C", map, failed));
    EXPECT_FALSE(isDependencyBlocking("X", "E", map, failed));  // not among the due commands
    EXPECT_FALSE(isDependencyBlocking("D", "C", map, {"A"}));   // did not fail
}

TEST(DeliveryRecordsTest, LeaseTokensAreVersion4Uuids) {
    // The generator gives the same byte each time, which shows the fixed bits: 0xff becomes 0x4f
    // in the version byte and 0xbf in the variant byte, while 0x00 becomes 0x40 and 0x80.
    EXPECT_EQ(generateLeaseToken([](std::uint32_t) { return 255u; }), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(generateLeaseToken([](std::uint32_t) { return 0u; }), "00000000-0000-4000-8000-000000000000");
}

// Nine operations lead to seven store calls: the probe time in the past is refused before the
// store is reached, and draining in skip mode never gets there. The indexes below follow that
// order.
TEST(DeliveryRecordsTest, OutcomesReachTheStoreWithTheirTimes) {
    testing::FakeClock clock(deliveryTestTime("2025-03-01T10:06:00Z"));
    testing::RecordingPilotStore store;
    PilotDeliveryOutcomes outcomes(store, clock);
    CommandReceipt receipt = parseCommandReceipt(testing::readCommandFixture("wire/applied_receipt.json"), false);
    testing::runTask(outcomes.recordCommandReceipt(deliveryTestClaim(), receipt, false));
    receipt.status = "conflict";
    receipt.retryable = true;
    receipt.reasonCode = "busy";
    receipt.messageKey = "errors.busy";
    testing::runTask(outcomes.recordCommandReceipt(deliveryTestClaim(), receipt, true));
    testing::runTask(outcomes.scheduleReceiptProbe(deliveryTestClaim(), " Command Submit Indeterminate "));
    testing::runTask(outcomes.markCommandAttention(deliveryTestClaim(), "receipt_identity_mismatch"));
    // One microsecond before the present is too early; the call after it shows that the present
    // itself is accepted.
    EXPECT_THROW(testing::runTask(outcomes.scheduleReceiptProbeAt(deliveryTestClaim(), "dependency_not_ready",
                                                                  clock.now() - std::chrono::microseconds(1))),
                 ArgumentError);
    testing::runTask(outcomes.scheduleReceiptProbeAt(deliveryTestClaim(), "dependency_not_ready", clock.now()));
    testing::runTask(outcomes.drainStoredCommands("org", "dev", PilotDrainMode::skip));
    testing::runTask(outcomes.drainStoredCommands("org", "dev", PilotDrainMode::drainExisting));
    std::string secretSeen;
    testing::runTask(outcomes.withOfflineGrantSecret("grant-1", [&](std::string secret) -> QCoro::Task<void> {
        secretSeen = secret;
        co_return;
    }));

    const Instant inAMinute = clock.now() + std::chrono::seconds(60);
    ASSERT_EQ(store.calls.size(), 7u);
    EXPECT_EQ(store.calls[0].name, "journal");
    EXPECT_EQ(store.calls[0].receipt, commandReceiptToJson(parseCommandReceipt(
                                          testing::readCommandFixture("wire/applied_receipt.json"), false)));
    EXPECT_EQ(store.calls[0].receipt.at("received_at"), "2025-03-01T10:00:01+00:00");
    // An applied receipt is stored without a retry time, while the retryable conflict after it is
    // set for 60 seconds ahead, 10:07:00.
    EXPECT_FALSE(store.calls[0].at.has_value());
    EXPECT_EQ(store.calls[1].at, std::optional<Instant>(inAMinute));
    EXPECT_TRUE(store.calls[1].retainLease);
    EXPECT_EQ(store.calls[2].name, "probe");
    EXPECT_EQ(store.calls[2].errorCode, "command_submit_indeterminate");
    EXPECT_EQ(store.calls[2].at, std::optional<Instant>(inAMinute));
    EXPECT_EQ(store.calls[3].name, "attention");
    EXPECT_EQ(store.calls[4].at, std::optional<Instant>(clock.now()));
    EXPECT_EQ(store.calls[5].name, "drain");
    EXPECT_EQ(store.calls[6].name, "grant");
    EXPECT_EQ(secretSeen, "secret-of-grant-1");
}

}  // namespace
}  // namespace nurv
