/*
 * Seals bytes with libsodium into one string of nonce, ciphertext and tag. protectBytes creates
 * the key file when there is none, while unprotectBytes only reads it, so a missing key is an
 * error there and not a reason to make a new one. The key is read from disk for each call that
 * needs it and wiped afterwards. Bytes that do not open raise DataProtectionRefusedError; trouble
 * reading the key file raises OperatingSystemError.
 */
#include "core/platform/sodium_data_protector.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/files/atomic_file.h"

#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>

namespace nurv {

namespace {

constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Bound into every sealed value so that bytes sealed for another purpose
// under the same key do not open here.
constexpr std::string_view kAssociatedData = "nurv.data_protection.v1";

// The key in memory, wiped when it goes out of scope.
struct Key {
    std::array<unsigned char, kKeyBytes> bytes{};
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

[[noreturn]] void fail(const std::string& what, int code) { throw OperatingSystemError(what, code); }

// Reads the key file; false when it does not exist.
bool readKey(const std::filesystem::path& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as having no key. Any other failure, such as denied access,
        // throws, so that loadOrCreateKey does not go on to make a key.
        if (errno == ENOENT) return false;
        fail("Cannot open the data protection key file", errno);
    }
    struct stat info {};
    int error = 0;
    // Type and size are checked on the open descriptor, so they belong to the very file that is
    // read below.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeyBytes)) {
        error = EINVAL;
    }
    std::size_t done = 0;
    // read may return fewer bytes than asked: 20 and then 12 complete the 32. End of file before
    // that becomes EINVAL, and an interrupted call is repeated.
    while (error == 0 && done < kKeyBytes) {
        const ssize_t n = ::read(fd, key.bytes.data() + done, kKeyBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EINVAL;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (error == EINVAL) fail("The data protection key file has the wrong size or type", error);
    if (error != 0) fail("Cannot read the data protection key file", error);
    return true;
}

// Reads the key, making a new random key file when there is none. When two
// processes make one at once, both end up with the one that was first.
void loadOrCreateKey(const std::filesystem::path& path, Key& key) {
    if (readKey(path, key)) return;
    ensureFolder(path.parent_path());
    {
        Key fresh;
        randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
        createFileAtomically(path,
                             std::string_view(reinterpret_cast<const char*>(fresh.bytes.data()), fresh.bytes.size()),
                             kOwnerOnlyFilePermissions);
    }
    // The key is taken from the file and not from fresh, because another process's key may be the
    // one in place.
    if (!readKey(path, key)) fail("Cannot read the data protection key file", ENOENT);
}

}  // namespace

std::filesystem::path SodiumDataProtector::defaultKeyPath() {
    const std::string base = toStdString(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return std::filesystem::path(base) / "NURV" / "data-protection.key";
}

SodiumDataProtector::SodiumDataProtector(std::filesystem::path keyPath) : keyPath_(std::move(keyPath)) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and several instances can be made.
    if (sodium_init() < 0) throw AppError("The cryptography library cannot be initialised.");
}

std::string SodiumDataProtector::protectBytes(std::string_view plain) {
    Key key;
    loadOrCreateKey(keyPath_, key);
    // 24 bytes of nonce, a ciphertext as long as the plain text, and a 16-byte tag: 10 plain bytes
    // give 50.
    std::string sealed(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call needs a new nonce, since repeating one under the same key would break the cipher's
    // protection. It is not secret and is stored in front for unprotectBytes to use.
    randombytes_buf(out, kNonceBytes);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, &length,
                                                   reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                                   reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                                                   kAssociatedData.size(), nullptr, out, key.bytes.data()) != 0) {
        fail("Data protection failed", EIO);
    }
    return sealed;
}

std::string SodiumDataProtector::unprotectBytes(std::string_view sealed) {
    // Checked first because the size subtraction below would wrap around for shorter input.
    // Exactly 40 bytes passes, as the sealed form of an empty plain text.
    if (sealed.size() < kNonceBytes + kTagBytes)
        throw DataProtectionRefusedError("The protected value is damaged", EBADMSG);
    Key key;
    if (!readKey(keyPath_, key)) fail("The data protection key file is missing", ENOENT);
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kNonceBytes - kTagBytes, '\0');
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   in + kNonceBytes, sealed.size() - kNonceBytes,
                                                   reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                                                   kAssociatedData.size(), in, key.bytes.data()) != 0) {
        throw DataProtectionRefusedError("The protected value is damaged or was protected with another key", EBADMSG);
    }
    return plain;
}

std::shared_ptr<DataProtector> systemDataProtector() {
    static const std::shared_ptr<DataProtector> protector = std::make_shared<SodiumDataProtector>();
    return protector;
}

}  // namespace nurv
