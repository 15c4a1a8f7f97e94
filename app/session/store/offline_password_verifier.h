#pragma once
// The verifier against which an offline login checks a password: a salted,
// slow password hash (Argon2id with libsodium's interactive limits and a new
// random salt each time) over the normalised login, ":" and the password.

#include <string>
#include <string_view>

namespace nurv {

// The verifier text (libsodium's "$argon2id$..." string). Empty when the
// hash cannot be made (out of memory), which leaves the session without an
// offline login rather than failing the login.
std::string offlinePasswordVerifier(std::string_view login, std::string_view password);

// Whether the stored verifier matches the login and the password. Any text
// that is no verifier of ours (empty, damaged, another hash) gives false.
bool verifyOfflinePassword(std::string_view verifier, std::string_view login, std::string_view password);

}  // namespace nurv
