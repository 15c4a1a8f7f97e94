#pragma once
// The rule runtime: it keeps one verified rule snapshot in memory for the
// shadow evaluation. A refresh runs distribution steps (again while one
// ends onlinePartial, at most 256), then, after onlineAtHeadFresh or
// offlineFreshLkg, a load for evaluation, and holds its snapshot with a
// monotonic stopwatch. Refreshes run one after another on a serial chain.
// Every restart replaces the periodic 900 s timer, whose every tick appends
// one refresh, and refreshes at once. A generation counter makes a
// refresh that was overtaken (a restart, an invalidation) discard its result.

#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "rules/distribution/rule_distribution_sync.h"
#include "rules/runtime/rule_snapshot_loader.h"
#include "rules/shadow/candidate_rules.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nurv {

inline constexpr Duration kRuleSidecarRefreshInterval = std::chrono::seconds(900);
inline constexpr int kRuleSidecarStepLimit = 256;

// What the runtime runs: one distribution step per call, and the load.
struct RuleSidecarParts {
    std::function<QCoro::Task<RuleDistributionStepResult>()> syncStep;
    std::function<QCoro::Task<RuleSetLoad>()> loadForEvaluation;
    Clock* clock = &Clock::system();
    // Whatever the two functions need kept alive (the syncer, the stores).
    std::shared_ptr<void> owned;
};

// How one refresh ended; `held` tells whether it left a snapshot held.
struct RuleSidecarRefreshResult {
    std::optional<RuleDistributionOutcome> outcome;
    int steps = 0;
    std::optional<RuleSetReadiness> readiness;
    bool discarded = false;  // overtaken or disposed
    bool held = false;
};

class RuleSidecarController : public HeldRuleSnapshotSource {
public:
    explicit RuleSidecarController(RuleSidecarParts parts);
    ~RuleSidecarController() override;
    RuleSidecarController(const RuleSidecarController&) = delete;
    RuleSidecarController& operator=(const RuleSidecarController&) = delete;

    // The shell's controls: start arms the 900 s timer and refreshes at
    // once; stop is cancelRuleRefreshTimer; dispose marks the runtime
    // disposed for good; restartRefresh is the restart without waiting for it.
    virtual void start();
    virtual void stop();
    virtual void dispose();
    bool disposed() const override;
    virtual void restartRefresh();
    virtual HeldRuleSnapshotSource* heldRuleSnapshots() { return this; }

    // Invalidates the held snapshot, re-arms the timer and appends one
    // refresh; completes with that refresh. Nothing when disposed.
    QCoro::Task<std::optional<RuleSidecarRefreshResult>> restartRuleSidecarRefresh();
    // Appends one refresh to the serial chain and completes with it (its
    // failure reaches the caller; the chain goes on past it).
    QCoro::Task<RuleSidecarRefreshResult> runSerialRuleSync();
    // Generation + 1, the held snapshot and its stopwatch dropped; the timer
    // stays (also called cancelScheduledShadowRefresh).
    void invalidateRuleSnapshot() override;
    // Cancels and forgets the timer, then invalidateRuleSnapshot (also
    // called restartClientShadowRefresh).
    void cancelRuleRefreshTimer();
    // Replaces the timer by a periodic 900 s one whose every tick appends one
    // refresh unless the runtime is disposed (also called
    // scheduleShadowRefreshIn15Minutes).
    void scheduleRuleSyncIn15Minutes();
    // The timer is armed.
    bool timerActive() const;
    // The runtime is running: its periodic refresh was started and has not
    // been stopped (cancelled or disposed) since, between ticks as well.
    bool refreshRunning() const;

    const LoadedRuleSnapshot* heldRuleSnapshot() const override;
    std::optional<std::int64_t> heldSnapshotElapsedMicros() const override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace nurv
