// taskkill.exe's run: the arguments reach the runner unchanged, and the
// QProcess runner gives a program's exit code and both outputs once it ends.

#include "core/update/run_taskkill.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

class RecordingRunner final : public ProgramRunner {
public:
    QCoro::Task<ProgramRunResult> runToEnd(std::string program, std::vector<std::string> arguments) override {
        calls.push_back(program);
        for (const std::string& argument : arguments) calls.push_back(argument);
        co_return ProgramRunResult{128, "ERROR: The process \"4242\" not found."};
    }
    std::vector<std::string> calls;
};

TEST(RunTaskkillTest, EndsTheProcessTreeThroughTheRunner) {
    RecordingRunner runner;
    const ProgramRunResult result = testing::runTask(runTaskkill(&runner, taskkillTreeArguments(4242)));
    EXPECT_EQ(runner.calls, (std::vector<std::string>{"taskkill.exe", "/PID", "4242", "/T", "/F"}));
    EXPECT_EQ(result, (ProgramRunResult{128, "ERROR: The process \"4242\" not found."}));
}

TEST(QtProgramRunnerTest, GivesTheExitCodeAndBothOutputs) {
    QtProgramRunner runner;
    const ProgramRunResult result =
        testing::runTask(runner.runToEnd("/bin/sh", {"-c", "echo killed; echo warning >&2; exit 3"}));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "killed\nwarning\n");
}

TEST(QtProgramRunnerTest, AProgramThatCannotStartFails) {
    QtProgramRunner runner;
    EXPECT_THROW(testing::runTask(runner.runToEnd("/nonexistent/taskkill.exe", {"/PID", "1"})), AppError);
}

}  // namespace
}  // namespace nurv
