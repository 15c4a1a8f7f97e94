/*
 * Checks on a real temporary folder that writing, creating and ensuring paths either takes full
 * effect or leaves the earlier state. Each test acts through the functions under test and then
 * looks at the disk itself: file bytes, permission bits and, for the file writers, the folder's
 * listing, where a forgotten temporary file would show up as an extra name.
 */
#include "core/files/atomic_file.h"
#include "core/base/errors.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace nurv {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::TempDirTest {
protected:
    // Binary mode and a whole-buffer copy keep NUL bytes and line ends as they are on disk.
    static std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static fs::perms mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
    // Sorted, because a directory iterator promises no order.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tempDir())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AtomicFileTest, WritesAndReplacesWithExactPermissionsAndNoLeftovers) {
    const fs::path path = tempPath("value.bin");
    // The explicit length 7 carries the NUL and what follows; from the bare literal the string
    // would end after "one".
    writeFileAtomically(path, std::string("one\0two", 7), kOwnerOnlyFilePermissions);
    EXPECT_EQ(content(path), std::string("one\0two", 7));
    EXPECT_EQ(mode(path), fs::perms::owner_read | fs::perms::owner_write);

    // The replaced file was owner-only, so the mode must come from this call and not from the old
    // file.
    writeFileAtomically(path, "", kDefaultFilePermissions);
    EXPECT_EQ(content(path), "");
    EXPECT_EQ(mode(path), kDefaultFilePermissions);
    EXPECT_EQ(entries(), (std::vector<std::string>{"value.bin"}));
}

TEST_F(AtomicFileTest, FailureLeavesTheOldStateAndNoTemporaryFile) {
    try {
        writeFileAtomically(tempPath("missing") / "value.bin", "x");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const OperatingSystemError& error) {
        // The system's own error code has to survive in the exception.
        EXPECT_EQ(error.code(), ENOENT);
    }

    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(tempPath("taken"));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // write is tried.
    std::ofstream(tempPath("taken") / "inside.txt") << "kept";
    EXPECT_THROW(writeFileAtomically(tempPath("taken"), "x"), OperatingSystemError);
    EXPECT_EQ(content(tempPath("taken") / "inside.txt"), "kept");
    EXPECT_EQ(entries(), (std::vector<std::string>{"taken"}));
}

TEST_F(AtomicFileTest, CreateNeverReplacesAnExistingFile) {
    const fs::path path = tempPath("key");
    EXPECT_TRUE(createFileAtomically(path, "first", kOwnerOnlyFilePermissions));
    // An existing file is reported by false, not by an exception, and keeps its first content.
    EXPECT_FALSE(createFileAtomically(path, "second", kOwnerOnlyFilePermissions));
    EXPECT_EQ(content(path), "first");
    EXPECT_EQ(mode(path), kOwnerOnlyFilePermissions);
    EXPECT_EQ(entries(), (std::vector<std::string>{"key"}));
}

TEST_F(AtomicFileTest, EnsureFolderCreatesParentsAndTheFolderWithItsPermissions) {
    const fs::path folder = tempPath("a") / "b" / "private";
    ensureFolder(folder, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    ensureFolder(folder, fs::perms::owner_all);  // already there: fine

    // A plain file standing where the folder should be is an error, unlike a folder that already
    // exists.
    std::ofstream(tempPath("file")) << "x";
    EXPECT_THROW(ensureFolder(tempPath("file")), OperatingSystemError);
}

}  // namespace
}  // namespace nurv
