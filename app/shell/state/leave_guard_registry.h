#pragma once
// The leave guards of screens with unsaved input: each registered function
// answers whether the workspace may be left. A section switch or sign-out
// asks all of them once, in registration order; callers that ask while a run
// is in progress share it.

#include "core/async/in_flight_join.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nurv {

class LeaveGuardRegistry {
public:
    using Guard = std::function<QCoro::Task<bool>()>;

    // One guard per owner; registering again replaces the owner's guard.
    void add(const void* owner, Guard guard);
    void remove(const void* owner);
    std::size_t size() const { return entries_->size(); }
    // Expires with the registry: a screen that may outlive it checks this
    // before it removes its guard.
    std::weak_ptr<const void> lifetime() const { return entries_; }

    // True when every guard answers true; the first other answer stops the
    // run with false. A guard's failure fails the run. A guard whose owner
    // was removed meanwhile is not asked.
    QCoro::Task<bool> confirmLeaveGuards();

private:
    struct Entry {
        const void* owner;
        std::uint64_t serial;
        Guard guard;
    };
    static QCoro::Task<bool> runLeaveGuards(std::shared_ptr<std::vector<Entry>> entries);

    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    std::uint64_t nextSerial_ = 1;
    InFlightJoin<bool> run_;
};

}  // namespace nurv
