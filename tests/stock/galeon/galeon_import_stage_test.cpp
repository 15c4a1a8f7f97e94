// The staged copy of a supplier document in a temporary folder: the 20 MiB
// bound before and while copying, the deleted partial stage, reading after
// disposal, and the purge of old stage folders that follows no link.

#include "stock/galeon/galeon_import_stage.h"

#include "core/base/errors.h"
#include "core/errors/errors_operations.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the sources and the stages inside the test's own temporary folder, and gives the staging a
// clock that the test controls.
class GaleonImportStageTest : public TempDirTest {
protected:
    // Writes in pieces of 1 MiB, the last cut to what is left: 20 MiB and one byte are twenty full
    // pieces and a single byte. The stream closes when the function ends, so the caller gets a
    // complete file.
    fs::path writeFile(const std::string& name, std::int64_t size) {
        const fs::path path = tempPath(name);
        std::ofstream out(path, std::ios::binary);
        const std::string chunk(1024 * 1024, 'x');
        for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(chunk.size()))
            out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, chunk.size())));
        return path;
    }
    // Built anew on each call but with the same folder and clock, so separate calls name the same
    // imports folder. It holds a pointer to the fixture's clock, which must outlive its use.
    GaleonStagePlace place() {
        GaleonStagePlace p;
        p.temporaryFolder = tempPath("tmp");
        p.clock = &clock;
        return p;
    }
    // Counts the folders left in the imports folder. If that folder was never made the answer is
    // 0, so a refusal before anything is created passes as well as one that cleans up after
    // itself.
    std::size_t stageFolders() {
        const fs::path imports = galeonImportsFolder(place());
        if (!fs::exists(imports)) return 0;
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(imports)) count += entry.is_directory() ? 1 : 0;
        return count;
    }
    // True only if the staging throws the given error. A success gives false, and an error of
    // another type escapes and fails the test instead of being taken for the expected one.
    template <typename Error>
    bool stagingFailsWith(const fs::path& source, GaleonStagePlace where, std::int64_t* size = nullptr) {
        try {
            runTask(stageGaleonDocument("doc.xlsx", source.string(), std::move(where)));
        } catch (const Error& error) {
            // Chosen at compile time, because other error types need not have size(). For them the
            // caller's number stays as it was.
            if constexpr (std::is_same_v<Error, GaleonDocumentTooLargeError>) {
                if (size != nullptr) *size = error.size();
            }
            return true;
        }
        return false;
    }
    FakeClock clock;
};

TEST_F(GaleonImportStageTest, ExactlyTwentyMebibytesIsStagedAndOneByteMoreIsRefused) {
    const fs::path exact = writeFile("exact.xlsx", kGaleonDocumentLimit);
    GaleonImportStage stage = runTask(stageGaleonDocument("накладная.xlsx", exact.string(), place()));
    EXPECT_EQ(stage.length, kGaleonDocumentLimit);
    EXPECT_EQ(stage.displayName, "накладная.xlsx");
    EXPECT_EQ(stage.stagedFile.filename(), "document.stage");
    EXPECT_EQ(stage.folder.parent_path(), galeonImportsFolder(place()));
    // rfind with position 0 looks only at the start, so a result of 0 means the name begins with
    // the prefix.
    EXPECT_EQ(stage.folder.filename().string().rfind("nurv-galeon-import-", 0), 0u);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(stage.stagedFile)), kGaleonDocumentLimit);
    // Removes the folder and marks the caller's own object, which is why the repeated call can see
    // that nothing is left to do.
    disposeGaleonImportStage(stage);
    EXPECT_FALSE(fs::exists(stage.folder));
    EXPECT_TRUE(stage.disposed);
    disposeGaleonImportStage(stage);  // a second call does nothing

    // 20971521 bytes against a limit of 20971520. The error has to report the real size, and no
    // stage folder may be left.
    const fs::path over = writeFile("over.xlsx", kGaleonDocumentLimit + 1);
    std::int64_t size = 0;
    EXPECT_TRUE(stagingFailsWith<GaleonDocumentTooLargeError>(over, place(), &size));
    EXPECT_EQ(size, kGaleonDocumentLimit + 1);
    EXPECT_EQ(stageFolders(), 0u);
}

