#pragma once
// A small JSON object kept in one file (the guide state file). Reads give an
// empty object on any problem; writes replace the file atomically and never
// fail the caller.

#include "core/base/json.h"

#include <filesystem>

namespace nurv {

class JsonFileStore {
public:
    explicit JsonFileStore(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // The file's JSON object; an empty object when the file is missing,
    // unreadable, not JSON or not an object.
    Json read() const;
    // Creates the folder when missing and replaces the file with the value's
    // JSON text (written under a temporary name, then moved into place).
    // Every error is swallowed.
    void write(const Json& value) const;

private:
    std::filesystem::path path_;
};

// The guide state file store is one such file.
using GuideStateFile = JsonFileStore;

inline constexpr const char* kGuideStateFileName = "nurv_guide.json";

inline GuideStateFile guideStateFilePath(const std::filesystem::path& dataDir) {
    return GuideStateFile(dataDir / kGuideStateFileName);
}

}  // namespace nurv
