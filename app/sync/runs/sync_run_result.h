#pragma once
// The outcome of one sync run: each successful phase's result under its
// name, the failures in phase order and the union of the changed scopes,
// with the readers callers use to interpret it.

#include "sync/pull/sync_transport_service.h"
#include "sync/transport/outbox_push.h"

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nurv {

inline constexpr const char* kBusinessPushPhase = "business_push";
inline constexpr const char* kPullPhase = "pull";
inline constexpr const char* kBindingSnapshotPhase = "binding_snapshot";
inline constexpr const char* kAuthoritativeSnapshotPhase = "authoritative_snapshot";
inline constexpr const char* kCashDrawerPhase = "cash_drawer";
inline constexpr const char* kClientPhotosPhase = "client_photos";
inline constexpr const char* kCatalogLearningPhase = "catalog_learning";

// A phase's own result: nothing, a push, a pull, a snapshot or a count.
using SyncPhaseValue = std::variant<std::monostate, PushResult, PullResult, SnapshotPhaseResult, int>;

struct SyncPhaseResult {
    std::set<std::string> changedScopes;  // "*" means everything
    SyncPhaseValue result;
};

struct SyncPhaseFailure {
    std::string phase;
    std::exception_ptr error;
    // Where the failure was raised, when the error carried it; C++
    // exceptions carry none, so this is usually empty.
    std::string stackTrace;
};

struct SyncRunResult {
    // In the order the phases finished; failed and skipped phases are absent.
    std::vector<std::pair<std::string, SyncPhaseResult>> results;
    std::vector<SyncPhaseFailure> failures;
    std::set<std::string> changedScopes;

    const SyncPhaseResult* find(const std::string& phase) const;
};

// The result object of a successful phase when it is a `T`, else nothing.
template <typename T>
std::optional<T> phaseResultOf(const std::string& phase, const SyncRunResult& run) {
    const SyncPhaseResult* found = run.find(phase);
    if (found == nullptr) return std::nullopt;
    if (const T* value = std::get_if<T>(&found->result)) return *value;
    return std::nullopt;
}

bool pushTouchedScopes(const PushResult& push);
// True when the run changed anything a screen shows.
bool syncRunChangedData(const SyncRunResult& run);

// The scope that stands for the sync status, the unsent count and the
// operations journal.
inline constexpr const char* kSyncStatusScope = "_sync_status";

// What a caller marks dirty after a run: nothing when it changed no data;
// its changed scopes, or {"_sync_status"} when it changed data without
// reporting a scope.
std::set<std::string> scopesToMarkAfterRun(const SyncRunResult& run);
// A failure of any phase but catalog learning.
bool hasBlockingPhaseFailure(const SyncRunResult& run);

}  // namespace nurv
