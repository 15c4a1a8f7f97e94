/*
 * Makes and checks offline password hashes from one HashInput layout, so both sides feed libsodium
 * the same bytes; changing that layout would stop existing verifiers from matching.
 */
#include "session/store/offline_password_verifier.h"

#include "core/base/text.h"
#include "core/crypto/secure_random.h"

#include <sodium.h>

namespace nurv {

namespace {

// The hashed text; wiped when it goes out of scope since it holds the password.
struct HashInput {
    std::string text;
    HashInput(std::string_view login, std::string_view password)
        : text(normalizedKey(login) + ":" + std::string(password)) {}
    ~HashInput() { sodium_memzero(text.data(), text.size()); }
};

}  // namespace

std::string offlinePasswordVerifier(std::string_view login, std::string_view password) {
    ensureSodiumInitialized();
    const HashInput input(login, password);
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(out, input.text.data(), input.text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    // The hash text ends in a zero byte within the buffer, so the string stops there and leaves
    // out the padding.
    return std::string(out);
}

bool verifyOfflinePassword(std::string_view verifier, std::string_view login, std::string_view password) {
    const std::string stored = trimText(verifier);
    // A verifier and its ending zero fit in crypto_pwhash_STRBYTES, so text of that length or more
    // is refused before the slow hash runs.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    ensureSodiumInitialized();
    const HashInput input(login, password);
    return crypto_pwhash_str_verify(stored.c_str(), input.text.data(), input.text.size()) == 0;
}

}  // namespace nurv
