#pragma once
// The sync service fixture with the outbox's delivery over it, as the sync
// runs it, and what a property test of the delivery needs around it: kills
// (every object over the file goes and comes back from it, some right
// after a claim, some after the server handled the claimed events), one
// push and one pull of one attempt each, the settling of the queue once the
// server is healthy again, and the knobs of a longer run read from the
// environment.

#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/change_pull.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "sync_service_fixture.h"

namespace nurv::testing {

// The positive whole number in the environment variable, else `fallback`.
inline int environmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

// The random choices of one run of a property test, from its seed.
class RunRandom {
public:
    explicit RunRandom(unsigned seed) : engine_(seed) {}
    // 0 to 99.
    int percentile() { return std::uniform_int_distribution<int>(0, 99)(engine_); }
    bool chance(int percent) { return percentile() < percent; }
    // low to high, low when high is below it.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, std::max(low, high))(engine_);
    }

private:
    std::mt19937 engine_;
};

class OutboxDeliveryTest : public SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        openDelivery();
    }
    void TearDown() override {
        closeDelivery();
        SyncServiceTest::TearDown();
    }
    // The delivery over the service, and what a derived fixture keeps over
    // the same file (openDesk, closeDesk).
    void openDelivery() {
        capabilities = std::make_unique<OperationCapabilityCache>(*api, clock);
        pusher = std::make_unique<OutboxPusher>(*service, *capabilities);
        openDesk();
    }
    void closeDelivery() {
        closeDesk();
        pusher.reset();
        capabilities.reset();
    }
    virtual void openDesk() {}
    virtual void closeDesk() {}

    // A kill: every object over the file goes and comes back from it.
    void reopen(const std::filesystem::path& folder) {
        closeDelivery();
        closeService();
        closeTransport();
        closeOutbox();
        openOutbox(folder);
        openTransport();
        openService();
        openDelivery();
    }
    // Killed after a claim of up to `count` events of `transport`: the
    // events stay Sending under the lease of the ended process. With
    // `handle`, the server handled the claimed events before the kill.
    void killAfterClaim(const std::filesystem::path& folder, const std::string& transport, int count,
                        const std::function<void(const std::vector<OutboxEventRecord>&)>& handle = {}) {
        const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(false, count, transport);
        if (handle) handle(claimed);
        reopen(folder);
    }

    static NetworkBudget oneAttempt() { return NetworkBudget::withoutDeadline(std::chrono::seconds(25), 1); }
    // One delivery as the sync runs it; false when it failed.
    bool push(int eventsPerClaim = 100) {
        OutboxPushParameters parameters;
        parameters.refreshDrawer = false;
        parameters.eventsPerClaim = eventsPerClaim;
        parameters.budget = oneAttempt();
        return finishes(pusher->pushOutboxEvents(parameters));
    }
    bool pull() { return finishes(pullChangePages(service.get(), 50, oneAttempt())); }
    template <typename T>
    bool finishes(QCoro::Task<T> task) {
        StartedTask<T> started(std::move(task));
        runUntil([&] { return started.done(); });
        try {
            started.result();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    std::int64_t unsettledEvents() {
        return db()
            .queryValue("SELECT COUNT(*) FROM next_outbox_events WHERE status NOT IN ('Applied', 'Rejected')")
            .get<std::int64_t>();
    }
    // With the server healthy: deliveries and pulls, each past every lease
    // and retry time, until the queue, its reconciliations and the refused
    // rows to read again are settled (40 rounds at most); then one pull.
    bool settleQueue() {
        for (int round = 0; round < 40; ++round) {
            clock.advance(std::chrono::minutes(6));
            push();
            pull();
            if (unsettledEvents() == 0 && outbox->listOpenReconciliationTasks().empty() &&
                !meta(kRefusedRowsToRereadKey)) {
                break;
            }
        }
        return pull();
    }

    std::unique_ptr<OperationCapabilityCache> capabilities;
    std::unique_ptr<OutboxPusher> pusher;
};

}  // namespace nurv::testing
