#pragma once
// runSeriallyOnChain: a KeyedSerializer used as one chain. `op` runs after
// every earlier action on `chain` has ended, whether it succeeded or failed;
// its own result or error goes to the caller.

#include "core/async/keyed_serializer.h"

#include <string>
#include <utility>

namespace nurv {

template <typename T, typename OpFn>
QCoro::Task<T> runSeriallyOnChain(KeyedSerializer& chain, OpFn op) {
    return chain.run<T>(std::string(), std::move(op));
}

}  // namespace nurv
