/*
 * Checks the order in which a bootstrap result drains stored commands and then pulls, applies and
 * acknowledges changes, and checks what stops that chain. One recording fake stands behind the
 * coordinator as both command drain and change delivery, so a single list of steps shows the order
 * across the two. Tests set the fake's answers first, run a drain to its end, and compare the list
 * or the failure text. The last tests cover the choice of wire form and the argument checks made
 * before an acknowledgement is stored.
 */
#include "commands/drain/bootstrap_drain.h"
#include "commands/database/pilot_change_feed.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The delivery's steps, recorded in order, with the answers the test sets.
class RecordingChangeDelivery final : public PilotCommandDrain, public PilotChangeDelivery {
public:
    std::vector<std::string> steps;
    V3CloseModes authorized;
    V3CapabilityFlags flags;
    // The wire form the page claims to be in, set apart from the form that is asked for so that a
    // test can make the two disagree.
    std::int64_t pageSchema = 1;
    std::int64_t deliveredCursor = 5;
    std::int64_t appliedCursor = 5;
    // Both apply methods move appliedCursor here. With the defaults a pull starts from 5, the
    // apply moves the cursor to 9, and the second load hands 9 to the acknowledgement.
    std::int64_t appliedAfter = 9;
    // The acknowledgement's answer; by default the exact boundary.
    std::function<ChangeAckReceipt(std::int64_t, const PilotBootstrapScope&)> answer =
        [](std::int64_t cursor, const PilotBootstrapScope& scope) {
            ChangeAckReceipt receipt;
            receipt.organizationId = scope.organizationId;
            receipt.deviceId = scope.deviceId;
            receipt.cursor = cursor;
            return receipt;
        };
    bool commandDrainFails = false;
    // While set, the command drain waits for it.
    std::optional<Completion<void>> commandDrainGate;

    QCoro::Task<void> drainPersistedCommands(DeliveryDrainMode mode, PilotBootstrapScope scope) override {
        // Recorded before the gate and the failure, so a drain that waits or throws still leaves
        // this entry.
        steps.push_back(std::string("commands ") + (mode == PilotDrainMode::skip ? "skip" : "drainExisting") + " " +
                        scope.deviceId);
        if (commandDrainGate) {
            // The local copy keeps the completion usable while this coroutine is suspended,
            // because a test resets the member during the wait. Copies share one result, so
            // setting the test's own object ends this wait.
            const Completion<void> gate = *commandDrainGate;
            co_await gate;
            steps.push_back("commands released");
        }
        if (commandDrainFails) throw StateError("drain failed");
    }
    QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string organizationId, std::string deviceId) override {
        // Four characters of each id are enough to show swapped arguments, since the organization
        // gives 1111 and the device 2222.
        steps.push_back("load " + organizationId.substr(0, 4) + " " + deviceId.substr(0, 4));
        ChangeCursorState state;
        state.deliveredCursor = deliveredCursor;
        state.appliedCursor = appliedCursor;
        co_return state;
    }
    QCoro::Task<V3CloseModes> authorizedCloseModes(PilotBootstrapScope) override { co_return authorized; }
    V3CapabilityFlags featureFlags() const override { return flags; }
    QCoro::Task<V3ChangePullResponse> pullChangePage(ChangePullModes modes, std::int64_t fromCursor,
                                                     PilotBootstrapScope) override {
        steps.push_back(std::string("pull wire") + (modes.wire2 ? "2" : "1") + " from " + std::to_string(fromCursor));
        V3ChangePullResponse page;
        // The page ends at 9 while the head is at 12, so code that acknowledged the head instead
        // of the applied cursor would record a different step.
        page.schemaVersion = pageSchema;
        page.cursor = 9;
        page.headCursor = 12;
        co_return page;
    }
    QCoro::Task<void> applyWire2Page(V3ChangePullResponse page, std::string, std::optional<std::int64_t>,
                                     std::string) override {
        steps.push_back("apply wire2 to " + std::to_string(page.cursor));
        // Without this move the load after the apply would still report 5, and the acknowledgement
        // would name the old boundary.
        appliedCursor = appliedAfter;
        co_return;
    }
    QCoro::Task<void> applyWire1Changes(std::vector<PulledChange>, std::int64_t cursor, std::int64_t headCursor,
                                        std::string, std::optional<std::int64_t> loginGeneration,
                                        std::string) override {
        // Page cursor, head and login generation all go into the entry, as in "apply wire1 to 9/12
        // login 6", so a mix-up of the two cursors is visible.
        steps.push_back("apply wire1 to " + std::to_string(cursor) + "/" + std::to_string(headCursor) + " login " +
                        (loginGeneration ? std::to_string(*loginGeneration) : "none"));
        appliedCursor = appliedAfter;
        co_return;
    }
    QCoro::Task<ChangeAckReceipt> acknowledgeChangeCursor(std::int64_t cursor, PilotBootstrapScope scope) override {
        steps.push_back("ack " + std::to_string(cursor));
        // The answer function may return a receipt that differs from the request, which is how
        // tests stage a mismatched acknowledgement.
        co_return answer(cursor, scope);
    }
    QCoro::Task<ChangeCursorState> storeChangeAcknowledgement(std::int64_t cursor, std::string,
                                                              std::optional<std::int64_t>, std::string) override {
        steps.push_back("store " + std::to_string(cursor));
        ChangeCursorState state;
        // Only ackCursor is filled in; the other cursors of the returned state keep their
        // defaults.
        state.ackCursor = cursor;
        co_return state;
    }
};

