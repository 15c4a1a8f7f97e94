// The sends a process had claimed when it ended come back at the next
// claim of a start, without waiting for their lease to run out; the sends
// of a live process of the same device never do. The processes are real:
// a forked child claims and ends (or stays), the test's own process claims
// after it.

#include "sync/outbox/outbox_lease_owner.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "sync_fixture.h"

namespace nurv {
namespace {

class OutboxLeaseOwnerTest : public testing::OutboxDatabaseTest {
protected:
    // A child process claims `count` events with a repository of its own
    // over the same file; with `stay` it waits until the returned pipe is
    // closed, else it ends at once (no destructor runs, as in a crash).
    struct Child {
        pid_t pid = -1;
        int release = -1;
    };
    Child claimInChild(int count, bool stay) {
        int ready[2];
        int release[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(release[1]);
            MainDatabase childDatabase(testing::dataLocationIn(tempDir()));
            OutboxRepository childOutbox(childDatabase, {}, clock);
            const auto claimed = childOutbox.claimOutboxBatch(false, count, "legacy_sync");
            const char claimedCount = static_cast<char>(claimed.size());
            if (write(ready[1], &claimedCount, 1) != 1) _exit(2);
            if (stay) {
                char ignored;
                while (read(release[0], &ignored, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char claimedCount = 0;
        EXPECT_EQ(read(ready[0], &claimedCount, 1), 1);
        close(ready[0]);
        EXPECT_EQ(claimedCount, count);
        return {pid, release[1]};
    }
    static void end(Child& child) {
        close(child.release);
        int status = 0;
        waitpid(child.pid, &status, 0);
    }
    std::vector<std::string> claimIds() {
        std::vector<std::string> ids;
        for (const OutboxEventRecord& event : outbox->claimOutboxBatch(false, 50, "legacy_sync")) {
            ids.push_back(event.event_id);
        }
        return ids;
    }
};

// The restart: the events the dead process had claimed held every
// later one until their leases ended.
TEST_F(OutboxLeaseOwnerTest, AStartTakesBackAtOnceWhatAnEndedProcessHadClaimed) {
    for (int i = 1; i <= 4; ++i) enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    closeOutbox();  // this process claims nothing before the child has
    Child child = claimInChild(2, false);
    end(child);
    openOutbox(tempDir());
    EXPECT_EQ(claimIds(), (std::vector<std::string>{"e1", "e2", "e3", "e4"}));
    EXPECT_EQ(column("e1", "failure_class"), "send_lease_expired");
    EXPECT_EQ(column("e1", "attempt_count"), 2) << "the ended send counts as an attempt";
}

TEST_F(OutboxLeaseOwnerTest, TwoLiveProcessesNeverSendTheSameEvent) {
    for (int i = 1; i <= 3; ++i) enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    closeOutbox();
    Child child = claimInChild(2, true);
    openOutbox(tempDir());
    EXPECT_TRUE(claimIds().empty()) << "the live child's sends are its own, and the later event waits behind them";
    EXPECT_EQ(status("e1"), "Sending");
    end(child);
    EXPECT_EQ(claimIds(), (std::vector<std::string>{"e1", "e2", "e3"}));
}

// Owners told by the test: an exact retry and a receipt probe of an ended
// owner end as their expiry ends them, its first sends are due at once, and
// what an owner that still runs, or this process, holds stays.
class NamedLeaseOwners final : public OutboxLeaseOwners {
public:
    std::string self() override { return name; }
    bool isAlive(const std::string& owner) override { return owner == name || alive[owner]; }
    std::string name = "1-aaaa";
    std::map<std::string, bool> alive;
};

TEST_F(OutboxLeaseOwnerTest, EachLeaseOfAnEndedOwnerEndsAsItsExpiryWould) {
    auto owners = std::make_shared<NamedLeaseOwners>();
    outbox->setLeaseOwners(owners);
    enqueue("clients", "c1", "first", {{"i", 1}});
    enqueue("clients", "c2", "retry", {{"i", 2}});
    enqueue("clients", "c3", "probe", {{"i", 3}});
    enqueue("clients", "c4", "live", {{"i", 4}});
    enqueue("clients", "c5", "mine", {{"i", 5}});
    const std::string lease = "2099-01-01T00:00:00.000Z";
    for (const char* id : {"first", "retry", "live", "mine"}) setColumn(id, "status", "Sending");
    setColumn("probe", "status", "ReceiptProbeInFlight");
    for (const char* id : {"first", "retry", "probe", "live", "mine"}) setColumn(id, "lease_expires_at", lease);
    setColumn("retry", "recovery_cycle_count", 1);
    for (const char* id : {"first", "retry", "probe"}) setColumn(id, "lease_owner", "2-dead");
    setColumn("live", "lease_owner", "3-live");
    setColumn("mine", "lease_owner", owners->name);
    owners->alive["3-live"] = true;

    EXPECT_TRUE(outbox->claimOutboxBatch(false, 10, "legacy_sync").size() == 1u);
    EXPECT_EQ(status("first"), "Sending") << "due at once, and claimed again";
    EXPECT_EQ(column("first", "lease_owner"), owners->name);
    EXPECT_EQ(status("retry"), "DeadLetter");
    EXPECT_EQ(status("probe"), "DeadLetter");
    EXPECT_EQ(status("live"), "Sending");
    EXPECT_EQ(column("live", "lease_owner"), "3-live");
    EXPECT_EQ(status("mine"), "Sending");
    EXPECT_EQ(column("mine", "lease_expires_at"), lease);
}

}  // namespace
}  // namespace nurv
