// The rentals section binds the register's receipt reprint and refund, and
// the register test of a row, only on the next backend and only for the
// flows it is given; a bound entry runs its flow with the menu's rows.

#include "rentals/screens/workspace/rental_section_screen.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Each row gets a fresh runtime, log, flows and config. The config is first checked for which
// callbacks are set, then the set ones are called, so a callback wired to the wrong flow fails
// too.
TEST(RentalRegisterBinding, TheRegisterEntriesAreTheNextBackendsAndFollowTheGivenFlows) {
    struct Case {
        const char* name;
        BackendKind backend;
        bool print;
        bool refund;
        bool registerTest;
        std::string bound;  // "receipt refund register" of the config
    };
    // The fourth row gives both flows but no register test and expects an empty string: without
    // pointHasRegister neither the reprint nor the refund is bound.
    const std::vector<Case> cases = {
        {"next, all three", BackendKind::next, true, true, true, "receipt refund register"},
        {"next, only the reprint", BackendKind::next, true, false, true, "receipt register"},
        {"next, only the refund", BackendKind::next, false, true, true, "refund register"},
        {"next, no register test", BackendKind::next, true, true, false, ""},
        {"legacy, all three", BackendKind::legacy, true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppShellRuntime runtime;
        runtime.state.backend = c.backend;
        auto ran = std::make_shared<std::vector<std::string>>();
        RentalChangeFlows flows;
        const auto recording = [ran](const char* what) -> RentalRowsFlow {
            // This outer lambda is not a coroutine: it logs at the moment of the call, and the
            // coroutine it returns captures nothing that could dangle. Two rows passed to the
            // print flow log "print:2".
            return [ran, what](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker*) -> QCoro::Task<void> {
                ran->push_back(std::string(what) + ":" + std::to_string(rows.size()));
                return []() -> QCoro::Task<void> { co_return; }();
            };
        };
        if (c.print) flows.printReceipt = recording("print");
        if (c.refund) flows.refundThroughRegister = recording("refund");
        if (c.registerTest) flows.pointHasRegister = [](const RentalRecord& row) { return row.point_name == "Центр"; };
        RentalsScreenConfig config;
        bindRentalChangeCallbacks(config, runtime, flows);
        std::string bound;
        // Words join in a fixed order with a space only between them, so the reprint without the
        // refund reads "receipt register".
        const auto add = [&bound](bool present, const char* word) {
            if (present) bound += (bound.empty() ? "" : " ") + std::string(word);
        };
        add(static_cast<bool>(config.reprintReceipt), "receipt");
        add(static_cast<bool>(config.refundViaRegister), "refund");
        add(static_cast<bool>(config.pointHasRegister), "register");
        EXPECT_EQ(bound, c.bound);

        RentalRecord row;
        row.point_name = "Центр";
        const std::vector<RentalRecord> rows = {row, row};
        if (config.reprintReceipt) config.reprintReceipt(rows);
        if (config.refundViaRegister) config.refundViaRegister(rows);
        // Which callbacks are set was compared above, so this list covers the order and row
        // counts. In the legacy row it is empty, which also shows that binding alone runs no flow.
        std::vector<std::string> expected;
        if (config.reprintReceipt) expected.push_back("print:2");
        if (config.refundViaRegister) expected.push_back("refund:2");
        EXPECT_EQ(*ran, expected);
        if (config.pointHasRegister) {
            EXPECT_TRUE(config.pointHasRegister(row));
            // The same row under another point name must flip the answer, so a binding that
            // returned true for every row would fail here.
            row.point_name = "Парк";
            EXPECT_FALSE(config.pointHasRegister(row));
        }
    }
}

}  // namespace
}  // namespace nurv::testing
