#pragma once
// Protected values as the stores keep them: "dpapi:v1:" followed by the
// URL-safe base64 (with padding) of the bytes sealed by the user's data
// protector, so that stored values look the same on every system.

#include "core/base/errors.h"
#include "core/platform/data_protector.h"

#include <memory>
#include <string>
#include <string_view>

namespace nurv {

// The protector refused the bytes (DataProtectionRefusedError): damaged,
// or sealed for another user or key. Its text is the one of every unprotect
// failure, "DPAPI unprotect failed: <code>"; only the type tells it apart.
class UnprotectRefusedError : public StateError {
public:
    using StateError::StateError;
};

class DpapiProtector {
public:
    static constexpr std::string_view kPrefix = "dpapi:v1:";

    explicit DpapiProtector(std::shared_ptr<DataProtector> protector = systemDataProtector());

    // The protected text of a UTF-8 text. A failure of the protector raises
    // a StateError "DPAPI protect failed: <code>"; text that is not UTF-8 an
    // ArgumentError.
    std::string protect(std::string_view text) const;

    // The text back. A value without the exact prefix raises a FormatError
    // "Value is not protected by DPAPI", bad base64 the decoder's
    // FormatError, bytes the protector refuses an UnprotectRefusedError and
    // any other failure of the protector a StateError, both
    // "DPAPI unprotect failed: <code>", and bytes that are not UTF-8 a
    // FormatError.
    std::string unprotect(std::string_view value) const;

private:
    std::shared_ptr<DataProtector> protector_;
};

}  // namespace nurv
