/*
 * Checks one pass over the due commands: each is claimed and handed to a delivery step, and the
 * outcome decides whether commands that depend on it still go out in the same pass. The step is
 * scripted: DrainScript tells it what to answer and collects what it was given, so the tests see
 * the order of delivery as well as the stored rows. A held command is put off with a probe and a
 * retry time, a row that changed since selection is passed over, and an unexpected exception stops
 * the pass.
 */
#include "commands/claims/delivery_drain.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "pilot_seed_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::kPilotDevice;
using testing::kPilotOrg;
using testing::pilotTestUuid;
using testing::SeedCommand;

// What the scripted delivery step does for a command: report an applied
// receipt or not, end with a lease mismatch, or fail.
enum class DrainStepAnswer { applied, unapplied, leaseMismatch, failure };

struct DrainScript {
    // A command without an entry is answered as applied, so tests list only the exceptions.
    std::map<std::string, DrainStepAnswer> answers;
    // Runs before the step answers, for changes behind the pass's back.
    std::map<std::string, std::function<void()>> before;
    // Filled before the step answers, so a command whose step throws is recorded too.
    std::vector<std::string> delivered;
    std::vector<DeliveryContext> contexts;
    std::vector<std::int64_t> orders;
};

// The claim and context are taken by value so that they live in the coroutine's frame; references
// could dangle once it is suspended. The script is only pointed to and must outlive the task. An
// exception thrown here is kept in the task and reaches the pass when it awaits the step.
QCoro::Task<DeliveryOutcome> drainTestStep(DrainScript* script, CommandDeliveryClaim claim, DeliveryContext context) {
    const std::string id = claim.record.operationId;
    script->delivered.push_back(id);
    script->contexts.push_back(context);
    script->orders.push_back(claim.record.deliveryOrder);
    if (const auto hook = script->before.find(id); hook != script->before.end()) hook->second();
    const auto found = script->answers.find(id);
    const DrainStepAnswer answer = found == script->answers.end() ? DrainStepAnswer::applied : found->second;
    if (answer == DrainStepAnswer::leaseMismatch)
        throw NurvV3PilotDatabaseException("command_lease_mismatch",
                                           "Receipt completion requires the exact delivery claim.");
    if (answer == DrainStepAnswer::failure) throw StateError("transport broke");
    co_return DeliveryOutcome{answer == DrainStepAnswer::applied};
}

class DeliveryDrainTest : public testing::PilotSeedTest {
protected:
    DeliveryContext context() {
        return {kPilotDevice, "device-key-secret", kPilotOrg, testing::kPilotPoint, testing::kPilotUser};
    }
    void drain(DrainScript& script, PilotDrainMode mode = PilotDrainMode::drainExisting) {
        DeliveryStep step = [&script](CommandDeliveryClaim claim, DeliveryContext context) {
            return drainTestStep(&script, std::move(claim), std::move(context));
        };
        testing::runTask(drainPersistedCommands(holder.get(), step, mode, context()));
    }
    std::string column(int n, const char* name) { return testing::pilotCommandColumn(file, pilotTestUuid(n), name); }
};

// Seeding 33 commands leaves the allocator at 34, so the claim of command n yields order 33 + n:
// 34 for the first and 65 for the 32nd. The pass does not go on to a second batch, so command 33
// stays unclaimed.
TEST_F(DeliveryDrainTest, APassHandlesTheFirst32InDeliveryOrder) {
    for (int n = 1; n <= 33; ++n) seed->command(SeedCommand{pilotTestUuid(n), n});
    DrainScript script;
    drain(script);
    ASSERT_EQ(script.delivered.size(), 32u);
    for (int n = 1; n <= 32; ++n) {
        EXPECT_EQ(script.delivered[n - 1], pilotTestUuid(n));
        // Each claim moved its command behind every earlier one.
        EXPECT_EQ(script.orders[n - 1], 33 + n);
    }
    EXPECT_EQ(column(33, "status"), "pending");
    EXPECT_EQ(column(33, "attempt_count"), "0");
    EXPECT_EQ(script.contexts.front().deviceKey, "device-key-secret");
    EXPECT_EQ(script.contexts.front().pointId, testing::kPilotPoint);
}

