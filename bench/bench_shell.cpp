/*
 * Builds an AppShell from the caller's database, preferences and epoch, and lets plain benchmark
 * code wait for coroutines. startBenchShell puts the inputs into one services value, which the
 * shell gets first and its runtime is then initialised with. The caller keeps ownership of what
 * the inputs point to.
 */
#include "bench_shell.h"

#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/memory_data_protector.h"

#include <QApplication>

#include <utility>

namespace nurv::bench {

void runToEnd(QCoro::Task<void> task) {
    bool done = false;
    const auto wait = [](QCoro::Task<void> running, bool* ended) -> QCoro::Task<void> {
        co_await std::move(running);
        *ended = true;
    };
    // The wrapper takes the task and the flag as parameters, so both live in its coroutine frame
    // while the loop below turns.
    QCoro::Task<void> waiting = wait(std::move(task), &done);
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<AppShell> startBenchShell(const BenchShellInputs& inputs) {
    AppShellServiceInputs services;
    BackendConfigSources sources;
    sources.build.baseUrl = inputs.baseUrl;
    sources.build.updateChannel = "stable";
    sources.workingFolder = inputs.folder->filePath("config").toStdString();
    services.config = BackendConfig(sources);
    services.database = inputs.database;
    services.protector = std::make_shared<MemoryDataProtector>("bench");
    services.demoEpoch = inputs.epoch;
    if (inputs.actorUserId) {
        services.actorUserId = [id = *inputs.actorUserId] { return std::optional<std::string>(id); };
    }

    AppShellViewInputs in;
    in.runtime.services = services;
    auto shell = std::make_unique<AppShell>(std::move(in));
    AppShellRuntime& runtime = shell->runtime();
    // As the runtime's own start does: its sync bindings run the phases.
    services.runServices = &runtime.sync;
    // The sync bindings exist only once the shell is built, so this second pass hands over the
    // inputs completed with runServices.
    runtime.services.initialize(services);
    runtime.session.preferences = inputs.preferences;
    return shell;
}

}  // namespace nurv::bench
