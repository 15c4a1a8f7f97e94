// Makes the demo build's Ed25519 signing pair in a folder of the build:
//
//   nurv_demo_signing_keygen DIR
//
// DIR/settings_signing.key holds the base64 of the 32-byte secret seed
// (mode 0600, for the stand-in server only); DIR/settings_signing.pub the
// 44 base64 characters of the public key (the key the demo application
// pins). A pair already there is kept, so that a reconfigured build and
// the data the application verified with it stay valid. Nothing of the
// secret is ever printed. Only libsodium and the standard library: the
// build configures its demo key with this file alone.

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kSecretName = "settings_signing.key";
constexpr const char* kPublicName = "settings_signing.pub";
constexpr std::size_t kPublicBase64Length = 44;

std::string base64Of(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string trimmedFileText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The pair already in the folder, when both halves are there, the secret is
// its owner's alone and the public half is the one the secret gives.
bool keptPairIsWhole(const fs::path& secretFile, const fs::path& publicFile) {
    struct stat info {};
    if (::lstat(secretFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) != 0) return false;
    std::error_code missing;
    if (!fs::is_regular_file(publicFile, missing)) return false;
    std::string secretText = trimmedFileText(secretFile);
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::size_t length = 0;
    const bool decoded = sodium_base642bin(seed, sizeof seed, secretText.data(), secretText.size(), nullptr, &length,
                                           nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
                         length == sizeof seed;
    sodium_memzero(secretText.data(), secretText.size());
    if (!decoded) {
        sodium_memzero(seed, sizeof seed);
        return false;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(secretKey, sizeof secretKey);
    return trimmedFileText(publicFile) == base64Of(publicKey, sizeof publicKey);
}

// Writes the file through a temporary of the given mode beside it and
// renames it into place, so that a half-written key never stands.
bool writeFileAtomically(const fs::path& path, const std::string& text, mode_t mode) {
    const fs::path temporary = path.string() + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool written = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: nurv_demo_signing_keygen DIR\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "demo signing key: libsodium did not start\n";
        return 1;
    }
    const fs::path folder(argv[1]);
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure || ::chmod(folder.c_str(), 0700) != 0) {
        std::cerr << "demo signing key: cannot make the folder " << folder.string() << "\n";
        return 1;
    }
    const fs::path secretFile = folder / kSecretName;
    const fs::path publicFile = folder / kPublicName;
    if (keptPairIsWhole(secretFile, publicFile)) {
        std::cout << publicFile.string() << "\n";
        return 0;
    }
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    randombytes_buf(seed, sizeof seed);
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    sodium_memzero(secretKey, sizeof secretKey);
    std::string secretText = base64Of(seed, sizeof seed) + "\n";
    sodium_memzero(seed, sizeof seed);
    const std::string publicText = base64Of(publicKey, sizeof publicKey);
    // The public half goes last: a pair whose secret did not land is made
    // again at the next run.
    const bool written = writeFileAtomically(secretFile, secretText, 0600) &&
                         publicText.size() == kPublicBase64Length &&
                         writeFileAtomically(publicFile, publicText + "\n", 0644);
    sodium_memzero(secretText.data(), secretText.size());
    if (!written) {
        std::cerr << "demo signing key: cannot write the key files in " << folder.string() << "\n";
        return 1;
    }
    std::cout << publicFile.string() << "\n";
    return 0;
}
