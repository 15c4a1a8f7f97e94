#pragma once
// What a caller asks of one sync run, and the rules by which a waiting or
// running run answers further requests: covering and merging.

#include <string>

namespace nurv {

struct SyncRunRequest {
    bool thorough = false;               // long time-outs, 3 attempts, large limits
    bool forceSnapshot = false;          // the authoritative snapshot even when not due
    bool includeOptionalPhases = false;  // cash drawer, client photos, catalog learning
    std::string reason;                  // merged reasons joined by "+"
    bool operator==(const SyncRunRequest&) const = default;
};

// Both trimmed; the second when the first is empty, the first when the
// second is empty or equal, else "first+second".
std::string mergeSyncReasons(const std::string& first, const std::string& second);
// Each flag set when set in either; the reasons merged.
SyncRunRequest mergeSyncRunRequests(const SyncRunRequest& a, const SyncRunRequest& b);
// True when, for each flag, `a` has it or `r` lacks it.
bool syncRunRequestCovers(const SyncRunRequest& a, const SyncRunRequest& r);

// True when a part of the reason (split at "+", trimmed) begins with `prefix`.
bool syncReasonHasPartStartingWith(const std::string& reason, const std::string& prefix);
// A reason of a support-triggered run: a part beginning with "support_".
bool isSupportTriggeredReason(const std::string& reason);
// A support run: its reason is support-triggered.
bool isSupportSyncRun(const SyncRunRequest& request);
// A request that confirms a business change ("business_confirmation" or
// "business_auto_confirmation"): its caller reports the change synced.
bool isBusinessConfirmationRequest(const SyncRunRequest& request);

}  // namespace nurv
