#pragma once
// Handing the verified installer to a script outside the process: the
// script is written into a fresh owner-only folder of the temporary folder,
// started through the process launcher, and once it reports that it is
// ready the application exits through a replaceable call.

#include "core/base/clock.h"
#include "core/update/process_launcher.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace nurv {

inline constexpr const char* kHandoffNotReadyText =
    "Не удалось запустить установщик обновления. Приложение продолжит работу.";

struct UpdateHandoffPlatform {
    std::filesystem::path temporaryFolder;
    std::filesystem::path executablePath;  // the running executable, resolved
    long long processId = 0;
    std::string systemRoot;  // the SystemRoot environment variable
    // PowerShell on Windows; the POSIX sh script elsewhere.
    bool powerShell = false;
    // Added to the script's environment after the KR_ variables (the sh
    // script's waits).
    std::map<std::string, std::string> scriptEnvironment;
    ProcessLauncher* launcher = nullptr;
    // Ends the process; tests record the call instead.
    std::function<void(int)> exitProcess;

    // The running process, with the real launcher and std::_Exit.
    static UpdateHandoffPlatform current(ProcessLauncher& launcher);
};

// SystemRoot trimmed; empty: "powershell.exe"; else
// SystemRoot\System32\WindowsPowerShell\v1.0\powershell.exe when that file
// exists, otherwise "powershell.exe".
std::string resolvePowerShellPath(const std::string& systemRoot);

// Appends "<local time> app <message>\r\n" to karisto_update_launcher.log in
// the temporary folder; every error is ignored.
void appendUpdateLauncherLog(const std::filesystem::path& temporaryFolder, const Instant& now,
                             const std::string& message);

// Checks the installer name and the version, copies the installer into the
// owner-only hand-off folder and hashes the copy (it must still be
// `sha256`), writes and starts the script (KR_SETUP_PATH names the copy,
// KR_SETUP_SHA256 the digest the script checks before running it) and waits
// up to 120 × 250 ms for "ready for parent exit"; then exits with 0. Fails
// with the EXE text, "Windows update target version is missing", the
// checksum text, folder or file errors, or kHandoffNotReadyText (also when
// the helper cannot start: its reason goes to the launcher log).
QCoro::Task<void> startUpdateHandoff(Clock& clock, const UpdateHandoffPlatform& platform,
                                     std::filesystem::path installer, std::string targetVersion, std::string sha256);

}  // namespace nurv
