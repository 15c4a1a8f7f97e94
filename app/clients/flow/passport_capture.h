#pragma once
// The passport picture of the client dialog: taken with the camera, chosen
// from a file or scanned in the background. The capture state lives in the
// shell; every action sets the status notice and redraws the dialog.

#include "clients/scanning/passport_scanner.h"
#include "core/async/async_completion.h"
#include "core/errors/state_refusal_text.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr char kPassportPhotoNotPicked[] = "Фото не выбрано";
inline constexpr char kPassportPhotoTaken[] = "Фото паспорта сделано";
inline constexpr char kPassportPhotoChosen[] = "Фото паспорта выбрано";
inline constexpr char kCameraOpenFailedPrefix[] = "Не удалось открыть камеру: ";
inline constexpr char kGalleryOpenFailedPrefix[] = "Не удалось открыть галерею: ";
inline constexpr char kPassportScanStarted[] = "Сканирование паспорта запущено. Можно сохранить клиента и продолжать.";
inline constexpr char kPassportScanReady[] = "Скан паспорта готов";
inline constexpr char kPassportScanCancelled[] = "Сканирование отменено";
inline constexpr char kScannerStartFailedPrefix[] = "Не удалось запустить сканер: ";
inline constexpr char kScannerAdviceText[] =
    "Сканер не смог передать изображение. Проверьте USB, питание и закройте оставшееся окно сканера, затем "
    "повторите попытку.";
inline constexpr std::size_t kScanErrorTextMaxLength = 240;

enum class PassportImageSource { camera, gallery };

struct PassportPickerOptions {
    int maxWidth = 2400;
    int jpegQuality = 88;
    bool preferRearCamera = true;
    bool requestFullMetadata = false;
};

// The platform's image picker: one image, or nothing when cancelled.
// Failures carry their text for the operator.
class PassportImagePicker {
public:
    virtual ~PassportImagePicker() = default;
    // False when the picker has no camera to offer.
    virtual bool cameraAvailable() const { return true; }
    virtual QCoro::Task<std::optional<std::string>> pickImage(PassportImageSource source,
                                                              PassportPickerOptions options) = 0;
};

using PendingPassportScan = Completion<std::optional<std::string>>;

struct PassportCaptureState {
    std::optional<std::string> capturedPicture;
    std::optional<PendingPassportScan> pendingScan;
    bool scanning = false;
};

// What the capture actions need of the shell.
class PassportCaptureShell {
public:
    virtual ~PassportCaptureShell() = default;
    virtual PassportCaptureState& passportCapture() = 0;
    virtual bool isShellMounted() const = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    virtual void refreshOpenClientDialog() = 0;
    virtual PassportScanner& passportScanner() = 0;
    virtual PassportImagePicker& passportImagePicker() = 0;
    // The debug log: a failure's own text where the notice tells a sentence.
    virtual void appendDebugLog(const std::string& line) = 0;
};

// The scanner's error as the operator reads it: its plain text when it has
// 1 to 240 characters, Russian words and no "{", else the fixed advice.
std::string scanErrorText(const std::string& errorText);
// What the notice tells of a failed scan: the scanner's own words
// (scanErrorText of a ScanFailure), else personRefusalShown. The failure's
// own text goes to `log` under `logContext`.
std::string scanFailureShown(const std::exception_ptr& failure, std::string_view logContext, const FailureLogLine& log);

// The picker with the passport options; a path of blanks counts as none.
QCoro::Task<std::optional<std::string>> pickImageForPassport(PassportImagePicker* picker, PassportImageSource source);

QCoro::Task<void> pickPassportPhoto(PassportCaptureShell* shell, PassportImageSource source);
// Starts the scan at once and applies its result when it is still the
// shell's pending scan; a result that arrives after a newer action is dropped.
QCoro::Task<void> startPassportScan(PassportCaptureShell* shell);
void clearPassportCapture(PassportCaptureShell* shell);

}  // namespace nurv
