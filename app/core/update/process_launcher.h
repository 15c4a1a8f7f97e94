#pragma once
// Starting an outside program: the interface the update hand-off starts its
// script through, so that tests record the start instead of running it, and
// the real one on QProcess.

#include "core/base/clock.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace nurv {

class LaunchedProcess {
public:
    virtual ~LaunchedProcess() = default;
    virtual long long processId() const = 0;
    // The exit code once the process has ended, waiting at most `wait`; -1
    // while it still runs.
    virtual int exitCodeWithin(Duration wait) = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` in the normal mode with the application's environment
    // plus `extraEnvironment`, in `workingFolder`. Throws AppError when it
    // cannot start.
    virtual std::unique_ptr<LaunchedProcess> start(const std::string& program,
                                                   const std::vector<std::string>& arguments,
                                                   const std::map<std::string, std::string>& extraEnvironment,
                                                   const std::filesystem::path& workingFolder) = 0;
};

// Runs the program with QProcess. The process keeps running when the
// application ends (the hand-off script waits for exactly that).
class QtProcessLauncher final : public ProcessLauncher {
public:
    std::unique_ptr<LaunchedProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& extraEnvironment,
                                           const std::filesystem::path& workingFolder) override;
};

}  // namespace nurv
