// The start-up housekeeping of update leftovers and backups, and the
// installer file name rule.

#include "core/update/update_housekeeping.h"
#include "core/update/update_download.h"
#include "core/update/update_handoff.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "update_test_fakes.h"

#include <chrono>

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

class UpdateHousekeepingTest : public TempDirTest {};

TEST_F(UpdateHousekeepingTest, TemporaryFolderLeftovers) {
    const fs::path tmp = tempPath("tmp");
    // A case with folder set is created as a directory with a file inside, so removing it has to
    // work on a folder that is not empty. removed is what the cleaning is expected to do with it.
    struct Case {
        const char* name;
        bool folder;
        bool removed;
    };
    // Upper and lower case count alike, in the prefix and in the ending. The installer prefix
    // applies to files only, so the folder karisto_setup_old stays. Something must stand between
    // prefix and ending: karisto_setup_.exe stays, karisto_setup_x.TMP goes.
    const Case cases[] = {
        {"karisto_update_handoff_1_2_ab", true, true},
        {"Karisto_Launcher_Update_x", true, true},
        {"karisto_updates", true, false},  // only the start-up step and the download delete it
        {"karisto_setup_old", true, false},
        {"Karisto_Setup_3.0.50.exe", false, true},
        {"karisto_setup_3.0.50.part", false, true},
        {"karisto_setup_x.TMP", false, true},
        {"karisto_setup_x.crdownload", false, true},
        {"karisto_setup_.exe", false, false},
        {"karisto_setup_x.zip", false, false},
        {"other.exe", false, false},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            writeFile(tmp / c.name / "inner.txt", "x");
        } else {
            writeFile(tmp / c.name, "x");
        }
    }
    // The name alone would qualify, but it lies one level down: the cleaning looks at the top of
    // the folder and does not descend.
    writeFile(tmp / "sub" / "karisto_setup_3.0.50.exe", "x");
    cleanTempUpdateFiles(tmp);
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(tmp / c.name), c.removed) << c.name;
    EXPECT_TRUE(fs::exists(tmp / "sub" / "karisto_setup_3.0.50.exe"));
    // A folder that does not exist is an ordinary case at start-up and must not throw.
    EXPECT_NO_THROW(cleanTempUpdateFiles(tempPath("missing")));
    EXPECT_NO_THROW(pruneUpdateBackups(tempPath("missing")));
}

TEST_F(UpdateHousekeepingTest, StartKeepsOnlyTheNewestUpdateBackup) {
    const fs::path tmp = tempPath("tmp");
    const fs::path backups = tempPath("data") / "backups";
    writeFile(tmp / "karisto_updates" / "Setup.exe", "x");
    writeFile(tmp / "karisto_update_handoff_5_6_aa" / "state.txt", "x");
    const auto now = fs::file_time_type::clock::now();
    const char* names[] = {"update_3.0.40_a", "Update_3.0.50_x", "update_3.0.45_b"};
    for (int i = 0; i < 3; ++i) {
        writeFile(backups / names[i] / "karisto_next.db", "db");
        // The ages come out as 10, 1 and 4 hours for i = 0, 1 and 2, so the newest is the middle
        // one, neither first nor last in the list. The time is set after the file is written,
        // because creating an entry in a folder renews the folder's own time.
        fs::last_write_time(backups / names[i], now - std::chrono::hours(10 - i * (i == 1 ? 9 : 3)));
    }
    // Without the update_ prefix a folder is no update backup: it is neither removed nor weighed
    // when the newest is chosen.
    writeFile(backups / "index_recovery_123" / "x", "x");
    cleanUpdateLeftovers(tmp, backups);
    EXPECT_FALSE(fs::exists(tmp / "karisto_updates"));
    EXPECT_FALSE(fs::exists(tmp / "karisto_update_handoff_5_6_aa"));
    EXPECT_FALSE(fs::exists(backups / "update_3.0.40_a"));
    EXPECT_TRUE(fs::exists(backups / "Update_3.0.50_x"));  // newest: capital U counts
    EXPECT_FALSE(fs::exists(backups / "update_3.0.45_b"));
    EXPECT_TRUE(fs::exists(backups / "index_recovery_123"));
}

