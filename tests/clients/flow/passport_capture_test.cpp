/*
 * Drives passport picks and background scans against a scripted shell and checks the capture
 * state, notices, redraws and debug log they leave. A pick is run to its end with runTask, while a
 * scan is held as a started task until the test answers its entry in scanner.runs, so a test can
 * act between start and result. Both paths write the same PassportCaptureState: a pick, a second
 * scan or a clear takes the capture over from a running scan, whose late result is then dropped.
 * The final test calls scanErrorText directly, without a shell.
 */
#include "clients/flow/passport_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "scripted_passport_devices.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::StartedTask;

using ScriptedScanner = testing::ScriptedPassportScanner;
using ScriptedPicker = testing::ScriptedPassportPicker;

// A started scan goes on using the shell pointer after the starting call has returned, so a test
// declares the shell before its StartedTask; locals are destroyed in reverse order, and the shell
// outlives the task object.
class FakeCaptureShell final : public PassportCaptureShell {
public:
    // Handed out by reference, so the assertions read the very object that the picks and scans
    // write to.
    PassportCaptureState& passportCapture() override { return state; }
    bool isShellMounted() const override { return mounted; }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void refreshOpenClientDialog() override { ++redraws; }
    PassportScanner& passportScanner() override { return scanner; }
    PassportImagePicker& passportImagePicker() override { return picker; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }

    PassportCaptureState state;
    std::vector<std::string> log;
    // Set to false in mid-scan to play a screen that was closed before the result came.
    bool mounted = true;
    std::vector<std::string> notices;
    int redraws = 0;
    ScriptedScanner scanner;
    ScriptedPicker picker;
};

TEST(PassportCapture, ACameraPictureOrAChosenFileIsCapturedWithItsNotice) {
    struct Case {
        PassportImageSource source;
        const char* notice;
    };
    for (const Case c : {Case{PassportImageSource::camera, "Фото паспорта сделано"},
                         Case{PassportImageSource::gallery, "Фото паспорта выбрано"}}) {
        FakeCaptureShell shell;
        // The blanks show that the path is trimmed before it is stored: "  /tmp/passport.jpg "
        // becomes "/tmp/passport.jpg".
        shell.picker.answer = "  /tmp/passport.jpg ";
        testing::runTask(pickPassportPhoto(&shell, c.source));
        EXPECT_EQ(shell.state.capturedPicture, "/tmp/passport.jpg");
        EXPECT_FALSE(shell.state.scanning);
        // Comparing the whole list also proves that a pick gives one notice and no more.
        EXPECT_EQ(shell.notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(shell.redraws, 1);
        // The same options are expected for both sources, so the rear camera is preferred even
        // when a file is chosen from the gallery.
        EXPECT_EQ(shell.picker.lastOptions.maxWidth, 2400);
        EXPECT_EQ(shell.picker.lastOptions.jpegQuality, 88);
        EXPECT_TRUE(shell.picker.lastOptions.preferRearCamera);
        EXPECT_FALSE(shell.picker.lastOptions.requestFullMetadata);
    }
}

TEST(PassportCapture, ACancelledOrBlankPickKeepsTheCapture) {
    // The empty optional is a cancelled pick; the three blanks are a path that has nothing left
    // after trimming. Both must end in the same notice.
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        FakeCaptureShell shell;
        shell.state.capturedPicture = "/tmp/old.jpg";
        shell.picker.answer = answer;
        testing::runTask(pickPassportPhoto(&shell, PassportImageSource::gallery));
        EXPECT_EQ(shell.state.capturedPicture, "/tmp/old.jpg");
        EXPECT_EQ(shell.notices, std::vector<std::string>{"Фото не выбрано"});
    }
}

TEST(PassportCapture, APickerFailureIsToldPerSourceAndKeepsTheCapture) {
    struct Case {
        PassportImageSource source;
        const char* notice;
    };
    for (const Case c : {Case{PassportImageSource::camera, "Не удалось открыть камеру: нет камеры"},
                         Case{PassportImageSource::gallery, "Не удалось открыть галерею: нет камеры"}}) {
        FakeCaptureShell shell;
        shell.state.capturedPicture = "/tmp/old.jpg";
        // The "Exception: " prefix must not reach the notice: what follows it, "нет камеры", is
        // joined to an opening that depends on the source.
        shell.picker.failure = "Exception: нет камеры";
        testing::runTask(pickPassportPhoto(&shell, c.source));
        EXPECT_EQ(shell.state.capturedPicture, "/tmp/old.jpg");
        EXPECT_EQ(shell.notices, std::vector<std::string>{c.notice});
    }
}