TEST_F(DeliveryDrainTest, SkipClaimsNothing) {
    seed->command(SeedCommand{pilotTestUuid(1), 1});
    const std::string before = testing::pilotRowsSnapshot(file);
    DrainScript script;
    drain(script, PilotDrainMode::skip);
    EXPECT_TRUE(script.delivered.empty());
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

// Command numbers are relative to the row's base, so each row can count from 1. Entry i of
// dependencies and statuses belongs to command i + 1; held lists the commands that must be put off
// instead of delivered.
struct DrainDependencyRow {
    const char* label;
    // Per command 1..n: its dependencies (command numbers) and status.
    std::vector<std::vector<int>> dependencies;
    std::vector<const char*> statuses;
    std::set<int> unapplied;
    std::vector<int> delivered;
    std::vector<int> held;
};

// A dependency holds a command back only if it was due in this pass, was not applied, and does not
// itself depend on the command. In the chain row command 1 fails, so 2 is held, and being held
// counts as failed for 3. With mutual dependencies command 1 goes out before 2 has failed, and 2
// still follows because of the cycle.
TEST_F(DeliveryDrainTest, ACommandWaitsOnlyForADependencyThatFailedInThePass) {
    const DrainDependencyRow rows[] = {
        {"B after failed A", {{}, {1}}, {"pending", "pending"}, {1}, {1}, {2}},
        {"B after applied A", {{}, {1}}, {"pending", "pending"}, {}, {1, 2}, {}},
        {"A settled, outside the pass", {{}, {1}}, {"applied", "pending"}, {}, {2}, {}},
        {"A waiting, outside the pass", {{}, {1}}, {"pending_external", "pending"}, {}, {2}, {}},
        {"mutual dependencies", {{2}, {1}}, {"pending", "pending"}, {1}, {1, 2}, {}},
        {"a chain waits as a whole", {{}, {1}, {2}}, {"pending", "pending", "pending"}, {1}, {1}, {2, 3}},
        {"an unknown dependency", {{}, {9}}, {"pending", "pending"}, {1}, {1, 2}, {}},
        {"a lease mismatch counts as not applied", {{}, {1}}, {"pending", "pending"}, {}, {1}, {2}},
    };
    int base = 0;
    for (const DrainDependencyRow& row : rows) {
        const auto id = [&](int n) { return pilotTestUuid(base + n); };
        for (std::size_t i = 0; i < row.dependencies.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            SeedCommand command{id(n), base + n};
            for (int dependency : row.dependencies[i]) command.dependencies.push_back(id(dependency));
            command.status = row.statuses[i];
            if (command.status == "pending_external") {
                command.nextDeliveryAction = "probe";
                // Thirty seconds ahead, so the command is not due and stays outside the pass.
                command.nextRetryAt = formatUtcIsoTimestamp(clock.now() + seconds(30));
            }
            seed->command(command);
        }
        DrainScript script;
        for (int n : row.unapplied) script.answers[id(n)] = DrainStepAnswer::unapplied;
        // The lease mismatch is thrown and not returned, so it has its own answer instead of an
        // entry in unapplied; the pass has to catch it and go on.
        if (std::string(row.label).starts_with("a lease")) script.answers[id(1)] = DrainStepAnswer::leaseMismatch;
        drain(script);
        std::vector<std::string> delivered;
        for (int n : row.delivered) delivered.push_back(id(n));
        EXPECT_EQ(script.delivered, delivered) << row.label;
        for (int n : row.held) {
            const std::string held = id(n);
            EXPECT_EQ(testing::pilotCommandColumn(file, held, "status"), "pending_external") << row.label;
            EXPECT_EQ(testing::pilotCommandColumn(file, held, "next_delivery_action"), "probe") << row.label;
            EXPECT_EQ(testing::pilotCommandColumn(file, held, "last_error_code"), "dependency_not_ready") << row.label;
            EXPECT_EQ(testing::pilotCommandColumn(file, held, "next_retry_at"),
                      formatUtcIsoTimestamp(clock.now() + seconds(60)))
                << row.label;
            EXPECT_EQ(testing::pilotCommandColumn(file, held, "lease_token"), "") << row.label;
        }
        // The next pass starts later, with every command of this row settled.
        db->execute(
            "UPDATE nurv_v3_commands SET status = 'rejected', next_delivery_action = 'submit', "
            "lease_token = NULL, lease_started_at = NULL, lease_expires_at = NULL "
            "WHERE status <> 'attention' AND status <> 'rejected'");
        // Ten numbers per row keep the ids apart. Dependency 9 names an id that is never seeded,
        // since no row has more than three commands.
        base += 10;
    }
}

// The hook runs inside the step for command 1, after all three were selected and before command 2
// is claimed. The claim then finds another updated_at and gives nothing, so command 2 is skipped
// without counting an attempt and command 3 follows.
TEST_F(DeliveryDrainTest, ACommandChangedDuringThePassIsLeftForTheNext) {
    for (int n = 1; n <= 3; ++n) seed->command(SeedCommand{pilotTestUuid(n), n});
    DrainScript script;
    script.before[pilotTestUuid(1)] = [this] {
        db->execute("UPDATE nurv_v3_commands SET updated_at = '2026-01-01T00:00:00.001Z' WHERE operation_id = ?",
                    {pilotTestUuid(2)});
    };
    drain(script);
    EXPECT_EQ(script.delivered, (std::vector<std::string>{pilotTestUuid(1), pilotTestUuid(3)}));
    EXPECT_EQ(column(2, "status"), "pending");
    EXPECT_EQ(column(2, "attempt_count"), "0");
}

// Unlike a lease mismatch, a StateError leaves the pass and reaches its caller, so command 2 is
// never claimed.
TEST_F(DeliveryDrainTest, AnyOtherFailureEndsThePass) {
    for (int n = 1; n <= 2; ++n) seed->command(SeedCommand{pilotTestUuid(n), n});
    DrainScript script;
    script.answers[pilotTestUuid(1)] = DrainStepAnswer::failure;
    EXPECT_THROW(drain(script), StateError);
    EXPECT_EQ(script.delivered, std::vector<std::string>{pilotTestUuid(1)});
    // The failed attempt keeps its lease, which runs out by itself.
    EXPECT_EQ(column(1, "status"), "in_flight");
    EXPECT_EQ(column(2, "status"), "pending");
}

}  // namespace
}  // namespace nurv
