#pragma once

// The application's shell as the benchmarks start it over a season's
// database: its services initialised as the runtime's own start does,
// nothing signed in, nothing shown yet.

#include "shell/screens/app_shell.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace nurv {
class MainDatabase;
class UiPreferenceStore;
class DemoEpochState;
}  // namespace nurv

namespace nurv::bench {

// Runs a task on the event loop until it ends.
void runToEnd(QCoro::Task<void> task);

struct BenchShellInputs {
    const QTemporaryDir* folder = nullptr;  // the shell's working folder
    MainDatabase* database = nullptr;
    UiPreferenceStore* preferences = nullptr;
    DemoEpochState* epoch = nullptr;
    std::string baseUrl = "http://127.0.0.1:9";  // nothing listens there
    std::optional<std::string> actorUserId;      // none: the signed-in user's
};

std::unique_ptr<AppShell> startBenchShell(const BenchShellInputs& inputs);

}  // namespace nurv::bench
