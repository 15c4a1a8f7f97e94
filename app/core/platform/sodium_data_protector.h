#pragma once
// Data protection on systems without a system facility for it: libsodium's
// XChaCha20-Poly1305 under a random 32-byte key of the user, kept in a key
// file that only the user may read. The key file is made on first
// protection; a key file of another size is refused and never replaced.

#include "core/platform/data_protector.h"

#include <filesystem>

namespace nurv {

class SodiumDataProtector final : public DataProtector {
public:
    // The key file in the user's configuration folder.
    static std::filesystem::path defaultKeyPath();

    explicit SodiumDataProtector(std::filesystem::path keyPath = defaultKeyPath());

    std::string protectBytes(std::string_view plain) override;
    std::string unprotectBytes(std::string_view sealed) override;

    const std::filesystem::path& keyPath() const { return keyPath_; }

private:
    std::filesystem::path keyPath_;
};

}  // namespace nurv
