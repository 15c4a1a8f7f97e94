/*
 * Runs scanimage once per scan and judges the outcome by its exit code first and then by the file
 * it left. The steps in scanDocument depend on their order: the program is located before a folder
 * is made, and a file already at the output path is removed before the run, so the final check
 * sees only what this run wrote. Failures leave as ScanFailure with text for the operator.
 */
#include "clients/scanning/sane_passport_scanner.h"

#include "core/base/text.h"
#include "core/update/run_taskkill.h"

#include <QStandardPaths>

#include <system_error>
#include <utility>

namespace nurv {

namespace {

std::optional<std::string> findScanimageOnPath() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    if (found.isEmpty()) return std::nullopt;
    return toStdString(found);
}

bool nonEmptyScanFile(const std::filesystem::path& file) {
    std::error_code error;
    // On failure file_size returns the largest value, which is above zero, so the error has to be
    // tested after it.
    return std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) > 0 && !error;
}

std::string saneFailureMessage(const std::string& output) {
    const std::string text = trimText(output);
    if (toLowerText(text).find("no sane devices found") != std::string::npos) return kScannerNotFoundMessage;
    return text.empty() ? kScannerGenericFailureMessage : text;
}

}  // namespace

std::filesystem::path preparePrivateScansFolder(const std::filesystem::path& dataFolder) {
    const std::filesystem::path folder = dataFolder / kScansFolderName;
    std::error_code error;
    std::filesystem::create_directories(dataFolder, error);
    std::filesystem::create_directory(folder, error);
    // symlink_status does not follow links, so a link to a folder shows up as a link and is
    // refused. A folder that could not be made is caught here too.
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
    if (error || status.type() != std::filesystem::file_type::directory) {
        throw ScanFailure("Не удалось подготовить папку для сканов: " + folder.string());
    }
    // Also applied to a folder that already existed: replace drops any wider rights it had. It
    // comes after the type check because permissions follows links.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    if (error) throw ScanFailure("Не удалось закрыть папку сканов для других пользователей: " + folder.string());
    return folder;
}

std::filesystem::path scanOutputPath(const std::filesystem::path& scansFolder, const Instant& now) {
    return scansFolder / ("client_scan_" + std::to_string(now.microsSinceEpoch()) + ".jpg");
}

std::vector<std::string> scanimageArguments(const std::filesystem::path& output) {
    return {"--format=jpeg", "--mode", "Color", "--resolution", "150", "--output-file", output.string()};
}

// The runner and the clock are kept by reference and must outlive this object and its running
// scans. An empty locator is replaced by the search on PATH.
SanePassportScanner::SanePassportScanner(ProgramRunner& runner, const Clock& clock, std::filesystem::path dataFolder,
                                         ProgramLocator locate)
    : runner_(runner),
      clock_(clock),
      dataFolder_(std::move(dataFolder)),
      locate_(locate ? std::move(locate) : ProgramLocator(findScanimageOnPath)) {}

QCoro::Task<std::optional<std::string>> SanePassportScanner::scanDocument() {
    const std::optional<std::string> program = locate_();
    if (!program || trimText(*program).empty()) throw ScanFailure(kScannerMissingMessage);
    const std::filesystem::path output = scanOutputPath(preparePrivateScansFolder(dataFolder_), clock_.now());
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    const ProgramRunResult result = co_await runner_.runToEnd(*program, scanimageArguments(output));
    // Exit code -1 stands for a timeout and must be tested before the general non-zero case, which
    // would show the program's output instead.
    if (result.exitCode == -1) throw ScanFailure(kScannerTimeoutMessage);
    if (result.exitCode != 0) throw ScanFailure(saneFailureMessage(result.output));
    if (!nonEmptyScanFile(output)) co_return std::nullopt;
    co_return output.string();
}

QCoro::Task<std::optional<std::string>> UnavailablePassportScanner::scanDocument() {
    throw ScanFailure(kScannerUnsupportedMessage);
    // Never reached, but it makes this function a coroutine, so the exception arrives when the
    // task is awaited and not at the call.
    co_return std::nullopt;
}

std::unique_ptr<PassportScanner> makePlatformPassportScanner(ProgramRunner& runner, const Clock& clock,
                                                             std::filesystem::path dataFolder) {
#if defined(Q_OS_LINUX)
    return std::make_unique<SanePassportScanner>(runner, clock, std::move(dataFolder));
#else
    (void)runner;
    (void)clock;
    (void)dataFolder;
    return std::make_unique<UnavailablePassportScanner>();
#endif
}

}  // namespace nurv
