/*
 * Exercises the two moves that end a delivery claim: to attention, where the command stops, and to
 * a probe at a given time. Tests seed a command, claim it and pass that claim to a move, then read
 * the row back or expect a refusal. The claim acts as the key: it stops working once it has been
 * used, its lease has run out or a newer claim exists. Time comes from a clock the tests advance
 * by hand, and equal snapshots before and after a refusal show that nothing was written.
 */
#include "commands/claims/command_transitions.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "pilot_seed_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::kPilotDevice;
using testing::kPilotOrg;
using testing::pilotTestUuid;
using testing::SeedCommand;

// Tests name commands by a small number n, which pilotTestUuid turns into the operation id for
// seeding, claiming and reading alike.
class CommandTransitionsTest : public testing::PilotSeedTest {
protected:
    // Seeds command n and claims it.
    CommandDeliveryClaim claimNew(int n) {
        seed->command(SeedCommand{pilotTestUuid(n), n});
        return claimAgain(n);
    }
    // Claims without seeding, for a command that already has a row.
    CommandDeliveryClaim claimAgain(int n) { return claim(pilotTestUuid(n)); }
    void attention(const CommandDeliveryClaim& claim, const std::string& code) {
        testing::runTask(moveClaimedCommandToAttention(holder.get(), claim, code));
    }
    void probe(const CommandDeliveryClaim& claim, const std::string& code, Instant at) {
        testing::runTask(moveClaimedCommandToProbe(holder.get(), claim, code, at));
    }
    // Yields "code: message" for a refusal and "done" when the call goes through.
    std::string refusal(const std::function<void()>& call) { return problemOf(call); }
    // This overload hides the inherited one, so the base call has to be qualified to be found.
    std::string column(int n, const char* name) { return PilotSeedTest::column(pilotTestUuid(n), name); }
};

TEST_F(CommandTransitionsTest, AttentionStopsTheCommandForGood) {
    const CommandDeliveryClaim claim = claimNew(1);
    // Moves the clock off the claim time, so that updated_at below can match only if the
    // transition wrote it.
    clock.advance(seconds(30));
    attention(claim, "receipt_identity_mismatch");
    EXPECT_EQ(column(1, "status"), "attention");
    EXPECT_EQ(column(1, "next_delivery_action"), "none");
    // Joined, the four columns equal an empty string only if each of them reads as empty.
    EXPECT_EQ(column(1, "lease_token") + column(1, "lease_started_at") + column(1, "lease_expires_at") +
                  column(1, "next_retry_at"),
              "");
    EXPECT_EQ(column(1, "last_error_code"), "receipt_identity_mismatch");
    EXPECT_EQ(column(1, "updated_at"), formatUtcIsoTimestamp(clock.now()));

    const std::string before = testing::pilotRowsSnapshot(file);
    EXPECT_EQ(refusal([&] { attention(claim, "again"); }),
              "command_lease_mismatch: Local attention transition requires the exact delivery claim.");
    // SQLite itself rejects a plain UPDATE, so the stopped row is protected even when the
    // transition functions are bypassed.
    EXPECT_THROW(
        db->execute("UPDATE nurv_v3_commands SET last_error_code = 'x' WHERE operation_id = ?", {pilotTestUuid(1)}),
        SqliteError);
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

TEST_F(CommandTransitionsTest, ATransitionAfterTheLeaseRanOutIsRefused) {
    const CommandDeliveryClaim claim = claimNew(1);
    // By now the lease is over, whereas moves 10 and 30 seconds after a claim succeed in the other
    // tests.
    clock.advance(seconds(121));
    const std::string before = testing::pilotRowsSnapshot(file);
    EXPECT_EQ(refusal([&] { attention(claim, "late"); }),
              "command_lease_mismatch: Local attention transition requires the exact delivery claim.");
    EXPECT_EQ(refusal([&] { probe(claim, "late", clock.now()); }),
              "command_lease_mismatch: Probe-required transition requires the exact delivery claim.");
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);

    // Another worker's claim of the expired lease is the current one.
    const CommandDeliveryClaim newer = claimAgain(1);
    EXPECT_EQ(refusal([&] { attention(claim, "late"); }),
              "command_lease_mismatch: Local attention transition requires the exact delivery claim.");
    // The newer claim works on the same row, so the refusal just before was due to the old claim
    // and not to the command's state.
    EXPECT_EQ(refusal([&] { probe(newer, "receipt_probe_failed", clock.now() + seconds(60)); }), "done");
}

