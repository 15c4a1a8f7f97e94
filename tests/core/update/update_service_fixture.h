/*
 * Publishes update manifests and packages on a fake server and runs a real AppUpdateService
 * against them, while the fakes record what it asks for. SetUp builds a service on the stable
 * channel. A test that needs another channel, a database or other download limits sets those
 * members and then calls makeService again, because they are read only while the service is built.
 * Routes have to be published before the service fetches them, an order manifestFor keeps by doing
 * both steps.
 */
#pragma once
// One update service wired to the fake server, shell, queues and launcher,
// with its temporary and data folders inside the test's folder.

#include "core/database/main_database.h"
#include "core/update/app_update_service.h"

#include "net/http_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "update_test_fakes.h"

#include <exception>
#include <memory>
#include <string>

namespace nurv::testing {

// The text of the error a finished task ended with.
template <typename T>
std::string failureText(const StartedTask<T>& task) {
    // Reading the result of a failed task rethrows its error. A task that succeeded gives "no
    // failure", so a comparison with an expected error text fails with a readable message.
    try {
        task.result();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

class UpdateServiceTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base set-up comes first because makeService asks for paths inside the test's folder.
        TempDirTest::SetUp();
        makeService("stable");
    }

    // Replaces the current service with a new one over the same fakes, so whatever they have
    // recorded so far is kept.
    void makeService(const std::string& channel) {
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl() + "/api";
        sources.build.updateChannel = channel;
        sources.workingFolder = "/nonexistent-nurv-config";
        AppUpdateServiceParts parts;
        parts.clock = &clock;
        parts.shell = &shell;
        parts.queues = &queues;
        // Null until a test fills `database`.
        parts.database = database.get();
        parts.handoff.temporaryFolder = tempPath("tmp");
        parts.handoff.executablePath = tempPath("app") / "NURV_Demo.exe";
        parts.handoff.processId = 777;
        parts.handoff.launcher = &launcher;
        // Records the exit code instead of ending the test process. Unlike a real exit this call
        // returns, so the code after it in the service still runs.
        parts.handoff.exitProcess = [this](int code) { exits.push_back(code); };
        parts.backupsFolder = tempPath("data") / "backups";
        parts.downloadLimits = downloadLimits;
        service = std::make_unique<AppUpdateService>(BackendConfig(sources), std::move(parts));
    }

    // Serves a manifest for `version` whose package is `body`.
    void publish(const std::string& version, const std::string& body, Json extra = Json::object()) {
        // The address carries a query, while the package route below is registered for the bare
        // path.
        Json manifest{{"version", version},
                      {"url", server.baseUrl() + "/api/desktop/Setup_" + version + ".exe?token=abc"},
                      {"sha256", sha256HexOf(body)}};
        // Applied last, so a field in `extra` replaces the one built above. Passing another
        // "sha256", for example, gives a manifest whose digest does not match the package served.
        for (const auto& [key, value] : extra.items()) manifest[key] = value;
        server.route("GET", "/api/desktop/update.json", FakeResponse::json(200, manifest));
        server.route("GET", "/api/desktop/Setup_" + version + ".exe",
                     FakeResponse::text(200, body, "application/octet-stream"));
    }

    UpdateManifest manifestFor(const std::string& version, const std::string& body) {
        publish(version, body);
        return runTask(service->fetchUpdateManifest());
    }

    // Declared before the server, which takes its address on construction. The service comes after
    // the fakes and the database it points to, so it is destroyed before them.
    FakeClock clock;
    FakeHttpServer server{&clock};
    FakeUpdateShell shell;
    FakeUpdateQueues queues;
    RecordingLauncher launcher;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<AppUpdateService> service;
    std::vector<int> exits;
    UpdateDownloadLimits downloadLimits;
};

}  // namespace nurv::testing
