#pragma once
// The host lock: every binding load and cash observation action of one
// credential target runs one at a time in call order, within the process;
// one that fails does not hold up the next. A host without an anchor store
// is its own key.

#include "core/async/keyed_serializer.h"

#include <QCoroTask>

#include <string>
#include <utility>

namespace nurv {

class ClientPilotRuntimeHost;

// The process's one chain of host locks, apart from the anchor lock's.
KeyedSerializer& credentialTargetLockChain();

// The anchor's target when the host has an anchor store, else a key of its
// own for the host object.
std::string credentialTargetLockKey(const ClientPilotRuntimeHost& host);

// `action` is called with no arguments when its turn comes and returns
// QCoro::Task<T>.
template <typename T, typename Action>
QCoro::Task<T> withCredentialTargetLock(const ClientPilotRuntimeHost& host, Action action) {
    return credentialTargetLockChain().run<T>(credentialTargetLockKey(host), std::move(action));
}

}  // namespace nurv
