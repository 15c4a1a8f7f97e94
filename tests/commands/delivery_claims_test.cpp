/*
 * Exercises picking the commands that are due for delivery and leasing one of them, against a
 * pilot database file. A test seeds rows, runs the selection to get candidate records, then hands
 * one record back to the claim, which takes it only while the stored row still matches that
 * record. Results are read both from the returned claim and from the stored columns, because the
 * two must agree. Time comes from the fixture's clock, which stands still until a test advances
 * it, so lease ends and retry times can be compared exactly.
 */
#include "commands/claims/delivery_claims.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "core/sqlite/sqlite_database.h"
#include "pilot_seed_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::kPilotDevice;
using testing::kPilotOrg;
using testing::pilotTestUuid;
using testing::SeedCommand;

class DeliveryClaimsTest : public testing::PilotSeedTest {
protected:
    // Runs the selection task to its end and returns the due commands in delivery order. Each call
    // queries again, so a record kept from an earlier call can be out of date, which some tests
    // rely on.
    std::vector<PilotCommandRecord> candidates() {
        return testing::runTask(selectDeliveryCandidates(holder.get(), kPilotDevice, kPilotOrg));
    }
    std::vector<std::string> candidateIds() {
        std::vector<std::string> ids;
        for (const PilotCommandRecord& record : candidates()) ids.push_back(record.operationId);
        return ids;
    }
    // Gives no value when the claim is declined because the row has changed since selection;
    // invalid input and database errors come out as exceptions instead.
    std::optional<CommandDeliveryClaim> claimCandidate(const PilotCommandRecord& candidate) {
        return testing::runTask(claimDeliveryCandidate(holder.get(), candidate, kPilotDevice, kPilotOrg));
    }
    std::string at(Duration offset) { return formatUtcIsoTimestamp(clock.now() + offset); }
    std::string column(int n, const char* name) { return testing::pilotCommandColumn(file, pilotTestUuid(n), name); }
};

// Mended: while another connection holds the file's write lock, SQLite
// waits only its short busy timeout inside a statement; the claim's longer
// waits are the writer's, on the clock, between attempts, so the event loop
// keeps turning (those waits end only when the test moves the clock). The
// claim goes through once the lock is released.
TEST_F(DeliveryClaimsTest, AClaimOnAWriteLockedFileWaitsOnTheClockNotInSqlite) {
    seed->command(SeedCommand{pilotTestUuid(1), 1});
    const PilotCommandRecord candidate = candidates().at(0);
    std::shared_ptr<SqliteDatabase> connection = testing::runTask(holder->openClientPilotDatabaseShared());
    EXPECT_EQ(connection->queryValue("PRAGMA busy_timeout").get<int>(), kPilotBusyTimeout.count());
    EXPECT_LE(kPilotBusyTimeout.count(), 50);

    // Another process's connection in effect: one of its own.
    SqliteOpenOptions own;
    own.ownConnection = true;
    std::shared_ptr<SqliteDatabase> other = SqliteDatabase::open(file, own);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, and still
    // lets other connections read. That is why the status can be checked below while the lock is
    // held.
    other->executeScript("BEGIN IMMEDIATE");
    testing::StartedTask<std::optional<CommandDeliveryClaim>> claim(
        claimDeliveryCandidate(holder.get(), candidate, kPilotDevice, kPilotOrg));
    int turns = 0;
    // Each turn first lets the claim run until it waits on the clock, and only then moves the
    // clock. After both turns 25 + 50 = 75 ms have passed and the claim must still be open.
    for (const int wait : {25, 50}) {
        testing::spinPending();
        ++turns;
        ASSERT_FALSE(claim.done()) << "turn " << turns;
        clock.advance(std::chrono::milliseconds(wait));
    }
    testing::spinPending();
    ASSERT_FALSE(claim.done());
    EXPECT_EQ(column(1, "status"), "pending");
    other->executeScript("COMMIT");
    // Releasing the lock does not wake the claim; it tries again when its wait on the clock ends,
    // so the clock has to move once more.
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(testing::spinUntil([&] { return claim.done(); }));
    ASSERT_TRUE(claim.result().has_value());
    EXPECT_EQ(column(1, "status"), "in_flight");
}