PilotBootstrapScope drainTestScope() {
    PilotBootstrapScope scope;
    scope.organizationId = kPilotOrg;
    scope.deviceId = kPilotDevice;
    scope.scopeValue = 4;
    scope.pointId = kPilotPoint;
    scope.actorUserId = kPilotUser;
    return scope;
}

struct DrainTestRig {
    std::shared_ptr<RecordingChangeDelivery> delivery = std::make_shared<RecordingChangeDelivery>();
    // The same object is passed for both roles. It must be declared above the coordinator, because
    // members are initialised in declaration order and this initialiser reads it.
    std::shared_ptr<PilotDrainCoordinator> coordinator = std::make_shared<PilotDrainCoordinator>(delivery, delivery);
};

// "passed" or the failure's text.
std::string drainOutcomeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        // An exception not derived from std::exception passes through and fails the test instead
        // of becoming an outcome.
        return error.what();
    }
    return "passed";
}

const char* const kOtherDevice = "77777777-7777-4777-8777-777777777777";

TEST(BootstrapDrainTest, RunsTheStepsTheBootstrapResultAsksForInOrder) {
    // The load appears twice in a change step: before the pull to find where to start, and after
    // the apply to find what to acknowledge.
    const std::string load = "load 1111 2222";
    struct Row {
        const char* name;
        bool drainCommands;
        bool drainChanges;
        bool wire2;
        std::vector<std::string> steps;
    };
    // The command step is called even when both flags are false, with mode skip, while the change
    // step then leaves no trace at all. Where changes are drained, their steps follow the command
    // step.
    const std::vector<Row> rows = {
        {"both flags false", false, false, false, {"commands skip " + std::string(kPilotDevice)}},
        {"commands only", true, false, false, {"commands drainExisting " + std::string(kPilotDevice)}},
        {"changes in wire 1",
         false,
         true,
         false,
         {"commands skip " + std::string(kPilotDevice), load, "pull wire1 from 5", "apply wire1 to 9/12 login 6", load,
          "ack 9", "store 9"}},
        {"both in wire 2",
         true,
         true,
         true,
         {"commands drainExisting " + std::string(kPilotDevice), load, "pull wire2 from 5", "apply wire2 to 9", load,
          "ack 9", "store 9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row, since the steps accumulate and an apply leaves appliedCursor at
        // 9.
        DrainTestRig rig;
        if (row.wire2) {
            // Wire 2 needs the authorised mode, that mode's own flag and the pull flag together.
            // The page schema is raised as well, because a page in form 1 would be refused after a
            // wire 2 pull.
            rig.delivery->authorized.finalPreserveNoDeposit = true;
            rig.delivery->flags.closeFinalPreserveNoDeposit = true;
            rig.delivery->flags.pullWire2 = true;
            rig.delivery->pageSchema = 2;
        }
        const PilotBootstrapResult result =
            rig.coordinator->bootstrapResult(drainTestScope(), row.drainCommands, row.drainChanges);
        // The 6 is the login generation, which comes back as "login 6" in the wire 1 row.
        runTask(runBootstrapDrain(rig.coordinator, result, 6));
        EXPECT_EQ(rig.delivery->steps, row.steps);
    }
}

TEST(BootstrapDrainTest, AForeignBootstrapResultDrainsNothing) {
    DrainTestRig rig;
    DrainTestRig other;
    // The scope and flags are the same as a valid result would have; only the coordinator that
    // made it differs, so the refusal can come from ownership alone.
    const PilotBootstrapResult foreign = other.coordinator->bootstrapResult(drainTestScope(), true, true);
    EXPECT_EQ(drainOutcomeOf([&] { runTask(runBootstrapDrain(rig.coordinator, foreign, 6)); }),
              "NurvV3ClientPilotCoordinatorException(bootstrap_owner_mismatch): Bootstrap result belongs to another "
              "coordinator.");
    // Neither side may have a step: the owner is checked before the command drain, and the work is
    // not passed on to the coordinator that made the result.
    EXPECT_TRUE(rig.delivery->steps.empty());
    EXPECT_TRUE(other.delivery->steps.empty());
}

TEST(BootstrapDrainTest, AFailedCommandDrainSkipsTheChangeStep) {
    DrainTestRig rig;
    rig.delivery->commandDrainFails = true;
    const PilotBootstrapResult result = rig.coordinator->bootstrapResult(drainTestScope(), true, true);
    EXPECT_EQ(drainOutcomeOf([&] { runTask(runBootstrapDrain(rig.coordinator, result, 6)); }), "drain failed");
    // The failed command drain is the single entry, so not even the first cursor load took place,
    // although the result asked for changes too.
    EXPECT_EQ(rig.delivery->steps, (std::vector<std::string>{"commands drainExisting " + std::string(kPilotDevice)}));
}

// A page in the other form is neither applied nor acknowledged.
TEST(BootstrapDrainTest, APageInTheOtherWireFormIsRefusedBeforeItIsApplied) {
    struct Row {
        const char* name;
        bool wire2;
        std::int64_t pageSchema;
    };
    for (const Row& row :
         std::vector<Row>{{"wire 2 asked, wire 1 answered", true, 1}, {"wire 1 asked, wire 2 answered", false, 2}}) {
        SCOPED_TRACE(row.name);
        DrainTestRig rig;
        // Just the authorisation varies between the rows. The flags stay on in both, so without an
        // authorised mode wire 1 is asked for and a schema 2 page is the mismatch.
        rig.delivery->authorized.partialPreserve = row.wire2;
        rig.delivery->flags.closePartialPreserve = true;
        rig.delivery->flags.pullWire2 = true;
        rig.delivery->pageSchema = row.pageSchema;
        EXPECT_EQ(
            drainOutcomeOf([&] {
                runTask(pullAndAcknowledgeChanges(rig.coordinator, PilotDrainMode::drainExisting, drainTestScope(), 6));
            }),
            "NURV v3 response does not match the frozen protocol contract");
        // The two steps are the load and the pull. This is an ASSERT because the next line reads
        // the last element.
        ASSERT_EQ(rig.delivery->steps.size(), 2u);
        // rfind with position 0 tests for a prefix, so the check holds for either wire number in
        // the entry.
        EXPECT_EQ(rig.delivery->steps.back().rfind("pull", 0), 0u);
    }
}

// Another device's (or organization's, or cursor's) acknowledgement stores
// nothing.
TEST(BootstrapDrainTest, AnAcknowledgementNamingAnythingButTheAppliedBoundaryStoresNothing) {
    struct Row {
        const char* name;
        std::function<void(ChangeAckReceipt&)> change;
    };
    // Each row spoils one field of an otherwise exact receipt. The cursor rows lie on both sides
    // of the applied 9: 5 is where the pull began and 12 is the head, so a later cursor is refused
    // as firmly as an earlier one.
    const std::vector<Row> rows = {
        {"another device", [](ChangeAckReceipt& receipt) { receipt.deviceId = kOtherDevice; }},
        {"another organization", [](ChangeAckReceipt& receipt) { receipt.organizationId = kOtherDevice; }},
        {"the cursor before the apply", [](ChangeAckReceipt& receipt) { receipt.cursor = 5; }},
        {"a cursor past the apply", [](ChangeAckReceipt& receipt) { receipt.cursor = 12; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrainTestRig rig;
        // The init capture copies the row's function into the stored answer, so the answer does
        // not refer back to the loop's row.
        rig.delivery->answer = [change = row.change](std::int64_t cursor, const PilotBootstrapScope& scope) {
            ChangeAckReceipt receipt;
            receipt.organizationId = scope.organizationId;
            receipt.deviceId = scope.deviceId;
            receipt.cursor = cursor;
            change(receipt);
            return receipt;
        };
        EXPECT_EQ(
            drainOutcomeOf([&] {
                runTask(pullAndAcknowledgeChanges(rig.coordinator, PilotDrainMode::drainExisting, drainTestScope(), 6));
            }),
            "NurvV3PilotSyncException(change_ack_identity_mismatch): ACK response does not identify the exact "
            "applied boundary.");
        // The acknowledgement was sent, and no "store 9" came after it.
        EXPECT_EQ(rig.delivery->steps.back(), "ack 9");
    }
}

TEST(BootstrapDrainTest, ModeSkipTouchesNothing) {
    DrainTestRig rig;
    runTask(pullAndAcknowledgeChanges(rig.coordinator, PilotDrainMode::skip, drainTestScope(), 6));
    // Mode skip returns before even the cursor load, so no page is requested either.
    EXPECT_TRUE(rig.delivery->steps.empty());
}

// A second drain of the same coordinator starts only after the first ended.
TEST(BootstrapDrainTest, DrainsOfOneCoordinatorRunOneAfterTheOther) {
    DrainTestRig rig;
    Completion<void> release;
    // The first drain will stop inside its command step until release is set.
    rig.delivery->commandDrainGate = release;
    const PilotBootstrapResult result = rig.coordinator->bootstrapResult(drainTestScope(), true, true);
    StartedTask<BootstrapDrainResult> first(runBootstrapDrain(rig.coordinator, result, 6));
    // Cleared while the first drain is waiting on its own copy, so the second drain neither waits
    // nor records "commands released".
    rig.delivery->commandDrainGate.reset();
    StartedTask<BootstrapDrainResult> second(runBootstrapDrain(rig.coordinator, result, 6));
    // One entry after two starts: the first drain is held at the gate and the second has not
    // reached its command step.
    EXPECT_EQ(rig.delivery->steps, (std::vector<std::string>{"commands drainExisting " + std::string(kPilotDevice)}));
    // Setting the value resumes the first drain, and its end lets the second one run; both are
    // done by the time this call returns, as the next two checks require.
    release.setValue();
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    const std::vector<std::string>& steps = rig.delivery->steps;
    // The first drain leaves 8 entries, its release included, and the second leaves 7. Indexes 0
    // to 7 therefore belong to the first, ending in its store, and the second begins at index 8.
    ASSERT_EQ(steps.size(), 15u);
    EXPECT_EQ(steps[1], "commands released");
    EXPECT_EQ(steps[7], "store 9");
    EXPECT_EQ(steps[8], "commands drainExisting " + std::string(kPilotDevice));
}

TEST(BootstrapDrainTest, TheWireFormNeedsAnAuthorisedCloseModeWithItsCapability) {
    struct Row {
        const char* name;
        V3CloseModes authorized;
        V3CapabilityFlags flags;
        bool wire2;
    };
    V3CapabilityFlags all;
    all.pullWire2 = true;
    all.closePartialPreserve = true;
    all.closeFinalPreserveNoDeposit = true;
    all.closeFinalPreserveCashDepositReturn = true;
    V3CapabilityFlags noPull = all;
    noPull.pullWire2 = false;
    V3CapabilityFlags noCash = all;
    noCash.closeFinalPreserveCashDepositReturn = false;
    // Wire 2 takes the pull flag plus a close mode that is both authorised and flagged. The cash
    // return row without its flag fails although the other modes' flags are on, so a flag for one
    // mode does not serve another. The last row authorises every mode and still gets wire 1.
    const std::vector<Row> rows = {
        {"nothing authorised", {}, all, false},
        {"partial authorised", {true, false, false}, all, true},
        {"cash return authorised", {false, false, true}, all, true},
        {"cash return without its capability", {false, false, true}, noCash, false},
        {"authorised without the wire-2 pull", {true, true, true}, noPull, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseChangePullModes(row.authorized, row.flags).wire2, row.wire2);
    }
}

class StoreChangeAcknowledgementTest : public PilotDatabaseTest {};

// The identity and cursor checks of the store's acknowledgement come
// before the pilot file is opened: a refusal never creates the file.
TEST_F(StoreChangeAcknowledgementTest, RefusesBadIdentitiesAndCursorsBeforeTheFileIsOpened) {
    const std::filesystem::path file = tempPath("pilot.db");
    // Making the holder does not create the file, otherwise the existence check below would fail
    // for a reason unrelated to the refusal.
    std::shared_ptr<ClientPilotDatabase> database(holderFor(file));
    struct Row {
        const char* name;
        std::string organizationId;
        std::string deviceId;
        std::int64_t cursor;
        std::string outcome;
    };
    // Each row has one bad argument beside two good ones, so the expected text shows which check
    // answered. The cursor row uses -1, the first value below the allowed minimum of 0.
    const std::vector<Row> rows = {
        {"organization not a UUID", "org-1", kPilotDevice, 3,
         "NurvV3PilotDatabaseException(uuid_invalid): organizationId is not a canonical UUID."},
        {"device not a UUID", kPilotOrg, "00000000-0000-0000-0000-000000000000", 3,
         "NurvV3PilotDatabaseException(uuid_invalid): deviceId is not a canonical UUID."},
        {"negative cursor", kPilotOrg, kPilotDevice, -1, "cursor must be at least 0."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            drainOutcomeOf([&] {
                runTask(storeChangeAcknowledgement(database.get(), row.organizationId, row.deviceId, row.cursor, 6));
            }),
            row.outcome);
        // Checked after every row, because a file created by one refusal would remain for the rows
        // that follow.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace nurv::testing
