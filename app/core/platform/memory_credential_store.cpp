/*
 * Keeps credential values in an ordered map, and passes read, write and remove through the same
 * target check before the map is touched. Each of the three counts the call first, so a refused
 * target still raises the count.
 */
#include "core/platform/memory_credential_store.h"

#include "core/base/errors.h"

namespace nurv {

namespace {

void memoryCredentialStoreRequireSafeTarget(std::string_view target) {
    if (!isSafeCredentialTarget(target)) throw ArgumentError("Unsafe credential target.");
}

}  // namespace

std::optional<std::string> MemoryCredentialStore::read(std::string_view target) {
    ++calls_;
    memoryCredentialStoreRequireSafeTarget(target);
    const auto it = values_.find(target);
    if (it == values_.end()) return std::nullopt;
    // Reached only by planted values, since write refuses anything above the limit.
    if (it->second.size() > kCredentialValueMaxBytes) throw FormatError("Protected NURV value has an unsafe size.");
    return it->second;
}

void MemoryCredentialStore::write(std::string_view target, std::string_view bytes) {
    ++calls_;
    memoryCredentialStoreRequireSafeTarget(target);
    if (bytes.size() > kCredentialValueMaxBytes) throw ArgumentError("Protected NURV value has an unsafe size.");
    // A value already held under the target is replaced.
    values_.insert_or_assign(std::string(target), std::string(bytes));
}

bool MemoryCredentialStore::remove(std::string_view target) {
    ++calls_;
    memoryCredentialStoreRequireSafeTarget(target);
    const auto it = values_.find(target);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

}  // namespace nurv
