#pragma once
// The document scanner over SANE's scanimage program: one run with a fixed
// argument list (never through a shell) writes a colour JPEG at 150 dpi
// into the data folder's karisto_scans folder, which only this user may
// enter. Where scanimage is missing, and on systems without SANE, the scan
// is refused with a clear message.

#include "clients/scanning/passport_scanner.h"
#include "core/base/clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ProgramRunner;

inline constexpr char kScansFolderName[] = "karisto_scans";
inline constexpr char kScannerMissingMessage[] =
    "Сканер недоступен: на этом компьютере не установлена программа scanimage (SANE).";
inline constexpr char kScannerUnsupportedMessage[] = "Сканирование документов на этом компьютере не поддерживается.";
inline constexpr char kScannerNotFoundMessage[] = "Сканер не найден. Проверьте питание и USB и повторите попытку.";
inline constexpr char kScannerTimeoutMessage[] =
    "Сканер не завершил передачу изображения за 2 минуты. Проверьте, не осталось ли открытым окно сканера, и "
    "повторите сканирование.";
inline constexpr char kScannerGenericFailureMessage[] = "Сканер вернул ошибку";

// "karisto_scans" in the data folder, made when missing and owner-only
// (0700). A link or a non-folder at that path is refused with ScanFailure.
std::filesystem::path preparePrivateScansFolder(const std::filesystem::path& dataFolder);

// The output file of a scan started at `now`: "client_scan_" + microseconds
// since the epoch + ".jpg".
std::filesystem::path scanOutputPath(const std::filesystem::path& scansFolder, const Instant& now);

// The arguments of one scanimage run writing to `output`.
std::vector<std::string> scanimageArguments(const std::filesystem::path& output);

class SanePassportScanner final : public PassportScanner {
public:
    // Finds the scanimage program; nothing when it is not installed.
    using ProgramLocator = std::function<std::optional<std::string>()>;

    SanePassportScanner(ProgramRunner& runner, const Clock& clock, std::filesystem::path dataFolder,
                        ProgramLocator locate = {});

    QCoro::Task<std::optional<std::string>> scanDocument() override;

private:
    ProgramRunner& runner_;
    const Clock& clock_;
    std::filesystem::path dataFolder_;
    ProgramLocator locate_;
};

// Refuses every scan with kScannerUnsupportedMessage.
class UnavailablePassportScanner final : public PassportScanner {
public:
    QCoro::Task<std::optional<std::string>> scanDocument() override;
};

// SANE on Linux, the refusal elsewhere.
std::unique_ptr<PassportScanner> makePlatformPassportScanner(ProgramRunner& runner, const Clock& clock,
                                                             std::filesystem::path dataFolder);

}  // namespace nurv
