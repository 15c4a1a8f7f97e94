#pragma once
// Sealing secrets so that only the same user on the same computer can open
// them again. The stored text form around the sealed bytes is DpapiProtector's
// business; this interface only turns bytes into sealed bytes and back.

#include <memory>
#include <string>
#include <string_view>

namespace nurv {

class DataProtector {
public:
    virtual ~DataProtector() = default;

    // Seals the bytes. Failures raise an OperatingSystemError whose code
    // says why.
    virtual std::string protectBytes(std::string_view plain) = 0;

    // Opens bytes sealed by protectBytes of the same user. Bytes that were
    // changed, or sealed by another user or computer, raise a
    // DataProtectionRefusedError; a failure to answer now (a key that cannot
    // be read) raises a plain OperatingSystemError. Both carry a non-zero
    // code.
    virtual std::string unprotectBytes(std::string_view sealed) = 0;
};

// This computer's protector for the current user, shared by the process.
std::shared_ptr<DataProtector> systemDataProtector();

}  // namespace nurv