TEST_F(DeliveryClaimsTest, OnlyDueCommandsAreSelected) {
    struct Row {
        const char* status;
        std::optional<Duration> retryIn;
        std::optional<Duration> leaseEndsIn;
        bool due;
    };
    // Both limits are inclusive: a retry time or lease end equal to the present is already due,
    // one second later is not. The attention row with a retry time five seconds ago shows that a
    // past time alone does not make a command due.
    const Row rows[] = {
        {"pending", std::nullopt, std::nullopt, true},         {"pending", seconds(1), std::nullopt, false},
        {"pending", seconds(0), std::nullopt, true},           {"retry", seconds(-1), std::nullopt, true},
        {"pending_external", seconds(1), std::nullopt, false}, {"pending_external", seconds(-1), std::nullopt, true},
        {"in_flight", std::nullopt, seconds(-1), true},        {"in_flight", std::nullopt, seconds(0), true},
        {"in_flight", std::nullopt, seconds(1), false},        {"attention", std::nullopt, std::nullopt, false},
        {"applied", std::nullopt, std::nullopt, false},        {"duplicate", std::nullopt, std::nullopt, false},
        {"conflict", std::nullopt, std::nullopt, false},       {"rejected", std::nullopt, std::nullopt, false},
        {"attention", seconds(-5), std::nullopt, false},
    };
    std::vector<std::string> expected;
    int n = 0;
    for (const Row& row : rows) {
        // Braced initialisers are evaluated from left to right, so the id and the sequence both
        // use the incremented n: the first row becomes id 1 with sequence 1.
        SeedCommand command{pilotTestUuid(++n), n};
        command.status = row.status;
        if (row.retryIn) command.nextRetryAt = at(*row.retryIn);
        if (row.leaseEndsIn) {
            command.leaseToken = pilotTestUuid(900 + n);
            command.leaseStartedAt = at(*row.leaseEndsIn - seconds(120));
            command.leaseExpiresAt = at(*row.leaseEndsIn);
        }
        seed->command(command);
        if (row.due) expected.push_back(command.operationId);
    }
    EXPECT_EQ(candidateIds(), expected);
}

TEST_F(DeliveryClaimsTest, AtMost32InDeliveryOrder) {
    for (int n = 1; n <= 33; ++n) {
        SeedCommand command{pilotTestUuid(n), n};
        // Delivery order runs against the sequence.
        command.deliveryOrder = 100 - n;
        seed->command(command);
    }
    const std::vector<std::string> ids = candidateIds();
    // Command 33 has order 100 - 33 = 67 and comes first. Command 2 has 98 and is the 32nd;
    // command 1 with 99 falls beyond the limit.
    ASSERT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids.front(), pilotTestUuid(33));
    EXPECT_EQ(ids.back(), pilotTestUuid(2));
}

