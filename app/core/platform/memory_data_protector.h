#pragma once
// An in-memory stand-in for the system data protector, for tests. Each
// instance plays one user: bytes sealed by one instance open only in an
// instance of the same identity, and changed bytes are refused. A failure
// code can be set to make the next calls fail as a protector that cannot
// answer now, and every unprotection can be refused as damaged bytes.

#include "core/platform/data_protector.h"

#include <optional>

namespace nurv {

class MemoryDataProtector final : public DataProtector {
public:
    // The code of a refused unprotection (DataProtectionRefusedError), as
    // the system protector reports it for changed or foreign bytes. The
    // code alone means nothing: 13 is also EACCES.
    static constexpr int kBadDataCode = 13;

    explicit MemoryDataProtector(std::string identity = "user") : identity_(std::move(identity)) {}

    std::string protectBytes(std::string_view plain) override;
    std::string unprotectBytes(std::string_view sealed) override;

    // While set, every call fails with this code (an OperatingSystemError,
    // never a refusal, whatever the code).
    void setFailureCode(std::optional<int> code) { failureCode_ = code; }
    // While set, every unprotection is refused as damaged bytes.
    void setRefusing(bool refusing) { refusing_ = refusing; }

private:
    std::string identity_;
    std::optional<int> failureCode_;
    bool refusing_ = false;
};

}  // namespace nurv
