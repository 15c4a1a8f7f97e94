#pragma once
// The candidate decision of the signed rules for one protected action, read
// from the snapshot the rule runtime holds at the trusted time it measures
// (never the device's wall clock), and the guard's evaluator over it.

#include "rules/evaluation/rule_evaluation.h"
#include "rules/shadow/shadow_comparison.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nurv {

// The rule runtime as the evaluation reads it.
class HeldRuleSnapshotSource {
public:
    virtual ~HeldRuleSnapshotSource() = default;
    virtual bool disposed() const = 0;
    // The snapshot held after a refresh that ended fresh online or on the
    // last known good state; null without one.
    virtual const LoadedRuleSnapshot* heldRuleSnapshot() const = 0;
    // Microseconds on the held snapshot's monotonic stopwatch since its load;
    // none when the stopwatch is missing or stopped.
    virtual std::optional<std::int64_t> heldSnapshotElapsedMicros() const = 0;
    // Drops the held snapshot (generation + 1, snapshot and stopwatch
    // cleared) so that the next evaluation waits for a fresh load.
    virtual void invalidateRuleSnapshot() = 0;
};

// Unavailable when disposed, without a snapshot or without a running
// stopwatch; else the snapshot's decision at load time + elapsed time. The
// held snapshot is dropped only when the snapshot itself could not answer,
// so that one action no rule covers does not stop evaluation for all.
CandidateRuleEvaluation evaluateCandidateRules(HeldRuleSnapshotSource& runtime,
                                               const ProtectedActionRequest& request) noexcept;

// The guard's evaluator: unavailable unless the request is sampled and a
// rule runtime exists; else evaluateCandidateRules.
using ShadowSamplingSource = std::function<ShadowSamplingSettings()>;
using HeldRuleSnapshotLookup = std::function<HeldRuleSnapshotSource*()>;
std::function<CandidateRuleEvaluation(const ProtectedActionRequest&)> shadowCandidateEvaluator(
    ShadowSamplingSource sampling, HeldRuleSnapshotLookup runtime);

}  // namespace nurv
