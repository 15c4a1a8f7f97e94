#pragma once
// Running another program to its end, as the document scan does: its exit
// code and output come back. The run goes through a runner interface, so
// tests record it instead of starting a program.

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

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

}  // namespace nurv
