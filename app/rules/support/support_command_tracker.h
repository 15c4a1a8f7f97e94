#pragma once
// The shell's record of support commands: the ids being executed and the
// most recently finished ids (at most 256), so that no command runs twice.

#include <cstddef>
#include <deque>
#include <set>
#include <string>

namespace nurv {

class SupportCommandTracker {
public:
    static constexpr std::size_t limit = 256;

    // False when the id is being executed or was handled; else marks it as
    // being executed.
    bool begin(const std::string& commandId);
    // The command finished: it leaves the executing set and joins the
    // handled list unless already there; the oldest ids beyond the limit go.
    void finish(const std::string& commandId);

    bool executing(const std::string& commandId) const { return executing_.count(commandId) != 0; }
    bool handled(const std::string& commandId) const;
    const std::deque<std::string>& handledIds() const { return handled_; }

private:
    std::set<std::string> executing_;
    std::deque<std::string> handled_;
};

// `finish` of the normalised id (normalizeDiagnosticId); an id that
// normalises to nothing only leaves the executing set.
void markSupportCommandFinished(SupportCommandTracker& tracker, const std::string& commandId);

}  // namespace nurv