TEST(PassportCapture, AScanRunsInTheBackgroundAndItsFileIsCaptured) {
    FakeCaptureShell shell;
    shell.state.capturedPicture = "/tmp/old.jpg";
    // The task runs up to its wait for the scanner, so the effects of the start can be checked
    // before any result exists.
    StartedTask<void> scan(startPassportScan(&shell));
    EXPECT_TRUE(shell.state.scanning);
    EXPECT_TRUE(shell.state.pendingScan.has_value());
    // Starting a scan gives up the earlier picture at once, whereas a pick leaves it in place
    // until a new path has arrived.
    EXPECT_EQ(shell.state.capturedPicture, std::nullopt);
    EXPECT_EQ(shell.notices.back(), "Сканирование паспорта запущено. Можно сохранить клиента и продолжать.");
    EXPECT_EQ(shell.redraws, 1);

    // Answering the run carries the waiting task to its end before the next line, which is why
    // done() can be asserted without a wait. Should the scanner not have been called, at(0) throws
    // instead of reading past the end.
    shell.scanner.runs.at(0).setValue(std::optional<std::string>(" /scans/page.jpg "));
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(shell.state.capturedPicture, "/scans/page.jpg");
    EXPECT_FALSE(shell.state.scanning);
    EXPECT_FALSE(shell.state.pendingScan.has_value());
    EXPECT_EQ(shell.notices.back(), "Скан паспорта готов");
    EXPECT_EQ(shell.redraws, 2);
}

TEST(PassportCapture, ACancelledOrFailedScanClearsTheScanningFlag) {
    // A failure, when set, is what the scanner answers and the path is ignored; with no failure,
    // the path is the answer, and a null or blank one means cancelled.
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> failure;
        std::string notice;
    };
    const std::string advice = kScannerAdviceText;
    // "Bad state: сканер не найден" loses its prefix and is shown, while the text with braces and
    // the English one are replaced by the advice.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "Сканирование отменено"},
        {std::string("  "), std::nullopt, "Сканирование отменено"},
        {std::nullopt, std::string("Bad state: сканер не найден"), "Не удалось запустить сканер: сканер не найден"},
        {std::nullopt, std::string("{\"error\":1}"), "Не удалось запустить сканер: " + advice},
        // The scanner program's English words give the advice; the log keeps them.
        {std::nullopt, std::string("scanimage: open of device failed: Device busy"),
         "Не удалось запустить сканер: " + advice},
    };
    // The English words stay whole in the log.
    {
        FakeCaptureShell shell;
        StartedTask<void> scan(startPassportScan(&shell));
        shell.scanner.runs.at(0).setError(std::make_exception_ptr(ScanFailure("scanimage: Device busy")));
        ASSERT_TRUE(scan.done());
        EXPECT_EQ(shell.log, std::vector<std::string>{"passport_capture:scan_failed scanimage: Device busy"});
    }
    for (const Case& c : cases) {
        FakeCaptureShell shell;
        StartedTask<void> scan(startPassportScan(&shell));
        if (c.failure) {
            shell.scanner.runs.at(0).setError(std::make_exception_ptr(ScanFailure(*c.failure)));
        } else {
            shell.scanner.runs.at(0).setValue(c.path);
        }
        ASSERT_TRUE(scan.done());
        // The notice is printed on a mismatch because it tells which row of the table failed.
        EXPECT_FALSE(shell.state.scanning) << c.notice;
        EXPECT_FALSE(shell.state.pendingScan.has_value()) << c.notice;
        EXPECT_EQ(shell.state.capturedPicture, std::nullopt) << c.notice;
        EXPECT_EQ(shell.notices.back(), c.notice);
        if (c.failure) {
            ASSERT_EQ(shell.log.size(), 1u) << c.notice;
            // Searching backwards from position 0 can match just at the start, so a result of 0
            // means the line begins with this tag.
            EXPECT_EQ(shell.log[0].rfind("passport_capture:scan_failed ", 0), 0u) << shell.log[0];
        }
    }
}

// The program's own English refusal reads as the general sentence on the
// notice; its text goes to the debug log.
TEST(PassportCapture, AnEnglishRefusalOfThePickerOrTheScannerIsToldInRussianAndLogged) {
    // Taken from the shared function, so the test holds no second copy of the wording. The check
    // after it matters: if the English text came through here, the comparisons below would accept
    // it in the notices too.
    const std::string sentence = personRefusalShown(StateError("scanner handle closed"), "unused", nullptr);
    ASSERT_EQ(sentence.find("scanner"), std::string::npos);

    FakeCaptureShell picked;
    picked.picker.error = std::make_exception_ptr(StateError("picker busy"));
    testing::runTask(pickPassportPhoto(&picked, PassportImageSource::camera));
    // The sentence was built from "scanner handle closed" yet must fit "picker busy" as well, so
    // it does not depend on the exception's own words.
    EXPECT_EQ(picked.notices, std::vector<std::string>{"Не удалось открыть камеру: " + sentence});
    EXPECT_EQ(picked.log, std::vector<std::string>{"passport_capture:picker_failed picker busy"});

    FakeCaptureShell scanned;
    StartedTask<void> scan(startPassportScan(&scanned));
    scanned.scanner.runs.at(0).setError(std::make_exception_ptr(StateError("scanner handle closed")));
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(scanned.notices.back(), "Не удалось запустить сканер: " + sentence);
    EXPECT_EQ(scanned.log, std::vector<std::string>{"passport_capture:scan_failed scanner handle closed"});
}

