#pragma once
// Observations of protected actions for the shadow evaluation of the signed
// rules: the guard's assertions, the request and the receipt of a finished
// action, kept in memory (the last 128) and handed to the shadow hook when
// the sampler picks the action's context. Nothing here can fail its caller.

#include "core/base/instant.h"
#include "core/enums/enums_rules.h"
#include "shell/state/shadow_sampling.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kProtectedObservationLimit = 128;

struct GuardAssertionResult {
    std::string invariant;  // "authorization", "pointScope"
    bool passed = false;
};

struct ProtectedGuardResult {
    RentalRepairAction action = RentalRepairAction::repairView;
    std::vector<GuardAssertionResult> assertions;
};

struct ProtectedActionRequest {
    std::string actionCode;  // "repair.view"
    RuleDomain domain = RuleDomain::repair;
    Instant time;
    std::set<std::string> permissions;
    std::optional<std::string> pointId;
    std::string actor;
    std::string status;
};

struct TransactionReceipt {
    std::string id;
    std::string state;  // "completed"
};

struct ProtectedActionObservation {
    ProtectedGuardResult guard;
    ProtectedActionRequest request;
    TransactionReceipt receipt;
    bool proofHolds = false;  // every assertion passed and the receipt completed
};

// The operation class of an action: the two view actions are reads.
ProtectedGuardOperationClassV2 protectedActionClass(RentalRepairAction action);
// The invariants an action requires.
std::vector<std::string> requiredInvariants(RentalRepairAction action);

class ProtectedActionObservations {
public:
    using Hook = std::function<void(const ProtectedActionObservation&)>;
    // `settings` (may be null: nothing sampled) is read at every record.
    ProtectedActionObservations(const ShadowSampleSettings* settings, Hook hook, std::string role = {});

    void setRole(std::string role) { role_ = std::move(role); }
    // Keeps the observation and hands a sampled one to the hook; a failure
    // of the hook is ignored.
    void record(ProtectedGuardResult guard, ProtectedActionRequest request, TransactionReceipt receipt) noexcept;
    const std::deque<ProtectedActionObservation>& observations() const { return kept_; }

private:
    const ShadowSampleSettings* settings_;
    Hook hook_;
    std::string role_;
    std::deque<ProtectedActionObservation> kept_;
};

}  // namespace nurv
