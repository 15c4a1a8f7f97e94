#pragma once
// The anchor lock: every read and write of the secure high-water record runs
// inside it. Actions run one at a time in call order within the process, and
// one that fails does not hold up the next.

#include "commands/host/high_water_record.h"
#include "core/async/keyed_serializer.h"

#include <QCoroTask>

#include <string>
#include <utility>

namespace nurv {

// The process's one chain, keyed by the record's credential target.
KeyedSerializer& secureHighWaterLockChain();

// `action` is called with no arguments when its turn comes and returns
// QCoro::Task<T>; the result (or failure) is the action's.
template <typename T, typename Action>
QCoro::Task<T> withSecureHighWaterLock(Action action) {
    return secureHighWaterLockChain().run<T>(std::string(kSecureHighWaterTarget), std::move(action));
}

}  // namespace nurv