TEST_F(CommandTransitionsTest, ProbeRequiredWaitsForItsTimeAndThenLeadsWithAProbe) {
    const CommandDeliveryClaim claim = claimNew(1);
    clock.advance(seconds(10));
    const std::string before = testing::pilotRowsSnapshot(file);
    // The probe time may equal the current time but not precede it: one millisecond earlier is
    // refused, while the call below passes clock.now() and succeeds. It reuses the same claim, so
    // the refused call did not use it up.
    EXPECT_THROW(probe(claim, "x", clock.now() - std::chrono::milliseconds(1)), ArgumentError);
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);

    probe(claim, "command_submit_indeterminate", clock.now());
    EXPECT_EQ(column(1, "status"), "pending_external");
    EXPECT_EQ(column(1, "next_delivery_action"), "probe");
    EXPECT_EQ(column(1, "next_retry_at"), formatUtcIsoTimestamp(clock.now()));
    EXPECT_EQ(column(1, "lease_token") + column(1, "lease_expires_at"), "");
    EXPECT_EQ(column(1, "last_error_code"), "command_submit_indeterminate");
    // The retry time equals the current time, so the command can be claimed again without
    // advancing the clock.
    const CommandDeliveryClaim next = claimAgain(1);
    EXPECT_TRUE(next.probe);
    EXPECT_EQ(next.record.attemptCount, 2);
}

TEST_F(CommandTransitionsTest, TheStoredCodeIsSanitised) {
    struct Row {
        std::string code;
        std::string stored;
    };
    // Codes are trimmed, lowercased and cut to 120 characters, and a blank one becomes
    // delivery_failed. Dots and hyphens stay, while other unsupported characters turn into one
    // underscore each: ": " gives two. Replacement goes by character and not by byte, as four
    // Cyrillic letters give four underscores.
    const Row rows[] = {
        {"Receipt Probe: Failed!", "receipt_probe__failed_"},
        {std::string(200, 'a'), std::string(120, 'a')},
        {"", "delivery_failed"},
        {" \t ", "delivery_failed"},
        {"  Net.Timeout-5  ", "net.timeout-5"},
        {"Сбой", "____"},
    };
    // Each row uses two numbers, since a moved command can't serve the second transition: the
    // first row takes 1 and 2, the sixth 11 and 12.
    int n = 0;
    for (const Row& row : rows) {
        attention(claimNew(++n), row.code);
        EXPECT_EQ(column(n, "last_error_code"), row.stored) << row.code;
        probe(claimNew(++n), row.code, clock.now() + seconds(60));
        EXPECT_EQ(column(n, "last_error_code"), row.stored) << row.code;
    }
}

TEST_F(CommandTransitionsTest, AClaimThatNamesNoCommandIsRefused) {
    CommandDeliveryClaim claim = claimNew(1);
    // A malformed id is refused by its format, with a different code than a lease mismatch.
    claim.record.operationId = "Command-1";
    EXPECT_EQ(refusal([&] { attention(claim, "x"); }),
              "uuid_invalid: claimed.command.operationId is not a canonical UUID.");
    // This id is well formed but was never seeded, so no row can match the claim and the lease
    // check refuses it.
    claim.record.operationId = pilotTestUuid(2);
    EXPECT_EQ(refusal([&] { probe(claim, "x", clock.now()); }),
              "command_lease_mismatch: Probe-required transition requires the exact delivery claim.");
}

}  // namespace
}  // namespace nurv
