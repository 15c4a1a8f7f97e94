#pragma once
// The application's cryptographically secure random source (libsodium).

#include <cstddef>
#include <cstdint>

namespace nurv {

// Initialises libsodium once per process; safe to call from any thread.
// Raises AppError when the library cannot be initialised.
void ensureSodiumInitialized();

// Fills the buffer with secure random bytes.
void fillSecureRandom(void* buffer, std::size_t size);

// A secure random integer uniformly drawn from 0..bound-1 (bound > 0).
std::uint32_t secureRandomBelow(std::uint32_t bound);

}  // namespace nurv
