#pragma once
// An in-memory credential store for tests, with the same limits as the
// system one. It counts the calls made to it, so that tests can tell that a
// value was refused before the store was asked.

#include "core/platform/credential_store.h"

#include <map>

namespace nurv {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> read(std::string_view target) override;
    void write(std::string_view target, std::string_view bytes) override;
    bool remove(std::string_view target) override;

    // Puts bytes in place as they are, without the size check, to play a
    // store that holds something another program wrote.
    void plant(std::string target, std::string bytes) { values_[std::move(target)] = std::move(bytes); }
    std::size_t calls() const { return calls_; }

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::size_t calls_ = 0;
};

}  // namespace nurv
