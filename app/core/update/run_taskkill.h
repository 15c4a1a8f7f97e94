#pragma once
// Ending another program's process tree with taskkill.exe, as the customer
// display and the document scan do: the program runs to its end and its
// exit code and output come back. The run goes through a runner interface,
// so tests record it instead of starting a program.

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kTaskkillProgram = "taskkill.exe";

struct ProgramRunResult {
    int exitCode = -1;
    std::string output;  // standard output, then standard error
    bool operator==(const ProgramRunResult&) const = default;
};

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Runs `program` with the application's environment and working folder
    // and waits for it to end. Throws AppError when it cannot start.
    virtual QCoro::Task<ProgramRunResult> runToEnd(std::string program, std::vector<std::string> arguments) = 0;
};

// On QProcess; a program still running after two minutes is killed and
// reported with the exit code -1.
class QtProgramRunner final : public ProgramRunner {
public:
    QCoro::Task<ProgramRunResult> runToEnd(std::string program, std::vector<std::string> arguments) override;
};

// "/PID", the id, "/T", "/F": the process and its children, forced.
std::vector<std::string> taskkillTreeArguments(long long processId);

// Runs taskkill.exe with `arguments` to its end.
QCoro::Task<ProgramRunResult> runTaskkill(ProgramRunner* runner, std::vector<std::string> arguments);

}  // namespace nurv