TEST(PassportCapture, ACameraPictureDuringAScanWinsOverTheLaterScanResult) {
    FakeCaptureShell shell;
    StartedTask<void> scan(startPassportScan(&shell));
    shell.picker.answer = "/tmp/camera.jpg";
    testing::runTask(pickPassportPhoto(&shell, PassportImageSource::camera));
    // The pick ends the scanning state although run 0 is still unanswered.
    EXPECT_FALSE(shell.state.scanning);
    // Counted after the pick, since the start of the scan and the pick have both given notices by
    // now.
    const std::size_t noticesBefore = shell.notices.size();

    shell.scanner.runs.at(0).setValue(std::optional<std::string>("/scans/late.jpg"));
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(shell.state.capturedPicture, "/tmp/camera.jpg");
    EXPECT_EQ(shell.notices.size(), noticesBefore);
}

TEST(PassportCapture, OnlyTheSecondOfTwoScansIsApplied) {
    FakeCaptureShell shell;
    StartedTask<void> first(startPassportScan(&shell));
    StartedTask<void> second(startPassportScan(&shell));
    // The second start neither waits for the first nor is refused, so two runs are open. The size
    // is asserted because runs[1] is read without a bounds check.
    ASSERT_EQ(shell.scanner.runs.size(), 2u);

    // The newer run is answered first on purpose: if the older result were applied as well, it
    // would come last and leave first.jpg as the picture.
    shell.scanner.runs[1].setValue(std::optional<std::string>("/scans/second.jpg"));
    shell.scanner.runs[0].setValue(std::optional<std::string>("/scans/first.jpg"));
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(shell.state.capturedPicture, "/scans/second.jpg");
    EXPECT_EQ(shell.notices.back(), "Скан паспорта готов");
}

TEST(PassportCapture, AClearedCaptureDropsTheRunningScansResult) {
    FakeCaptureShell shell;
    StartedTask<void> scan(startPassportScan(&shell));
    clearPassportCapture(&shell);
    EXPECT_FALSE(shell.state.scanning);
    const std::size_t noticesBefore = shell.notices.size();
    // A failure must be dropped as quietly as a path would be, so no notice may follow the
    // clearing.
    shell.scanner.runs.at(0).setError(std::make_exception_ptr(ScanFailure("сбой")));
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(shell.state.capturedPicture, std::nullopt);
    EXPECT_EQ(shell.notices.size(), noticesBefore);
}

TEST(PassportCapture, AResultAfterTheScreenClosedIsDropped) {
    FakeCaptureShell shell;
    StartedTask<void> scan(startPassportScan(&shell));
    shell.mounted = false;
    shell.scanner.runs.at(0).setValue(std::optional<std::string>("/scans/page.jpg"));
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(shell.state.capturedPicture, std::nullopt);
    // Still true because the late result is dropped before the flag is reset, so the flag alone
    // does not prove that a scan is running.
    EXPECT_TRUE(shell.state.scanning);
}

TEST(PassportCapture, ScannerErrorsAreShownOnlyWhenShortAndPlain) {
    const std::string advice = kScannerAdviceText;
    // The letter takes two bytes in UTF-8, so this text is 480 bytes long. It must still be shown,
    // which proves that the limit of 240 counts characters and includes 240 itself; one letter
    // more gives the advice.
    std::string exact240;
    for (int i = 0; i < 240; ++i) exact240 += "ш";
    const std::string long241 = exact240 + "ш";
    struct Case {
        std::string error;
        std::string shown;
    };
    // The third row loses its prefix and its outer blanks. A brace, a blank text and plain English
    // each lead to the advice.
    const std::vector<Case> cases = {
        {exact240, exact240},         {long241, advice}, {"Exception:  нет бумаги ", "нет бумаги"},
        {"ошибка {code: 5}", advice}, {"   ", advice},   {"Device busy", advice},
    };
    for (const Case& c : cases) EXPECT_EQ(scanErrorText(c.error), c.shown) << c.error.size();
}

}  // namespace
}  // namespace nurv
