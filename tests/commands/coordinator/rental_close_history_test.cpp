/*
 * Checks where loading the rental close history stops when it has no usable authority, and that
 * the read state derived from a host follows that host through disposal. The first part reduces
 * each refusal to one string, a code or a message, and compares it by row; the second reads the
 * state before and after dispose.
 */
#include "commands/coordinator/rental_close_history.h"

#include "coordinator_fixture.h"
#include "core/errors/errors_pilot.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class RentalCloseHistoryTest : public CoordinatorTest {};

// The ticket comes first, then the host's binding load: with the shell's
// host no binding is given, so the read stops at its authority check.
TEST_F(RentalCloseHistoryTest, TheReadStopsAtTheTicketOrAtTheAuthorityCheck) {
    struct Row {
        const char* name;
        bool attached;
        std::optional<std::int64_t> beforeSequence;
        std::string outcome;
    };
    const std::vector<Row> rows = {
        {"no attached session (this client)", false, std::nullopt, "host_session_detached"},
        {"attached, no binding", true, std::nullopt, "rental_close_operations_authority_unavailable"},
        {"attached, paging back", true, 40, "rental_close_operations_authority_unavailable"},
        {"page before sequence 0", true, 0, "beforeSequence must be a positive integer"},
    };
    // The last row lacks a binding as well, yet reports the argument error, so the range check on
    // beforeSequence comes before the authority check. 40 passes that check and 0 does not.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.attached) attach();
        std::string outcome;
        try {
            runTask(loadRentalCloseHistory(coordinator, row.beforeSequence));
            // Matches no row, so a read that succeeds fails the test.
            outcome = "passed";
        } catch (const NurvV3CodedException& error) {
            // Coded errors are compared by code and argument errors by message; another exception
            // type leaves the loop and fails the test.
            outcome = error.code();
        } catch (const ArgumentError& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, row.outcome);
    }
}

TEST(RuntimeReadHostStateTest, TakesTheHostsLifecycleAndStatus) {
    const std::shared_ptr<ClientPilotRuntimeHost> host =
        ClientPilotRuntimeHost::create(shellClientPilotRuntimeHostInputs());
    host->publishStatus(readyOnlinePilotStatus());
    RuntimeReadHostState state = runtimeReadHostStateOf(*host);
    EXPECT_FALSE(state.disposed);
    EXPECT_EQ(state.status, readyOnlinePilotStatus());
    runTask(host->dispose());
    // Read again, because the first state was taken before the disposal.
    state = runtimeReadHostStateOf(*host);
    EXPECT_TRUE(state.disposed);
    EXPECT_EQ(state.lifecycleGeneration, host->lifecycleGeneration());
    EXPECT_EQ(state.contextEpoch, host->sessionEpoch());
    // Rules out that the equality above merely compared two zeros.
    EXPECT_GT(state.contextEpoch, 0);
}

}  // namespace
}  // namespace nurv::testing
