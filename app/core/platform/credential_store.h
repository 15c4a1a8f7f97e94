#pragma once
// Small values kept by the operating system for the current user, outside
// the application's data folder, one per target name, so that wiping or
// restoring the data folder does not reset them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// A target is 1 to 256 UTF-16 code units; a value 0 to 2048 bytes.
constexpr std::size_t kCredentialTargetMaxUnits = 256;
constexpr std::size_t kCredentialValueMaxBytes = 2048;

// True for a target name the stores accept.
bool isSafeCredentialTarget(std::string_view target);

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored bytes, or nothing when the target has no credential. A
    // stored value above the size limit raises a FormatError "Protected
    // NURV value has an unsafe size."; other failures an
    // OperatingSystemError "CredReadW failed" with the system's code.
    virtual std::optional<std::string> read(std::string_view target) = 0;

    // Stores the bytes under the target, replacing what was there. Failures
    // raise an OperatingSystemError "CredWriteW failed".
    virtual void write(std::string_view target, std::string_view bytes) = 0;

    // Removes the target's credential; false when there was none. Failures
    // raise an OperatingSystemError "CredDeleteW failed".
    virtual bool remove(std::string_view target) = 0;
};

// The current user's credential store of this computer, shared by the
// process.
std::shared_ptr<CredentialStore> systemCredentialStore();

}  // namespace nurv
