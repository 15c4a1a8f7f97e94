// One load of the rental close workspace over a fake shell and a fake
// dialog route: which history entries it shows, when it is still current,
// its dialog's dismissal and its 15 s refresh on the fake clock.

#include "commands/workspace/rental_close_workspace_hooks.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// Counts calls to remove and not just the final state, so a test can tell a route that was closed
// beforehand from one that was removed a second time.
class FakeCloseWorkspaceRoute final : public RentalCloseWorkspaceRoute {
public:
    bool isActive() const override { return active; }
    void remove() override {
        ++removals;
        active = false;
    }
    bool active = true;
    int removals = 0;
};

// The shell as the hooks see it: the request is current while mounted,
// signed in and the generation, rental and revision are unchanged.
class FakeCloseWorkspaceShell final : public RentalCloseWorkspaceShell {
public:
    std::shared_ptr<const RentalCloseWorkspaceLoadingState> currentLoadingState() const override { return loading; }
    // Answers from the live fields, while the arguments are the values a load captured when it
    // opened. Changing any one field therefore outdates earlier loads without touching them.
    bool isRentalCloseRequestCurrent(std::int64_t workspaceGeneration, const std::string& rentalId,
                                     std::int64_t rentalRevision) const override {
        return mounted && signedIn && workspaceGeneration == generation && rentalId == selectedRental &&
               rentalRevision == revision;
    }
    // Stores the fake time of each refresh, which lets tests check when the ticks happened as well
    // as how many there were.
    void refreshRentalFormModels() override { refreshes.push_back(fakeClock.monotonic()); }
    Clock& clock() override { return fakeClock; }
    std::shared_ptr<TimerSlot> currentRefreshTimer() const override { return timer; }
    void setCurrentRefreshTimer(std::shared_ptr<TimerSlot> value) override { timer = std::move(value); }

    // What a workspace opening does: its loading state, its route, the
    // values it captures and its refresh timer.
    RentalCloseWorkspaceLoad open(const std::string& rental, std::shared_ptr<FakeCloseWorkspaceRoute> route) {
        RentalCloseWorkspaceLoad load;
        // A plain pointer, so the shell has to outlive every load it opens. The tests declare the
        // shell first for this reason.
        load.shell = this;
        load.rentalId = rental;
        load.workspaceGeneration = generation;
        load.rentalRevision = revision;
        load.loadingState = std::make_shared<RentalCloseWorkspaceLoadingState>();
        // The load and the shell share one object. Currency depends on this identity, so a fresh
        // state with equal contents doesn't count as the same load.
        loading = load.loadingState;
        load.dialogRoute = std::move(route);
        // Comes last, once the load's fields are filled in. It also replaces the timer of an
        // earlier load, which the last test relies on.
        startRentalFormRefreshTimer(load);
        return load;
    }
    // The rental workspace's invalidation.
    void invalidate() {
        // The new generation outdates every open load, and the cancel stops refreshes that would
        // otherwise go on for a workspace no longer valid.
        ++generation;
        cancelRentalFormRefreshTimer(*this);
    }

    // Declared before the timer slot and so destroyed after it.
    testing::FakeClock fakeClock;
    std::shared_ptr<const RentalCloseWorkspaceLoadingState> loading;
    std::shared_ptr<TimerSlot> timer;
    bool mounted = true;
    bool signedIn = true;
    std::int64_t generation = 4;
    std::string selectedRental = "rental-1";
    std::int64_t revision = 7;
    std::vector<Duration> refreshes;
};

// Filtering has to keep the relative order: of five entries the second, fourth and fifth remain. A
// history with only partial returns gives an empty list.
TEST(RentalCloseWorkspaceHooksTest, OnlyFinalReturnsOfTheHistoryAreShownInItsOrder) {
    const std::vector<RentalCloseHistoryEntry> history = {
        {"op-1", RentalCloseMode::partial},     {"op-2", RentalCloseMode::finalReturn},
        {"op-3", RentalCloseMode::partial},     {"op-4", RentalCloseMode::finalReturn},
        {"op-5", RentalCloseMode::finalReturn},
    };
    const std::vector<RentalCloseHistoryEntry> expected = {
        {"op-2", RentalCloseMode::finalReturn},
        {"op-4", RentalCloseMode::finalReturn},
        {"op-5", RentalCloseMode::finalReturn},
    };
    EXPECT_EQ(finalReturnCloseEntries(history), expected);
    EXPECT_TRUE(finalReturnCloseEntries({{"op-1", RentalCloseMode::partial}}).empty());
}

