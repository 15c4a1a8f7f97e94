#pragma once
// The credential store as files: one file per target in a folder of the
// user's configuration that only the user may enter. A file is named by the
// SHA-256 of its target (targets contain "/" and may be long or Cyrillic),
// holds exactly the value's bytes, has mode 0600 and is replaced atomically.

#include "core/platform/credential_store.h"

#include <filesystem>

namespace nurv {

class FileCredentialStore final : public CredentialStore {
public:
    static std::filesystem::path defaultFolder();

    explicit FileCredentialStore(std::filesystem::path folder = defaultFolder());

    std::optional<std::string> read(std::string_view target) override;
    void write(std::string_view target, std::string_view bytes) override;
    bool remove(std::string_view target) override;

    // The file that holds the target's value.
    std::filesystem::path fileFor(std::string_view target) const;

private:
    std::filesystem::path folder_;
};

}  // namespace nurv
