/*
 * Wraps a data protector so that text goes in and prefixed base64 text comes out, and reverses
 * those steps in the opposite order. Protector errors are turned into state errors that carry the
 * system's code.
 */
#include "core/secrets/dpapi_protector.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/base64.h"

#include <sodium.h>

namespace nurv {

namespace {

// Wipes a buffer that held secret bytes when it goes out of scope.
struct WipeOnExit {
    // A reference, so the caller's own buffer is cleared and not a copy; the string must outlive
    // the guard.
    std::string& bytes;
    ~WipeOnExit() { sodium_memzero(bytes.data(), bytes.size()); }
};

}  // namespace

DpapiProtector::DpapiProtector(std::shared_ptr<DataProtector> protector) : protector_(std::move(protector)) {
    if (!protector_) throw ArgumentError("DpapiProtector needs a data protector.");
}

std::string DpapiProtector::protect(std::string_view text) const {
    if (!isValidUtf8(text)) throw ArgumentError("Text to protect is not valid UTF-8.");
    std::string sealed;
    try {
        sealed = protector_->protectBytes(text);
    } catch (const OperatingSystemError& error) {
        throw StateError("DPAPI protect failed: " + std::to_string(error.code()));
    }
    return std::string(kPrefix) + encodeBase64Url(sealed);
}

std::string DpapiProtector::unprotect(std::string_view value) const {
    if (!value.starts_with(kPrefix)) throw FormatError("Value is not protected by DPAPI");
    const std::string sealed = decodeBase64(value.substr(kPrefix.size()));
    std::string plain;
    try {
        // The refusal handler comes first so that a refusal keeps its own type, even if it also
        // counts as an OperatingSystemError.
        plain = protector_->unprotectBytes(sealed);
    } catch (const DataProtectionRefusedError& error) {
        throw UnprotectRefusedError("DPAPI unprotect failed: " + std::to_string(error.code()));
    } catch (const OperatingSystemError& error) {
        throw StateError("DPAPI unprotect failed: " + std::to_string(error.code()));
    }
    if (!isValidUtf8(plain)) {
        // Declared before the throw, so unwinding clears the rejected bytes. Valid text is
        // returned to the caller instead.
        WipeOnExit wipe{plain};
        throw FormatError("Invalid UTF-8 data.");
    }
    return plain;
}

}  // namespace nurv