// Every case starts from a fresh shell, confirms that the load is current, makes a single change
// and expects the load to be outdated.
TEST(RentalCloseWorkspaceHooksTest, ALoadStopsBeingCurrentWhenAnythingItCapturedMoves) {
    struct Case {
        const char* name;
        std::function<void(FakeCloseWorkspaceShell&, FakeCloseWorkspaceRoute&)> change;
    };
    const std::vector<Case> cases = {
        {"a second load",
         [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) {
             // Rental, generation and revision are all unchanged here, so only the replaced
             // loading state can outdate the first load.
             shell.open("rental-1", std::make_shared<FakeCloseWorkspaceRoute>());
         }},
        {"an equal loading state",
         [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) {
             shell.loading = std::make_shared<RentalCloseWorkspaceLoadingState>();
         }},
        {"a sign-out", [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) { shell.signedIn = false; }},
        {"an unmounted shell", [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) { shell.mounted = false; }},
        {"an invalidation", [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) { shell.invalidate(); }},
        {"another rental selected",
         [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) { shell.selectedRental = "rental-2"; }},
        {"a new revision", [](FakeCloseWorkspaceShell& shell, FakeCloseWorkspaceRoute&) { ++shell.revision; }},
        {"the dialog closed", [](FakeCloseWorkspaceShell&, FakeCloseWorkspaceRoute& route) { route.active = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloseWorkspaceShell shell;
        auto route = std::make_shared<FakeCloseWorkspaceRoute>();
        RentalCloseWorkspaceLoad first = shell.open("rental-1", route);
        EXPECT_TRUE(isCloseWorkspaceLoadCurrent(first));
        c.change(shell, *route);
        EXPECT_FALSE(isCloseWorkspaceLoadCurrent(first));
        // Checking currency must not close the dialog as a side effect. The name is compared
        // through std::string because comparing two C strings directly would compare addresses.
        EXPECT_TRUE(route->active || c.name == std::string("the dialog closed")) << "the check removes nothing";
        endRentalFormRefreshTimer(first);
    }
}

TEST(RentalCloseWorkspaceHooksTest, DismissingRemovesTheRouteOnlyWhileItIsActive) {
    FakeCloseWorkspaceShell shell;
    auto route = std::make_shared<FakeCloseWorkspaceRoute>();
    RentalCloseWorkspaceLoad load = shell.open("rental-1", route);
    dismissCloseWorkspaceDialog(load);
    // Removal also makes the route inactive, and that alone is enough to outdate the load.
    EXPECT_EQ(route->removals, 1);
    EXPECT_FALSE(isCloseWorkspaceLoadCurrent(load));

    // The user already closed the dialog: nothing is removed again.
    auto closed = std::make_shared<FakeCloseWorkspaceRoute>();
    closed->active = false;
    RentalCloseWorkspaceLoad later = shell.open("rental-1", closed);
    dismissCloseWorkspaceDialog(later);
    // Called twice to show that repeated dismissal of a closed dialog stays without effect.
    dismissCloseWorkspaceDialog(later);
    EXPECT_EQ(closed->removals, 0);
    endRentalFormRefreshTimer(load);
    endRentalFormRefreshTimer(later);
}

TEST(RentalCloseWorkspaceHooksTest, AnOpenWorkspaceRefreshesTheFormEveryFifteenSeconds) {
    FakeCloseWorkspaceShell shell;
    RentalCloseWorkspaceLoad load = shell.open("rental-1", std::make_shared<FakeCloseWorkspaceRoute>());
    // In 40 s the ticks fall at 15 and 30, and the next would be at 45.
    shell.fakeClock.advance(40s);
    EXPECT_EQ(shell.refreshes, (std::vector<Duration>{15s, 30s}));
    endRentalFormRefreshTimer(load);
    EXPECT_EQ(shell.timer, nullptr) << "the shell forgets the ended load's timer";
    // Moves the time from 40 s to 100 s. A timer still running would add ticks at 45, 60, 75 and
    // 90, so a size of two proves that it stopped.
    shell.fakeClock.advance(60s);
    EXPECT_EQ(shell.refreshes.size(), 2u);
}

TEST(RentalCloseWorkspaceHooksTest, ANewLoadOrAnInvalidationStopsTheEarlierTimer) {
    FakeCloseWorkspaceShell shell;
    RentalCloseWorkspaceLoad first = shell.open("rental-1", std::make_shared<FakeCloseWorkspaceRoute>());
    shell.fakeClock.advance(10s);
    RentalCloseWorkspaceLoad second = shell.open("rental-1", std::make_shared<FakeCloseWorkspaceRoute>());
    // The clock now stands at 20 s. The first load's tick was due at 15 s, while the second load
    // opened at 10 s and isn't due before 25 s.
    shell.fakeClock.advance(10s);
    EXPECT_TRUE(shell.refreshes.empty()) << "the first load's tick at 15 s was cancelled";
    // The first load ends late: the second one's timer stays the shell's.
    endRentalFormRefreshTimer(first);
    // Ending a load may clear the shell's timer only if it is that load's own. Otherwise a late
    // ending would silently stop refreshes for the workspace now open.
    EXPECT_EQ(shell.timer, second.refreshTimer);
    shell.fakeClock.advance(5s);
    EXPECT_EQ(shell.refreshes, (std::vector<Duration>{25s}));

    shell.invalidate();
    EXPECT_EQ(shell.timer, nullptr);
    // Without the cancel, this minute would bring further ticks at 40, 55, 70 and 85 s.
    shell.fakeClock.advance(60s);
    EXPECT_EQ(shell.refreshes.size(), 1u);
    endRentalFormRefreshTimer(second);
}

}  // namespace
}  // namespace nurv
