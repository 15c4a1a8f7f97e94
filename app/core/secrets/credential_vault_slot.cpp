/*
 * Guards one credential store entry with the same size and UTF-8 checks on the way in and out. Bad
 * input from a caller is an ArgumentError, while a bad stored value is a FormatError.
 */
#include "core/secrets/credential_vault_slot.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

namespace {

const char* const kCredentialVaultSlotUnsafeSize = "Protected NURV value has an unsafe size.";

}  // namespace

CredentialVaultSlot::CredentialVaultSlot(std::string target, std::shared_ptr<CredentialStore> store)
    : target_(std::move(target)), store_(std::move(store)) {
    // Checks the member, since the parameter has already been moved from.
    if (!isSafeCredentialTarget(target_)) throw ArgumentError("Unsafe credential target.");
    if (!store_) throw ArgumentError("CredentialVaultSlot needs a credential store.");
}

QCoro::Task<void> CredentialVaultSlot::writeCredentialSlot(std::string text) const {
    if (text.empty() || text.size() > kCredentialValueMaxBytes) throw ArgumentError(kCredentialVaultSlotUnsafeSize);
    // Bytes that are not UTF-8 could be stored but never read back.
    if (!isValidUtf8(text)) throw ArgumentError("Credential value is not valid UTF-8.");
    store_->write(target_, text);
    // Makes this a coroutine though nothing is awaited: an exception thrown above is held by the
    // task and reaches the caller on co_await.
    co_return;
}

QCoro::Task<std::optional<std::string>> CredentialVaultSlot::readCredentialSlot() const {
    std::optional<std::string> bytes = store_->read(target_);
    if (bytes) {
        if (bytes->size() > kCredentialValueMaxBytes) throw FormatError(kCredentialVaultSlotUnsafeSize);
        if (!isValidUtf8(*bytes)) throw FormatError("Invalid UTF-8 data.");
    }
    co_return bytes;
}

}  // namespace nurv
