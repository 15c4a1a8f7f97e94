/*
 * Holds one function-local chain, built on first use and shared by callers.
 */
#include "commands/host/high_water_lock.h"

namespace nurv {

KeyedSerializer& secureHighWaterLockChain() {
    static KeyedSerializer chain;
    return chain;
}

}  // namespace nurv
