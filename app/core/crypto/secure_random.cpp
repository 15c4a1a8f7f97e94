/*
 * Guards libsodium's one-time start-up and draws random bytes only after it.
 */
#include "core/crypto/secure_random.h"

#include "core/base/errors.h"

#include <sodium.h>

namespace nurv {

void ensureSodiumInitialized() {
    // sodium_init returns 1 when already initialised, so only negative results mean failure.
    static const bool initialized = sodium_init() >= 0;
    if (!initialized) throw AppError("libsodium could not be initialised.");
}

void fillSecureRandom(void* buffer, std::size_t size) {
    ensureSodiumInitialized();
    randombytes_buf(buffer, size);
}

}  // namespace nurv
