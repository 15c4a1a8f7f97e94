#include "clients/flow/passport_capture.h"

#include "core/base/text.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/plain_error_text.h"

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

FailureLogLine captureLog(PassportCaptureShell* shell) {
    return [shell](const std::string& line) { shell->appendDebugLog(line); };
}

QCoro::Task<std::optional<std::string>> runScan(PassportScanner* scanner) {
    co_return co_await scanner->scanDocument();
}

}  // namespace

std::string scanErrorText(const std::string& errorText) {
    const std::string plain = plainErrorText(errorText);
    const std::size_t length = codePointCount(plain);
    const bool russian = std::any_of(plain.begin(), plain.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xD0 && byte <= 0xD3;
    });
    if (length >= 1 && length <= kScanErrorTextMaxLength && russian && plain.find('{') == std::string::npos)
        return plain;
    return kScannerAdviceText;
}

std::string scanFailureShown(const std::exception_ptr& failure, std::string_view logContext,
                             const FailureLogLine& log) {
    try {
        std::rethrow_exception(failure);
    } catch (const ScanFailure& scan) {
        if (log) log(std::string(logContext) + " " + failureLogText(failure));
        // person-text: the scanner's own words, or the advice in their place
        return scanErrorText(personErrorText(scan));
    } catch (...) {
    }
    return scanErrorText(personRefusalShown(failure, logContext, log));
}

QCoro::Task<std::optional<std::string>> pickImageForPassport(PassportImagePicker* picker, PassportImageSource source) {
    const std::optional<std::string> path = co_await picker->pickImage(source, PassportPickerOptions{});
    if (!path) co_return std::nullopt;
    std::string trimmed = trimText(*path);
    if (trimmed.empty()) co_return std::nullopt;
    co_return trimmed;
}

QCoro::Task<void> pickPassportPhoto(PassportCaptureShell* shell, PassportImageSource source) {
    const bool camera = source == PassportImageSource::camera;
    std::optional<std::string> path;
    std::exception_ptr failure;
    try {
        path = co_await pickImageForPassport(&shell->passportImagePicker(), source);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shell->isShellMounted()) co_return;
    if (failure) {
        shell->showStatusNotice(
            (camera ? kCameraOpenFailedPrefix : kGalleryOpenFailedPrefix) +
            plainErrorText(personRefusalShown(failure, "passport_capture:picker_failed", captureLog(shell))));
    } else if (!path) {
        shell->showStatusNotice(kPassportPhotoNotPicked);
    } else {
        PassportCaptureState& state = shell->passportCapture();
        state.capturedPicture = *path;
        state.pendingScan.reset();
        state.scanning = false;
        shell->showStatusNotice(camera ? kPassportPhotoTaken : kPassportPhotoChosen);
    }
    shell->refreshOpenClientDialog();
}

QCoro::Task<void> startPassportScan(PassportCaptureShell* shell) {
    PendingPassportScan run;
    // The scan starts before the state changes so that the pending result
    // is this run's from the first moment.
    static_cast<void>(completeFrom(runScan(&shell->passportScanner()), run));
    {
        PassportCaptureState& state = shell->passportCapture();
        state.pendingScan = run;
        state.scanning = true;
        state.capturedPicture.reset();
        shell->showStatusNotice(kPassportScanStarted);
        shell->refreshOpenClientDialog();
    }

    std::optional<std::string> path;
    std::exception_ptr failure;
    try {
        path = co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shell->isShellMounted()) co_return;
    PassportCaptureState& state = shell->passportCapture();
    if (!state.pendingScan || !state.pendingScan->sameAs(run)) co_return;

    state.pendingScan.reset();
    state.scanning = false;
    if (failure) {
        shell->showStatusNotice(kScannerStartFailedPrefix +
                                scanFailureShown(failure, "passport_capture:scan_failed", captureLog(shell)));
    } else if (path && !isBlank(*path)) {
        state.capturedPicture = trimText(*path);
        shell->showStatusNotice(kPassportScanReady);
    } else {
        shell->showStatusNotice(kPassportScanCancelled);
    }
    shell->refreshOpenClientDialog();
}

void clearPassportCapture(PassportCaptureShell* shell) {
    PassportCaptureState& state = shell->passportCapture();
    state.capturedPicture.reset();
    state.pendingScan.reset();
    state.scanning = false;
    shell->refreshOpenClientDialog();
}

}  // namespace nurv
