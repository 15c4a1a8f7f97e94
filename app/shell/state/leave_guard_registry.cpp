/*
 * Asks the guards one at a time from a copy of the shared list, so guards may be added or removed
 * while an answer is awaited.
 */
#include "shell/state/leave_guard_registry.h"

#include <algorithm>
#include <utility>

namespace nurv {

void LeaveGuardRegistry::add(const void* owner, Guard guard) {
    remove(owner);
    // A new serial tells this guard from the one the same owner had before.
    entries_->push_back({owner, nextSerial_++, std::move(guard)});
}

void LeaveGuardRegistry::remove(const void* owner) {
    std::erase_if(*entries_, [owner](const Entry& entry) { return entry.owner == owner; });
}

QCoro::Task<bool> LeaveGuardRegistry::confirmLeaveGuards() {
    std::shared_ptr<std::vector<Entry>> entries = entries_;
    // The list is passed by value, so the coroutine keeps it alive across its awaits.
    return run_.run([entries]() { return runLeaveGuards(entries); });
}

QCoro::Task<bool> LeaveGuardRegistry::runLeaveGuards(std::shared_ptr<std::vector<Entry>> entries) {
    // The guards of this run, as registered when it started.
    const std::vector<Entry> snapshot = *entries;
    for (const Entry& entry : snapshot) {
        // If serial 3 is replaced by serial 7 during the run, neither is asked.
        const bool stillRegistered = std::any_of(entries->begin(), entries->end(), [&entry](const Entry& current) {
            return current.owner == entry.owner && current.serial == entry.serial;
        });
        if (!stillRegistered) continue;
        const bool mayLeave = co_await entry.guard();
        if (!mayLeave) co_return false;
    }
    co_return true;
}

}  // namespace nurv