TEST_F(UpdateHousekeepingTest, EqualTimesKeepTheGreatestPath) {
    const fs::path backups = tempPath("backups");
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The greatest name is created second, so keeping the first or the last one made would fail.
    // With equal times the path decides, and update_c is above update_b and update_a.
    for (const char* name : {"update_a", "update_c", "update_b"}) {
        fs::create_directories(backups / name);
        fs::last_write_time(backups / name, when);
    }
    pruneUpdateBackups(backups);
    EXPECT_TRUE(fs::exists(backups / "update_c"));
    EXPECT_FALSE(fs::exists(backups / "update_a"));
    EXPECT_FALSE(fs::exists(backups / "update_b"));
}

TEST_F(UpdateHousekeepingTest, ThumbnailsFolder) {
    EXPECT_EQ(thumbnailsDirectory("/d"), fs::path("/d/KaristoNext/NURVConstructor/photo_thumbnails_v1"));
}

TEST(UpdatePackageNameTest, LastSegmentOrVersionName) {
    struct Case {
        const char* url;
        const char* version;
        const char* name;
    };
    // The last path segment is taken without its query and percent-decoded, so
    // Setup%5F3.0.50.exe?x=1 gives Setup_3.0.50.exe. It is refused when it does not end in .exe,
    // or when decoding brings out a separator (../evil.exe), a space or non-ASCII letters. The
    // name is then built from the version, where 3.0/50 x becomes 3.0_50_x and an empty version
    // becomes unknown.
    const Case cases[] = {
        {"https://s/api/Setup_3.0.50.EXE", "3.0.50", "Setup_3.0.50.EXE"},
        {"https://s/api/Setup%5F3.0.50.exe?x=1", "3.0.50", "Setup_3.0.50.exe"},
        {"https://s/api/download", "3.0.50", "Karisto_Setup_3.0.50.exe"},
        {"https://s/api/%2e%2e%2fevil.exe", "3.0.50", "Karisto_Setup_3.0.50.exe"},
        {"https://s/api/%D0%A3%D1%81%D1%82.exe", "3.0.50", "Karisto_Setup_3.0.50.exe"},
        {"https://s/api/a%20b.exe", "3.0/50 x", "Karisto_Setup_3.0_50_x.exe"},
        {"https://s/api/", "", "Karisto_Setup_unknown.exe"},
    };
    for (const Case& c : cases) {
        UpdateManifest manifest;
        manifest.packageUrl = c.url;
        manifest.version = c.version;
        EXPECT_EQ(updatePackageFileName(manifest), c.name) << c.url;
    }
}

TEST_F(UpdateHousekeepingTest, ExeInstallerByItsHead) {
    writeFile(tempPath("a.bin"), "MZrest");
    // The target name is already taken, so the renaming has to succeed over an existing file.
    writeFile(tempPath("a.exe"), "old");
    EXPECT_EQ(ensureExeInstaller(tempPath("a.bin")), tempPath("a.exe"));
    EXPECT_FALSE(fs::exists(tempPath("a.bin")));
    // A head other than MZ is no Windows executable: the path comes back unchanged, and that is no
    // error.
    writeFile(tempPath("b.bin"), "PK");
    EXPECT_EQ(ensureExeInstaller(tempPath("b.bin")), tempPath("b.bin"));
}

TEST_F(UpdateHousekeepingTest, PowerShellPath) {
    // The bare program name is the fallback, both for a blank setting and for a folder that holds
    // no PowerShell; the system then looks it up by its search path.
    EXPECT_EQ(resolvePowerShellPath("  "), "powershell.exe");
    EXPECT_EQ(resolvePowerShellPath(tempPath("nowhere").string()), "powershell.exe");
    writeFile(tempPath("Windows") / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe", "x");
    // Spaces around the folder are trimmed before the path is built. The file's content does not
    // matter, only that it exists.
    EXPECT_EQ(resolvePowerShellPath(" " + tempPath("Windows").string() + " "),
              (tempPath("Windows") / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe").string());
}

}  // namespace
}  // namespace nurv::testing
