#include "core/update/update_handoff.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/files/file_digest.h"
#include "core/update/private_update_folder.h"
#include "core/update/update_download.h"
#include "core/update/update_handoff_scripts.h"
#include "core/update/update_housekeeping.h"

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nurv {

namespace fs = std::filesystem;

namespace {

constexpr int kReadinessAttempts = 120;
constexpr auto kReadinessPause = std::chrono::milliseconds(250);

enum class ScriptState { waiting, ready, failed };

ScriptState readScriptState(const fs::path& stateFile) {
    std::error_code error;
    if (!fs::exists(stateFile, error)) return ScriptState::waiting;
    std::ifstream in(stateFile, std::ios::binary);
    if (!in) return ScriptState::waiting;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (!isValidUtf8(text)) return ScriptState::waiting;
    const std::string state = normalizedKey(text);
    if (state.find("ready for parent exit") != std::string::npos) return ScriptState::ready;
    if (state.find("error:") != std::string::npos) return ScriptState::failed;
    return ScriptState::waiting;
}

void writeScript(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw AppError("Не удалось записать скрипт обновления: " + path.string());
}

}  // namespace

UpdateHandoffPlatform UpdateHandoffPlatform::current(ProcessLauncher& launcher) {
    UpdateHandoffPlatform platform;
    platform.temporaryFolder = fs::temp_directory_path();
    platform.executablePath = fs::path(QCoreApplication::applicationFilePath().toStdString());
    std::error_code error;
    const fs::path resolved = fs::canonical(platform.executablePath, error);
    if (!error) platform.executablePath = resolved;
    platform.processId = QCoreApplication::applicationPid();
    platform.systemRoot = qEnvironmentVariable("SystemRoot").toStdString();
#ifdef Q_OS_WIN
    platform.powerShell = true;
#endif
    platform.launcher = &launcher;
    platform.exitProcess = [](int code) { std::_Exit(code); };
    return platform;
}

std::string resolvePowerShellPath(const std::string& systemRoot) {
    const std::string root = trimText(systemRoot);
    if (root.empty()) return "powershell.exe";
    const fs::path path = fs::path(root) / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    std::error_code error;
    return fs::exists(path, error) ? path.string() : "powershell.exe";
}

void appendUpdateLauncherLog(const fs::path& temporaryFolder, const Instant& now, const std::string& message) {
    try {
        std::ofstream out(temporaryFolder / "karisto_update_launcher.log", std::ios::binary | std::ios::app);
        out << now.toLocal().toIso8601() << " app " << message << "\r\n";
        out.flush();
    } catch (...) {
        // The launcher log is only a trace.
    }
}

QCoro::Task<void> startUpdateHandoff(Clock& clock, const UpdateHandoffPlatform& platform, fs::path installer,
                                     std::string targetVersion, std::string sha256) {
    const fs::path appFolder = platform.executablePath.parent_path();
    const std::string exeName = platform.executablePath.filename().string();
    if (!toLowerText(installer.string()).ends_with(".exe")) throw StateError(kNotExeInstallerText);
    const std::string version = trimText(targetVersion);
    if (version.empty()) throw StateError("Windows update target version is missing");

    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.now().toUtc() - Instant::fromMicrosSinceEpoch(0));
    const fs::path folder =
        platform.temporaryFolder / ("karisto_update_handoff_" + std::to_string(platform.processId) + "_" +
                                    std::to_string(micros.count()) + "_" + randomHexString(16));
    fs::create_directories(platform.temporaryFolder);
    makeFreshPrivateFolder(folder);
    // The script runs the copy in the owner-only hand-off folder, checked
    // here and again by the script right before it starts it: the download
    // folder may have changed since the download was verified.
    const fs::path setup = folder / installer.filename();
    fs::copy_file(installer, setup);
    if (sha256FileHex(setup) != sha256) {
        deleteDirectoryQuietly(folder);
        throw StateError(kChecksumMismatchText);
    }

    const fs::path script = folder / (platform.powerShell ? "install.ps1" : "install.sh");
    const fs::path stateFile = folder / "state.txt";
    writeScript(script, platform.powerShell ? powerShellHandoffScript() : posixHandoffScript());

    std::map<std::string, std::string> environment = {
        {"KR_APP_DIR", appFolder.string()},
        {"KR_EXE_NAME", exeName},
        {"KR_SETUP_PATH", fs::absolute(setup).string()},
        {"KR_SETUP_SHA256", sha256},
        {"KR_TARGET_VERSION", version},
        {"KR_APP_PID", std::to_string(platform.processId)},
        {"KR_PS_SCRIPT", script.string()},
        {"KR_STATE_PATH", stateFile.string()},
    };
    for (const auto& [name, value] : platform.scriptEnvironment) environment[name] = value;

    std::string program;
    std::vector<std::string> arguments;
    if (platform.powerShell) {
        program = resolvePowerShellPath(platform.systemRoot);
        arguments = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-WindowStyle",
                     "Hidden",     "-File",           script.string()};
    } else {
        program = "/bin/sh";
        arguments = {script.string()};
    }
    appendUpdateLauncherLog(
        platform.temporaryFolder, clock.now(),
        "starting update handoff powershell=" + program + " setup=" + setup.string() + " target=" + version);
    std::unique_ptr<LaunchedProcess> process;
    try {
        process = platform.launcher->start(program, arguments, environment, appFolder);
    } catch (const std::exception& error) {
        // The program and the system's reason are for the log; the person
        // reads that the installer did not start and the app goes on.
        appendUpdateLauncherLog(platform.temporaryFolder, clock.now(),
                                std::string("update handoff did not start: ") + error.what());
        throw StateError(kHandoffNotReadyText);
    }
    appendUpdateLauncherLog(platform.temporaryFolder, clock.now(),
                            "started update handoff pid=" + std::to_string(process->processId()));

    ScriptState state = ScriptState::waiting;
    for (int attempt = 1; attempt <= kReadinessAttempts; ++attempt) {
        state = readScriptState(stateFile);
        if (state != ScriptState::waiting) break;
        if (attempt < kReadinessAttempts) co_await sleepFor(&clock, kReadinessPause);
    }
    if (state == ScriptState::ready) {
        appendUpdateLauncherLog(platform.temporaryFolder, clock.now(), "update handoff ready; exiting app");
        platform.exitProcess(0);
        co_return;
    }
    const int exitCode = process->exitCodeWithin(kReadinessPause);
    appendUpdateLauncherLog(
        platform.temporaryFolder, clock.now(),
        "update handoff was not ready; helper exit=" + std::to_string(exitCode) + " state=" + stateFile.string());
    throw StateError(kHandoffNotReadyText);
}

}  // namespace nurv