TEST_F(DeliveryClaimsTest, AClaimLeasesTheCommandFor120SecondsAtTheEndOfTheOrder) {
    seed->command(SeedCommand{pilotTestUuid(1), 1});
    SeedCommand probed{pilotTestUuid(2), 2};
    probed.status = "pending_external";
    probed.nextDeliveryAction = "probe";
    probed.attemptCount = 3;
    probed.nextRetryAt = at(seconds(-1));
    probed.lastErrorCode = "receipt_probe_failed";
    seed->command(probed);
    // Moves the present away from the seeding time, so the checks of lease_started_at and
    // updated_at cannot pass on values left from seeding.
    clock.advance(seconds(5));

    const std::optional<CommandDeliveryClaim> claimed = claimCandidate(candidates().at(1));
    ASSERT_TRUE(claimed.has_value());
    EXPECT_TRUE(claimed->probe);
    EXPECT_TRUE(std::regex_match(claimed->leaseToken,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(claimed->leaseExpiresAt, clock.now() + seconds(120));
    EXPECT_EQ(claimed->record.status, "in_flight");
    EXPECT_EQ(claimed->record.attemptCount, 4);
    // Two seeded commands leave the allocator at 3; the claim takes that number and stores 4 as
    // the next one.
    EXPECT_EQ(claimed->record.deliveryOrder, 3);
    EXPECT_EQ(claimed->record.lastErrorCode, std::optional<std::string>("receipt_probe_failed"));

    EXPECT_EQ(column(2, "status"), "in_flight");
    EXPECT_EQ(column(2, "next_delivery_action"), "probe");
    EXPECT_EQ(column(2, "attempt_count"), "4");
    EXPECT_EQ(column(2, "delivery_order"), "3");
    EXPECT_EQ(column(2, "lease_token"), claimed->leaseToken);
    EXPECT_EQ(column(2, "lease_started_at"), at(seconds(0)));
    EXPECT_EQ(column(2, "lease_expires_at"), at(seconds(120)));
    EXPECT_EQ(column(2, "last_attempt_at"), at(seconds(0)));
    EXPECT_EQ(column(2, "updated_at"), at(seconds(0)));
    EXPECT_EQ(column(2, "next_retry_at"), "");
    EXPECT_EQ(testing::pilotValue(file, "SELECT next_order FROM nurv_v3_delivery_sequence_state"), "4");

    // Leased: not due again until the lease has run out.
    EXPECT_EQ(candidateIds(), std::vector<std::string>{pilotTestUuid(1)});
    // Advancing by exactly 120 seconds reaches lease_expires_at, and a lease that ends now counts
    // as run out. The command then comes second, because its first claim moved it to order 3.
    clock.advance(seconds(120));
    EXPECT_EQ(candidateIds(), (std::vector<std::string>{pilotTestUuid(1), pilotTestUuid(2)}));
    const std::optional<CommandDeliveryClaim> again = claimCandidate(candidates().at(1));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->record.attemptCount, 5);
    EXPECT_EQ(again->record.deliveryOrder, 4);
    EXPECT_NE(again->leaseToken, claimed->leaseToken);
}

// With no allocator row the claim works out its number from the commands: the highest order is 7,
// so it takes 8 and creates the allocator at 9. The maximum runs over both commands; the claimed
// one has order 3 and by itself would give 4.
TEST_F(DeliveryClaimsTest, AFirstClaimWithoutAllocatorTakesTheHighestOrderPlusOne) {
    for (const auto& [n, order] : std::vector<std::pair<int, std::int64_t>>{{1, 3}, {2, 7}}) {
        SeedCommand command{pilotTestUuid(n), n};
        command.deliveryOrder = order;
        command.keepAllocator = false;
        seed->command(command);
    }
    ASSERT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_delivery_sequence_state"), "0");
    const std::optional<CommandDeliveryClaim> claimed = claimCandidate(candidates().at(0));
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(claimed->record.deliveryOrder, 8);
    EXPECT_EQ(testing::pilotValue(file, "SELECT next_order || ' ' || updated_at FROM nurv_v3_delivery_sequence_state"),
              "9 " + at(seconds(0)));
}

// Each row changes one column between selection and claim. The claim has to compare the stored row
// with the selected record and not merely ask whether it is due, since a new updated_at or
// attempt_count leaves a pending command due.
TEST_F(DeliveryClaimsTest, ARowChangedAfterSelectionGivesNoClaimAndNoChange) {
    struct Row {
        const char* change;
    };
    const Row rows[] = {
        {"updated_at = '2026-01-01T00:00:00.001Z'"},    {"attempt_count = attempt_count + 1"}, {"status = 'retry'"},
        {"next_retry_at = '2025-12-31T00:00:00.000Z'"}, {"next_delivery_action = 'probe'"},    {"status = 'applied'"},
    };
    int n = 0;
    for (const Row& row : rows) {
        seed->command(SeedCommand{pilotTestUuid(++n), n});
        const std::vector<PilotCommandRecord> selected = candidates();
        ASSERT_EQ(selected.back().operationId, pilotTestUuid(n));
        db->execute(std::string("UPDATE nurv_v3_commands SET ") + row.change + " WHERE operation_id = ?",
                    {pilotTestUuid(n)});
        // Taken after the test's own update, so any difference found later comes from the claim.
        const std::string before = testing::pilotRowsSnapshot(file);
        EXPECT_FALSE(claimCandidate(selected.back()).has_value()) << row.change;
        EXPECT_EQ(testing::pilotRowsSnapshot(file), before) << row.change;
    }
}

// The allocator stands at 2 while the command already has order 5, so a claim would set the order
// back from 5 to 2. The database refuses that, and the snapshot shows that neither the row nor the
// allocator keeps anything of the attempt.
TEST_F(DeliveryClaimsTest, ARefusedClaimLeavesTheRowAndTheAllocator) {
    SeedCommand command{pilotTestUuid(1), 1};
    command.deliveryOrder = 5;
    command.keepAllocator = false;
    seed->command(command);
    // An allocator behind the command's order would move it backwards.
    db->execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, 2, ?)",
                {kPilotOrg, kPilotDevice, testing::kSeedAt});
    const std::string before = testing::pilotRowsSnapshot(file);
    try {
        claimCandidate(candidates().at(0));
        ADD_FAILURE() << "the claim went through";
    } catch (const SqliteError& error) {
        EXPECT_NE(std::string(error.what()).find("NURV v3 delivery order must advance"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

// Each row spoils one field of an otherwise valid record, so the outcome can be put down to that
// field. A malformed UUID is reported with a code and the field's name, the other bad values as an
// argument error that names the candidate.
TEST_F(DeliveryClaimsTest, CandidatesAndIdsAreChecked) {
    seed->command(SeedCommand{pilotTestUuid(1), 1});
    const PilotCommandRecord valid = candidates().at(0);
    struct Row {
        const char* label;
        std::function<void(PilotCommandRecord&)> edit;
        const char* expected;
    };
    // The digest has the right length and fails on its capital letters; the organization and
    // device are proper UUIDs that differ from the ones the claim is made for. Sequence and order
    // must be above 0, while a new command has 0 attempts.
    const Row rows[] = {
        {"operation id", [](PilotCommandRecord& c) { c.operationId = "op-1"; },
         "uuid_invalid: candidate.operationId is not a canonical UUID."},
        {"grant id", [](PilotCommandRecord& c) { c.offlineActorGrantId = ""; },
         "uuid_invalid: candidate.offlineActorGrantId is not a canonical UUID."},
        {"organization", [](PilotCommandRecord& c) { c.organizationId = pilotTestUuid(77); }, "argument"},
        {"device", [](PilotCommandRecord& c) { c.deviceId = pilotTestUuid(77); }, "argument"},
        {"digest", [](PilotCommandRecord& c) { c.envelopeSha256 = std::string(64, 'A'); }, "argument"},
        {"sequence", [](PilotCommandRecord& c) { c.localSequence = 0; }, "argument"},
        {"order", [](PilotCommandRecord& c) { c.deliveryOrder = 0; }, "argument"},
        {"attempts", [](PilotCommandRecord& c) { c.attemptCount = -1; }, "argument"},
    };
    const std::string before = testing::pilotRowsSnapshot(file);
    for (const Row& row : rows) {
        PilotCommandRecord candidate = valid;
        row.edit(candidate);
        // Stays in place if no exception comes, so a claim that goes through shows up as a
        // mismatch.
        std::string outcome = "claimed";
        try {
            claimCandidate(candidate);
        } catch (const NurvV3PilotDatabaseException& problem) {
            outcome = problem.code() + ": " + problem.message();
        } catch (const ArgumentError& error) {
            outcome = std::string(error.what()).find("(candidate)") != std::string::npos ? "argument" : error.what();
        }
        EXPECT_EQ(outcome, row.expected) << row.label;
    }
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
    try {
        testing::runTask(claimDeliveryCandidate(holder.get(), valid, "DEVICE", kPilotOrg));
        ADD_FAILURE() << "a device id that is no UUID was taken";
    } catch (const NurvV3PilotDatabaseException& problem) {
        EXPECT_EQ(problem.message(), "deviceId is not a canonical UUID.");
    }
    try {
        testing::runTask(selectDeliveryCandidates(holder.get(), kPilotDevice, "org"));
        ADD_FAILURE() << "an organization id that is no UUID was taken";
    } catch (const NurvV3PilotDatabaseException& problem) {
        EXPECT_EQ(problem.message(), "organizationId is not a canonical UUID.");
    }
}

}  // namespace
}  // namespace nurv
