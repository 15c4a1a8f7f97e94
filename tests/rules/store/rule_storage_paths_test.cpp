// The path rules of the rule storage: the Windows forms with their own
// examples, and this platform's root check on real folders.

#include "rules/store/rule_storage_paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Checks the path predicates on plain strings first, in a Windows table and a POSIX table, then
// the storage root check on folders, a link and a file made in a temporary directory. The string
// tests take paths that need not exist, so both forms are covered on one platform. The root test
// depends on what is really on disk.
TEST(RuleStoragePathsTest, WindowsFormsOfTheExamples) {
    struct Case {
        const char* path;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"C:\\Data\\Rules", true},
        {"c:\\data\\rules", true},
        {"C:/Data/Rules", false},
        {"\\\\server\\share\\rules", false},
        {"\\\\?\\C:\\rules", false},
        {"rules", false},
        {"C:\\", false},
        {"C:\\Data\\Rules\\", false},
        {"C:\\Data.\\Rules", false},
        {"C:\\Data \\Rules", false},
        {"C:\\Data\\Ru:les", false},
        {"C:\\Data\\\\Rules", false},
        {"1:\\Data", false},
        {"C:\\Data\\..\\Rules", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Passing the path as its own absolute form makes the two arguments agree, so a refusal
        // comes from the spelling alone. "rules" is still refused that way, because it has no
        // drive.
        EXPECT_EQ(isSafeAbsoluteRulePath(c.path, c.path), c.safe);
    }
    EXPECT_FALSE(isSafeAbsoluteRulePath("Rules", "C:\\Work\\Rules"));  // relative: differs from its absolute form
    // Letter case and a trailing separator drop out, so two spellings of one folder compare equal.
    EXPECT_EQ(normalizeRulePath("C:\\Data\\Rules"), normalizeRulePath("c:\\data\\rules\\"));
    EXPECT_EQ(normalizeRulePath("C:/Data/Rules//"), "c:\\data\\rules");
    EXPECT_TRUE(hasDotDotSegment("C:\\Data\\..\\Rules"));
    EXPECT_TRUE(hasDotDotSegment("C:/Data/.."));
    // Only a segment that is exactly two dots counts, not a longer name that starts or ends with
    // them.
    EXPECT_FALSE(hasDotDotSegment("C:\\Data\\..Rules"));
    EXPECT_FALSE(hasDotDotSegment("C:\\Data\\Rules.."));
}

TEST(RuleStoragePathsTest, PosixFormOfTheSameRule) {
    struct Case {
        const char* path;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"/home/anna/.local/share/nurv_rule_sidecar_v1/verified_snapshots", true},
        {"/", false},
        {"/data/rules/", false},
        {"/data//rules", false},
        {"data/rules", false},
        {"/data/./rules", false},
        {"/data/../rules", false},
        {"/data/rules.", false},
        {"/data/rules ", false},
        {"/data/ru:les", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeAbsolutePosixRulePath(c.path), c.safe);
    }
}

class RuleStorageRootTest : public testing::TempDirTest {};

TEST_F(RuleStorageRootTest, OnlyAnExistingFolderReachedWithoutLinks) {
    const auto folder = tempDir() / "rules";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory_symlink(folder, tempDir() / "linked");
    std::ofstream(tempDir() / "file").put('x');
    EXPECT_TRUE(isSafeRuleStorageRoot(folder));
    EXPECT_FALSE(isSafeRuleStorageRoot(tempDir() / "linked"));
    EXPECT_FALSE(isSafeRuleStorageRoot(tempDir() / "file"));
    EXPECT_FALSE(isSafeRuleStorageRoot(tempDir() / "absent"));
    // This resolves to the folder accepted above and is refused for its spelling.
    EXPECT_FALSE(isSafeRuleStorageRoot(tempDir() / "rules" / ".." / "rules"));
    // Pads one folder name until the whole path has 200 characters, the longest that is accepted.
    std::string deep = folder.string() + "/";
    while (deep.size() < 200) deep += 'x';
    std::filesystem::create_directories(deep);
    EXPECT_TRUE(isSafeRuleStorageRoot(deep));
    std::filesystem::create_directories(deep + "y");
    EXPECT_FALSE(isSafeRuleStorageRoot(deep + "y"));  // 201 characters
}

}  // namespace
}  // namespace nurv
