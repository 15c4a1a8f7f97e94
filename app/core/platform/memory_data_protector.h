#pragma once
// An in-memory stand-in for the system data protector, for tests. Each
// instance plays one user: bytes sealed by one instance open only in an
// instance of the same identity, and changed bytes do not open at all. A
// failure code can be set to make the next calls fail.

#include "core/platform/data_protector.h"

#include <optional>

namespace nurv {

class MemoryDataProtector final : public DataProtector {
public:
    // The code of a refused unprotection, as the system protector reports
    // it for changed or foreign bytes.
    static constexpr int kBadDataCode = 13;

    explicit MemoryDataProtector(std::string identity = "user") : identity_(std::move(identity)) {}

    std::string protectBytes(std::string_view plain) override;
    std::string unprotectBytes(std::string_view sealed) override;

    // While set, every call fails with this code.
    void setFailureCode(std::optional<int> code) { failureCode_ = code; }

private:
    std::string identity_;
    std::optional<int> failureCode_;
};

}  // namespace nurv
