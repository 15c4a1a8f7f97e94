#pragma once
// The application's cryptographically secure random source (libsodium).

#include <cstddef>

namespace nurv {

// Initialises libsodium once per process; safe to call from any thread.
// Raises AppError when the library cannot be initialised.
void ensureSodiumInitialized();

// Fills the buffer with secure random bytes.
void fillSecureRandom(void* buffer, std::size_t size);

}  // namespace nurv
