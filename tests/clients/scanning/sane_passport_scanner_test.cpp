/*
 * Checks how a passport scan is run through the scanimage program and how its outcomes are told,
 * without starting a process. A recording runner takes the program's place: it notes the call,
 * writes the output file when it was given bytes, and answers with a preset exit code and text.
 * The fixture joins it with a fake clock and a temporary folder, so the output path, which carries
 * the clock's microseconds, can be worked out in advance. A test sets the runner's answer before
 * it starts the scan, then compares the path or the ScanFailure message.
 */
#include "clients/scanning/sane_passport_scanner.h"

#include "core/update/run_taskkill.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

// Records each run; writes the output file named after "--output-file" when
// told to, then answers the canned result.
class RecordingScanRunner final : public ProgramRunner {
public:
    QCoro::Task<ProgramRunResult> runToEnd(std::string program, std::vector<std::string> arguments) override {
        programs.push_back(program);
        lastArguments = arguments;
        // Stopping at i + 1 keeps the read of the following argument in range, and an empty list
        // runs no turn. The temporary stream closes at the end of its statement, so the file is
        // complete before the result is answered.
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "--output-file" && imageBytes) std::ofstream(arguments[i + 1]) << *imageBytes;
        }
        co_return result;
    }
    std::vector<std::string> programs;
    std::vector<std::string> lastArguments;
    std::optional<std::string> imageBytes;
    ProgramRunResult result{0, ""};
};

class SanePassportScannerTest : public TempDirTest {
protected:
    // Passing nullopt makes the program search come back empty, as when scanimage is not
    // installed. The lambda holds its own copy of the path, since the scanner outlives this call.
    SanePassportScanner scanner(std::optional<std::string> program = std::string("/usr/bin/scanimage")) {
        return SanePassportScanner(runner, clock, tempDir() / "data", [program] { return program; });
    }
    // Must be called at the same clock time as the scan, because the name is built from the clock;
    // after an advance it gives another path.
    fs::path expectedOutput() const {
        return tempDir() / "data" / "karisto_scans" /
               ("client_scan_" + std::to_string(clock.now().microsSinceEpoch()) + ".jpg");
    }
    RecordingScanRunner runner;
    FakeClock clock;
};

TEST_F(SanePassportScannerTest, OneScanimageRunWithAFixedArgumentListIntoThePrivateFolder) {
    runner.imageBytes = "jpeg-bytes";
    SanePassportScanner sane = scanner();
    const std::optional<std::string> path = runTask(sane.scanDocument());
    ASSERT_EQ(path, expectedOutput().string());
    EXPECT_EQ(runner.programs, std::vector<std::string>{"/usr/bin/scanimage"});
    EXPECT_EQ(runner.lastArguments, (std::vector<std::string>{"--format=jpeg", "--mode", "Color", "--resolution", "150",
                                                              "--output-file", expectedOutput().string()}));
    // The mask keeps the nine permission bits, and these must equal read, write and search for the
    // owner with nothing for group and others.
    EXPECT_EQ(fs::status(tempDir() / "data" / "karisto_scans").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SanePassportScannerTest, RunOutcomes) {
    // Exit code 0 with no file means a cancelled scan and gives no path, not an error. With a
    // nonzero code the text decides: the "no SANE devices" line gets its own message, other text
    // is passed on trimmed, and blank text gives the general message. The -1 case writes an image
    // and must still fail, so the exit code counts before the file.
    const struct {
        const char* name;
        int exitCode;
        std::string output;
        bool writesImage;
        std::optional<std::string> failure;  // none: the scan answers
        bool answersPath;
    } cases[] = {
        {"written image", 0, "", true, std::nullopt, true},
        {"no image written (cancelled)", 0, "", false, std::nullopt, false},
        {"no scanner", 1, "scanimage: no SANE devices found\n", false, std::string(kScannerNotFoundMessage), false},
        {"scanner's own error", 2, "  scanimage: sane_start: Document feeder out of documents \n", false,
         std::string("scanimage: sane_start: Document feeder out of documents"), false},
        {"error without output", 1, " \n", false, std::string(kScannerGenericFailureMessage), false},
        {"killed after the time limit", -1, "", true, std::string(kScannerTimeoutMessage), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new second gives this case its own file name, so the image left by the first case
        // can't be met by a later one.
        clock.advance(std::chrono::seconds(1));
        runner.result = {c.exitCode, c.output};
        runner.imageBytes = c.writesImage ? std::optional<std::string>("jpeg") : std::nullopt;
        SanePassportScanner sane = scanner();
        try {
            const std::optional<std::string> path = runTask(sane.scanDocument());
            EXPECT_FALSE(c.failure) << "answered instead of failing";
            EXPECT_EQ(path.has_value(), c.answersPath);
        } catch (const ScanFailure& failure) {
            // If a case that should succeed throws, its expected failure is nullopt, which equals
            // no text, so the comparison fails as it should.
            EXPECT_EQ(std::optional<std::string>(failure.what()), c.failure);
        }
    }
}

// The runner writes nothing here and answers 0, so the old image could be mistaken for a result;
// it has to be gone after the scan.
TEST_F(SanePassportScannerTest, AStaleFileOfTheSameNameIsNotTakenForTheScan) {
    fs::create_directories(expectedOutput().parent_path());
    std::ofstream(expectedOutput()) << "old image";
    SanePassportScanner sane = scanner();
    EXPECT_EQ(runTask(sane.scanDocument()), std::nullopt);
    EXPECT_FALSE(fs::exists(expectedOutput()));
}

TEST_F(SanePassportScannerTest, RefusalsStartNoProgram) {
    SanePassportScanner missing = scanner(std::nullopt);
    UnavailablePassportScanner unsupported;
    const struct {
        const char* name;
        PassportScanner* scanner;
        const char* message;
    } cases[] = {
        {"scanimage not installed", &missing, kScannerMissingMessage},
        {"no scanning on this system", &unsupported, kScannerUnsupportedMessage},
    };
    for (const auto& c : cases) {
        try {
            runTask(c.scanner->scanDocument());
            ADD_FAILURE() << c.name << ": scanned";
        } catch (const ScanFailure& failure) {
            EXPECT_STREQ(failure.what(), c.message) << c.name;
        }
    }
    EXPECT_TRUE(runner.programs.empty());
}

TEST_F(SanePassportScannerTest, TheScansFolderIsMadeOwnerOnlyAndALinkIsRefused) {
    const fs::path data = tempDir() / "data";
    fs::create_directories(data / kScansFolderName);
    // The folder exists already and is open to everyone, so making it with the right mode is not
    // enough: the permissions of an existing folder have to be narrowed too.
    fs::permissions(data / kScansFolderName, fs::perms::all);
    EXPECT_EQ(preparePrivateScansFolder(data), data / kScansFolderName);
    EXPECT_EQ(fs::status(data / kScansFolderName).permissions() & fs::perms::all, fs::perms::owner_all);

    // A link planted at the folder's name could send the scans elsewhere.
    const fs::path other = tempDir() / "other";
    fs::create_directories(other / "elsewhere");
    fs::create_directory_symlink(other / "elsewhere", other / kScansFolderName);
    EXPECT_THROW(preparePrivateScansFolder(other), ScanFailure);
}

}  // namespace
}  // namespace nurv::testing
