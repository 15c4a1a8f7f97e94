#pragma once
// The check of an unattended desktop request: does desktop capture work on
// this computer? A second instance of the running program is started in its
// probe mode and given 20 s; only an exit with 0 says yes. The child process
// is reached through a small interface, so that tests play it.

#include "core/base/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kDesktopCaptureProbeArgument = "--remote-desktop-capture-probe";

// A started child process; destroying it ends a child that still runs.
class ProbeChildProcess {
public:
    virtual ~ProbeChildProcess() = default;
    virtual void kill() = 0;
};

class ProbeProcessLauncher {
public:
    virtual ~ProbeProcessLauncher() = default;
    // Starts the running program again with `arguments`, reading and
    // dropping its output; `exited` gets the exit code once (-1 after a
    // crash or when it could not start). Throws when it cannot be started.
    virtual std::unique_ptr<ProbeChildProcess> startOwnProgram(std::vector<std::string> arguments,
                                                               std::function<void(int)> exited) = 0;
};

// True only for a probe that exited with 0 within 20 s; a probe still
// running then is killed. Never throws.
QCoro::Task<bool> probeDesktopCaptureSupport(ProbeProcessLauncher* launcher, Clock* clock);

// The launcher of `program` (QProcess).
std::unique_ptr<ProbeProcessLauncher> makeProgramLauncher(const std::string& program);
// The launcher of this process's own executable.
std::unique_ptr<ProbeProcessLauncher> makeOwnProgramLauncher();

}  // namespace nurv
