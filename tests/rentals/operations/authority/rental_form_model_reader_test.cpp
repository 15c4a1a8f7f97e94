// The rental form's model reader over reads that take a second each on the
// fake clock: the queue's order, a failed read before the next one, a reset
// that fails the reads queued before it, and an owner that changed during a
// read.

#include "rentals/operations/authority/rental_form_model_reader.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// Each read takes one second; the n-th read (1-based) in `failing` fails.
class RentalFormReadScript {
public:
    // A coroutine that logs when it starts and when its sleep is over, so overlapping reads would
    // show up as two starts in a row.
    QCoro::Task<RentalFormModels> read() {
        // Kept in a local across the sleep: started_ belongs to the whole script and would have
        // moved on if another read began meanwhile.
        const int number = ++started_;
        events.push_back("start " + std::to_string(number));
        co_await sleepFor(&clock, 1s);
        events.push_back("end " + std::to_string(number));
        // Thrown after the end event, so a failed read leaves the same two events as a successful
        // one.
        if (number == failing) throw StateError("Категории и тарифы не прочитаны");
        RentalFormModels models;
        models.organizationId = "org-read-" + std::to_string(number);
        co_return models;
    }

    // The hooks hold a pointer to this script and look at its fields on each call. The script must
    // outlive the reader, and a test can change the owner after the reader is built.
    RentalFormModelReaderHooks hooks() {
        RentalFormModelReaderHooks hooks;
        hooks.read = [this] { return read(); };
        hooks.ownerGeneration = [this] {
            if (ownerFails) throw StateError("владелец недоступен");
            return owner;
        };
        hooks.raiseRentalContextInvalidation = [this] { ++invalidations; };
        return hooks;
    }

    testing::FakeClock clock;
    std::vector<std::string> events;
    // 0 fails no read, since numbering starts at 1.
    int failing = 0;
    // Equal to the generation the tests hand to the reader, so the reader begins as its owner's.
    std::int64_t owner = 3;
    bool ownerFails = false;
    int invalidations = 0;

private:
    int started_ = 0;
};

// The prefix tells a refusal by the reader ("workspace:") from an error of the read itself
// ("state:"). A task that is not done is answered first, because result() is only asked of a
// finished one.
std::string formReadOutcome(const testing::StartedTask<RentalFormModels>& task) {
    if (!task.done()) return "running";
    try {
        return task.result().organizationId;
    } catch (const NurvV3RentalWorkspaceException& error) {
        return "workspace:" + error.code();
    } catch (const StateError& error) {
        return std::string("state:") + error.what();
    }
}

TEST(RentalFormModelReaderTest, QueuedReadsRunOneAfterAnotherEvenAfterAFailure) {
    RentalFormReadScript script;
    script.failing = 1;
    RentalFormModelReader reader(script.hooks(), 3);
    testing::StartedTask<RentalFormModels> first(reader.readRentalFormModels());
    testing::StartedTask<RentalFormModels> second(reader.readRentalFormModels());
    testing::StartedTask<RentalFormModels> third(reader.readRentalFormModels());
    // Three reads are asked for, but the second and third wait without calling the hook.
    EXPECT_EQ(script.events, (std::vector<std::string>{"start 1"}));
    script.clock.advance(1s);
    EXPECT_EQ(formReadOutcome(first), "state:Категории и тарифы не прочитаны");
    // The same advance that fails the first read starts the second, which now sleeps until the 2s
    // mark.
    EXPECT_EQ(formReadOutcome(second), "running");
    script.clock.advance(1s);
    script.clock.advance(1s);
    EXPECT_EQ(script.events, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
    EXPECT_EQ(formReadOutcome(second), "org-read-2");
    EXPECT_EQ(formReadOutcome(third), "org-read-3");
    // An error of the read itself is passed to its caller and does not count as a lost owner.
    EXPECT_EQ(script.invalidations, 0);
}

TEST(RentalFormModelReaderTest, AReadQueuedBeforeAResetFailsWithoutReading) {
    RentalFormReadScript script;
    RentalFormModelReader reader(script.hooks(), 3);
    testing::StartedTask<RentalFormModels> running(reader.readRentalFormModels());
    testing::StartedTask<RentalFormModels> queued(reader.readRentalFormModels());
    // Comes while the first read sleeps and the second waits, so both belong to the time before
    // the reset; the read asked for next does not.
    reader.reset();
    testing::StartedTask<RentalFormModels> after(reader.readRentalFormModels());
    script.clock.advance(1s);
    // The read already under way was checked before the reset and delivers.
    EXPECT_EQ(formReadOutcome(running), "org-read-1");
    // Refused when its turn comes at 1s, without calling the hook. The read after it therefore
    // starts at 1s as number 2, not 3, and ends at 2s.
    EXPECT_EQ(formReadOutcome(queued), "workspace:workspace_invalidated");
    script.clock.advance(1s);
    EXPECT_EQ(formReadOutcome(after), "org-read-2");
    EXPECT_EQ(script.events, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
    EXPECT_EQ(script.invalidations, 0) << "a reset alone raises no context invalidation";
}

TEST(RentalFormModelReaderTest, AReaderNoLongerItsOwnersFailsBeforeOrAfterTheRead) {
    struct Case {
        const char* name;
        std::function<void(RentalFormReadScript&, RentalFormModelReader&)> change;
        // True applies the change before the read is asked for, false while the read sleeps.
        bool beforeStart;
        // How often the hook is expected to run. Each run logs two events, so 1 means two events
        // and 0 means none.
        int reads;
    };
    const std::vector<Case> cases = {
        {"owner generation moved during the read", [](RentalFormReadScript& s, RentalFormModelReader&) { s.owner = 4; },
         false, 1},
        {"owner getter fails during the read",
         [](RentalFormReadScript& s, RentalFormModelReader&) { s.ownerFails = true; }, false, 1},
        {"closed during the read", [](RentalFormReadScript&, RentalFormModelReader& r) { r.close(); }, false, 1},
        {"disposed during the read", [](RentalFormReadScript&, RentalFormModelReader& r) { r.dispose(); }, false, 1},
        {"owner moved before the read", [](RentalFormReadScript& s, RentalFormModelReader&) { s.owner = 4; }, true, 0},
        {"closed before the read", [](RentalFormReadScript&, RentalFormModelReader& r) { r.close(); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RentalFormReadScript script;
        RentalFormModelReader reader(script.hooks(), 3);
        if (c.beforeStart) c.change(script, reader);
        testing::StartedTask<RentalFormModels> read(reader.readRentalFormModels());
        if (!c.beforeStart) c.change(script, reader);
        script.clock.advance(1s);
        // In the cases with one read the hook did finish with models, yet the caller gets the
        // refusal: ownership is checked again after the read.
        EXPECT_EQ(formReadOutcome(read), "workspace:workspace_invalidated");
        // Unlike a reset, a lost owner raises the context invalidation, and also when the cause is
        // close() or dispose().
        EXPECT_EQ(script.invalidations, 1);
        EXPECT_EQ(static_cast<int>(script.events.size()), c.reads * 2);
    }
}

}  // namespace
}  // namespace nurv
