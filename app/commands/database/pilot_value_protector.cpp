/*
 * Turns text into a prefixed form for storage and back, through two implementations of one
 * interface. The DPAPI adapter hands each call to a shared DpapiProtector, while the portable
 * protector does the UTF-8 checks, base64 and prefix here and leaves the sealing to its
 * DataProtector.
 */
#include "commands/database/pilot_value_protector.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/base64.h"

#include <utility>

namespace nurv {

namespace {

class DpapiPilotValueProtector final : public PilotValueProtector {
public:
    explicit DpapiPilotValueProtector(std::shared_ptr<DpapiProtector> protector) : protector_(std::move(protector)) {}

    std::string_view prefix() const override { return DpapiProtector::kPrefix; }
    std::string protect(std::string_view text) const override { return protector_->protect(text); }
    std::string unprotect(std::string_view value) const override { return protector_->unprotect(value); }

private:
    std::shared_ptr<DpapiProtector> protector_;
};

}  // namespace

std::shared_ptr<const PilotValueProtector> dpapiPilotValueProtector(std::shared_ptr<DpapiProtector> protector) {
    // Refused here because the adapter dereferences the pointer without checking it.
    if (!protector) throw ArgumentError("The pilot value protector needs a DPAPI protector.");
    return std::make_shared<DpapiPilotValueProtector>(std::move(protector));
}

PortableSecretProtector::PortableSecretProtector(std::shared_ptr<DataProtector> sealer) : sealer_(std::move(sealer)) {
    // Tests the member, since the parameter has already been moved from.
    if (!sealer_) throw ArgumentError("PortableSecretProtector needs a data protector.");
}

std::string PortableSecretProtector::protect(std::string_view text) const {
    // Checked before sealing, so bad text fails on writing instead of on a later read.
    if (!isValidUtf8(text)) throw ArgumentError("Text to protect is not valid UTF-8.");
    std::string sealed;
    try {
        sealed = sealer_->protectBytes(text);
    } catch (const OperatingSystemError& error) {
        // Only the system's error code is carried over; other exceptions pass through unchanged.
        throw StateError("Portable protect failed: " + std::to_string(error.code()));
    }
    return std::string(kPrefix) + encodeBase64Url(sealed);
}

std::string PortableSecretProtector::unprotect(std::string_view value) const {
    if (!value.starts_with(kPrefix)) throw FormatError("Value is not protected by the portable protector");
    // The prefix is cut off first: "portable-secret:v1:QUJD" hands the three bytes "ABC" to the
    // sealer.
    const std::string sealed = decodeBase64(value.substr(kPrefix.size()));
    std::string plain;
    try {
        plain = sealer_->unprotectBytes(sealed);
    } catch (const OperatingSystemError& error) {
        throw StateError("Portable unprotect failed: " + std::to_string(error.code()));
    }
    if (!isValidUtf8(plain)) throw FormatError("Invalid UTF-8 data.");
    return plain;
}

}  // namespace nurv