TEST_F(GaleonImportStageTest, AFileThatGrowsDuringTheCopyIsRefusedAndItsStageIsGone) {
    // Ten bytes under the limit, so the check before copying lets the file through and only the
    // one made while copying can refuse it.
    const fs::path source = writeFile("growing.csv", kGaleonDocumentLimit - 10);
    GaleonStagePlace growing = place();
    bool grown = false;
    // Called as pieces are copied; the flag makes the file grow only once. The added 1 MiB takes
    // it 1048566 bytes past the limit.
    growing.onChunkCopied = [&](std::int64_t) {
        if (grown) return;
        grown = true;
        std::ofstream more(source, std::ios::binary | std::ios::app);
        more << std::string(1024 * 1024, 'y');
    };
    std::int64_t size = 0;
    EXPECT_TRUE(stagingFailsWith<GaleonDocumentTooLargeError>(source, growing, &size));
    // Only a size above the limit is required; the test does not fix the exact number reported.
    EXPECT_GT(size, kGaleonDocumentLimit);
    EXPECT_EQ(stageFolders(), 0u);
}

TEST_F(GaleonImportStageTest, AnEmptyFileIsRefusedAndADisposedStageIsNotRead) {
    const fs::path empty = writeFile("empty.csv", 0);
    EXPECT_TRUE(stagingFailsWith<GaleonDocumentEmptyError>(empty, place()));
    const fs::path small = writeFile("small.csv", 10);
    // With an empty display name the stage takes the file name of the source.
    GaleonImportStage stage = runTask(stageGaleonDocument("", small.string(), place()));
    EXPECT_EQ(stage.displayName, "small.csv");
    EXPECT_EQ(openGaleonStageForReading(stage)->readAll().size(), 10);
    disposeGaleonImportStage(stage);
    try {
        // Reading must fail with its own message here, and not with whatever a missing file would
        // give.
        openGaleonStageForReading(stage);
        ADD_FAILURE() << "a disposed stage was read";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Galeon import stage has already been disposed");
    }
}

TEST_F(GaleonImportStageTest, ThePurgeRemovesOnlyOldRealStageFolders) {
    const fs::path imports = galeonImportsFolder(place());
    fs::create_directories(imports);
    // Makes a stage-like folder with nested contents, so the purge has to delete a tree and not
    // just an empty folder.
    const auto folder = [&](const std::string& name, std::chrono::hours age) {
        const fs::path path = imports / name;
        fs::create_directories(path / "inner");
        std::ofstream(path / "inner" / "f") << "x";
        // The age is counted back from the fake clock, the same one the purge gets, so the bounds
        // below are exact. The time is set last because creating "inner" changes the folder's own
        // time.
        const auto when = std::chrono::file_clock::from_sys(
            std::chrono::system_clock::time_point(std::chrono::microseconds(clock.now().microsSinceEpoch())) - age);
        fs::last_write_time(path, when);
        return path;
    };
    // Exactly seven days is already old, and an hour less is not. The third folder is far older
    // but lacks the stage prefix, so age alone must not remove it.
    const fs::path old = folder("nurv-galeon-import-old", std::chrono::hours(24 * 7));
    const fs::path young = folder("nurv-galeon-import-young", std::chrono::hours(24 * 7 - 1));
    const fs::path other = folder("keep-me", std::chrono::hours(24 * 30));
    // A link named like a stage that points at a folder outside: neither the
    // link's target nor its contents are touched.
    const fs::path outside = tempPath("outside");
    fs::create_directories(outside);
    std::ofstream(outside / "precious") << "x";
    fs::create_directory_symlink(outside, imports / "nurv-galeon-import-link");
    // A plain file with the stage prefix has to stay too, since the purge is for folders.
    std::ofstream(imports / "nurv-galeon-import-file") << "x";

    purgeOldGaleonStages(imports, clock);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(outside / "precious"));
    EXPECT_TRUE(fs::is_symlink(imports / "nurv-galeon-import-link"));
    EXPECT_TRUE(fs::exists(imports / "nurv-galeon-import-file"));
    purgeOldGaleonStages(tempPath("missing"), clock);  // a missing folder is no error
}

TEST_F(GaleonImportStageTest, ALinkedImportsFolderIsRefused) {
    const fs::path outside = tempPath("elsewhere");
    fs::create_directories(outside);
    fs::create_directories(tempPath("tmp"));
    // The imports folder itself is the link here. Staging through it would write outside the
    // temporary folder, so it must stop with an error and leave the link's target empty.
    fs::create_directory_symlink(outside, galeonImportsFolder(place()));
    const fs::path small = writeFile("small.csv", 10);
    EXPECT_TRUE(stagingFailsWith<StateError>(small, place()));
    EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
}  // namespace nurv::testing
