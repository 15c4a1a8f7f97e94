/*
 * Writes known bytes to temporary files and compares their SHA-256, as lower-case hex, with fixed
 * digests; a file that is not there must raise an AppError.
 */
#include "core/files/file_digest.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <fstream>

namespace nurv {
namespace {

class FileDigestTest : public nurv::testing::TempDirTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = tempPath(name);
        // The temporary stream is flushed and closed by the end of this statement, so the digest
        // reads a complete file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(FileDigestTest, DigestsTheWholeFileAcrossReadChunks) {
    struct Case {
        std::string bytes;
        std::string hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // One million 'a': spans many read chunks.
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // The index grows only after the trace has taken it, so trace 2 belongs to file f2.
        EXPECT_EQ(sha256FileHex(write("f" + std::to_string(index++), c.bytes)), c.hex);
    }
}

TEST_F(FileDigestTest, MissingFileIsAnError) { EXPECT_THROW(sha256FileHex(tempPath("missing.db")), AppError); }

}  // namespace
}  // namespace nurv
