#pragma once
// The texts of the hand-off scripts that install an update outside the
// process: Windows PowerShell on Windows, a POSIX sh script elsewhere. Both
// follow the same steps with the same state and log texts; both are ASCII.

#include <string>

namespace nurv {

// Reads KR_APP_DIR, KR_EXE_NAME, KR_SETUP_PATH, KR_SETUP_SHA256,
// KR_TARGET_VERSION, KR_APP_PID, KR_PS_SCRIPT and KR_STATE_PATH; the
// installer runs only when its SHA-256, taken right before, is
// KR_SETUP_SHA256 (else the error path: "setup checksum mismatch ...").
const std::string& powerShellHandoffScript();

// The same steps in sh; the application's processes are those whose exe
// link in /proc names the executable. Its waits come from the environment in seconds
// (KR_WAIT_PARENT_SECONDS 90, KR_WAIT_ALIVE_SECONDS 10,
// KR_WAIT_LAUNCHER_SECONDS 20, KR_WAIT_STOP_SECONDS 10, KR_POLL_SECONDS 0.25,
// KR_SETTLE_SECONDS 0.8), so tests run it without waiting.
const std::string& posixHandoffScript();

}  // namespace nurv
