#pragma once
// One small text kept in the user's credential store under a fixed target,
// outside the application's databases, so that wiping or restoring the data
// folder does not reset it. Callers that read, change and write a slot order
// those sequences themselves.

#include "core/platform/credential_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

class CredentialVaultSlot {
public:
    // Refuses a target of 0 or more than 256 UTF-16 code units with an
    // ArgumentError "Unsafe credential target.".
    explicit CredentialVaultSlot(std::string target, std::shared_ptr<CredentialStore> store = systemCredentialStore());

    const std::string& target() const { return target_; }

    // Stores the text, replacing the slot's value. A text of 0 or more than
    // 2048 UTF-8 bytes raises an ArgumentError "Protected NURV value has an
    // unsafe size." before the store is asked. Runs at once; the task is
    // already complete when it is returned.
    QCoro::Task<void> writeCredentialSlot(std::string text) const;

    // The slot's text, or nothing when it was never written. A stored value
    // above 2048 bytes, or not UTF-8, raises a FormatError. Runs at once.
    QCoro::Task<std::optional<std::string>> readCredentialSlot() const;

private:
    std::string target_;
    std::shared_ptr<CredentialStore> store_;
};

}  // namespace nurv
