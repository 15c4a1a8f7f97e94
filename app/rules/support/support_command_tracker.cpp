#include "rules/support/support_command_tracker.h"

#include "core/text/identifier_key.h"

#include <algorithm>

namespace nurv {

bool SupportCommandTracker::handled(const std::string& commandId) const {
    return std::find(handled_.begin(), handled_.end(), commandId) != handled_.end();
}

bool SupportCommandTracker::begin(const std::string& commandId) {
    if (executing(commandId) || handled(commandId)) return false;
    executing_.insert(commandId);
    return true;
}

void SupportCommandTracker::finish(const std::string& commandId) {
    executing_.erase(commandId);
    if (commandId.empty() || handled(commandId)) return;
    handled_.push_back(commandId);
    while (handled_.size() > limit) handled_.pop_front();
}

void markSupportCommandFinished(SupportCommandTracker& tracker, const std::string& commandId) {
    tracker.finish(normalizeDiagnosticId(commandId));
}

}  // namespace nurv
