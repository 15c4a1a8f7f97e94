// The QProcess runner gives a program's exit code and both outputs once it
// ends, and fails at once for a program that is not there.

#include "core/update/run_taskkill.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

TEST(QtProgramRunnerTest, GivesTheExitCodeAndBothOutputs) {
    QtProgramRunner runner;
    const ProgramRunResult result =
        testing::runTask(runner.runToEnd("/bin/sh", {"-c", "echo killed; echo warning >&2; exit 3"}));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "killed\nwarning\n");
}

TEST(QtProgramRunnerTest, AProgramThatCannotStartFails) {
    QtProgramRunner runner;
    EXPECT_THROW(testing::runTask(runner.runToEnd("/nonexistent/scanimage", {"--help"})), AppError);
}

}  // namespace
}  // namespace nurv
