// A child process enqueues, pushes and pulls on a real database file against
// the fake server and is killed at the dangerous points: during enqueues,
// while the server holds a push, right after a batch was applied and
// answered, and in the middle of a pull. Each restart runs more than a lease
// later. In the end every event is applied exactly once, in local order per
// entity, and the cache holds every page up to the stored cursor.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "core/platform/memory_data_protector.h"
#include "core/sqlite/sqlite_database.h"
#include "session/store/auth_session_store.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/pull/change_pull.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/outbox_push.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

const char* const kChildFolder = "NURV_SYNC_CRASH_FOLDER";
const char* const kChildServer = "NURV_SYNC_CRASH_SERVER";
const char* const kChildOffset = "NURV_SYNC_CRASH_OFFSET";
constexpr int kEvents = 40;
constexpr int kPages = 4;
constexpr int kRowsPerPage = 3;

// The real clock moved forward, so that a restarted child runs after the
// leases of the killed one.
class OffsetClock final : public Clock {
public:
    explicit OffsetClock(Duration offset) : offset_(offset) {}
    Instant now() const override { return Clock::system().now() + offset_; }
    Duration monotonic() const override { return Clock::system().monotonic(); }
    TimerId callAfter(Duration delay, std::function<void()> callback) override {
        return Clock::system().callAfter(delay, std::move(callback));
    }
    void cancel(TimerId id) override { Clock::system().cancel(id); }

private:
    Duration offset_;
};

std::string eventId(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "e%03d", n);
    return text;
}

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Run only as the child of the test below.
TEST(SyncCrashChild, EnqueuesPushesAndPulls) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP() << "runs only as the crash test's child";
    OffsetClock clock(std::chrono::seconds(std::atoll(std::getenv(kChildOffset))));
    AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = std::string(folder) + "/platform";
    MainDatabase database(location);
    BackendConfigSources sources;
    sources.build.baseUrl = std::getenv(kChildServer);
    sources.build.updateChannel = "stable";
    sources.workingFolder = "/nonexistent-nurv-config";
    ApiClient api(
        BackendConfig(sources), []() -> QCoro::Task<std::string> { co_return std::string("install-1"); }, clock);
    AuthSessionStore sessions(database, std::make_shared<MemoryDataProtector>("crash"), clock);
    if (!sessions.loadDeviceSession()) {
        DeviceSession device;
        device.deviceId = "dev-crash";
        device.deviceKey = "key-crash";
        device.pointId = "7";
        sessions.writeDeviceSession(device);
    }
    EntityCacheStore cache(database, clock);
    OutboxRepository outbox(
        database, [] { return std::optional<std::string>("actor-1"); }, clock);
    SyncTransportService service(api, sessions, cache, outbox, clock);
    OperationCapabilityCache capabilities(api, clock);
    OutboxPusher pusher(service, capabilities);

    const std::shared_ptr<SqliteDatabase> db = database.open();
    for (int n = 1; n <= kEvents; ++n) {
        const std::string id = eventId(n);
        db->transaction([&] {
            const std::optional<Json> existing =
                db->queryOne("SELECT 1 FROM next_outbox_events WHERE event_id = ?", {id});
            if (existing) return;
            OutboxEnqueueOptions options;
            options.coalesce = false;
            outbox.enqueueOutboxEvent(*db, "c" + std::to_string(n % 5), "clients", id,
                                      {{"id", "c" + std::to_string(n % 5)}, {"n", n}}, n, options);
        });
        report("enqueued " + std::to_string(n));
    }
    for (int round = 0; round < 30; ++round) {
        OutboxPushParameters parameters;
        parameters.eventsPerClaim = 8;
        parameters.cycles = 10;
        parameters.force = true;
        parameters.refreshDrawer = false;
        try {
            testing::runTask(pusher.pushOutboxEvents(parameters));
            report("push ok");
            testing::runTask(pullChangePages(&service, 200, NetworkBudget::withoutDeadline()));
            report("pull ok");
        } catch (const std::exception& error) {
            report(std::string("failed: ") + error.what());
        }
        const Json open = db->queryValue("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'");
        if (open == 0 && readSyncCursor(database) == kPages) break;
    }
    report("done");
}

struct Child {
    pid_t pid = -1;
    int output = -1;
    std::string buffer;
    std::vector<std::string> lines;

    // Reads what the child wrote so far.
    void poll() {
        char chunk[512];
        ssize_t got = 0;
        while ((got = ::read(output, chunk, sizeof chunk)) > 0) buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = buffer.find('\n')) != std::string::npos) {
            lines.push_back(buffer.substr(0, end));
            buffer.erase(0, end + 1);
        }
    }
    bool said(const std::string& line) {
        poll();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(output);
        pid = -1;
    }
    ~Child() { kill(); }
};

std::unique_ptr<Child> startChild(const std::string& folder, const std::string& server, int offsetSeconds) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::setenv(kChildFolder, folder.c_str(), 1);
        ::setenv(kChildServer, server.c_str(), 1);
        ::setenv(kChildOffset, std::to_string(offsetSeconds).c_str(), 1);
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::execl("/proc/self/exe", "sync-crash-child", "--gtest_filter=SyncCrashChild.*", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    auto child = std::make_unique<Child>();
    child->pid = pid;
    child->output = pipeEnds[0];
    return child;
}

std::string sqlite3Text(const std::string& file, const std::string& sql) {
    const std::string command = "sqlite3 '" + file + "' \"" + sql + "\"";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) text += chunk;
    ::pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The server side: applies each event id once and answers repeats as
// duplicates; pages of bikes up to cursor 4.
struct CrashServer {
    testing::FakeHttpServer http;
    std::vector<std::string> appliedOrder;
    std::map<std::string, std::string> hashes;
    std::map<std::string, int> applications;
    int mismatchedRepeats = 0;
    int pushesSeen = 0;
    int batchesAnswered = 0;
    int pullsSeen = 0;
    bool holdPushes = false;
    bool holdPullsAfterFirstPage = false;

    CrashServer() {
        http.route("POST", "/api/sync/push", [this](const testing::RecordedRequest& request) {
            ++pushesSeen;
            if (holdPushes) return testing::FakeResponse::hang();
            Json applied = Json::array();
            Json duplicates = Json::array();
            const Json requestBody = request.json();
            for (const Json& event : requestBody["events"]) {
                const std::string id = event["id"].get<std::string>();
                const std::string hash = event["payload_hash"].get<std::string>();
                if (hashes.count(id) == 0) {
                    hashes[id] = hash;
                    ++applications[id];
                    appliedOrder.push_back(id);
                    applied.push_back(id);
                } else {
                    if (hashes[id] != hash) ++mismatchedRepeats;
                    duplicates.push_back(id);
                }
            }
            ++batchesAnswered;
            return testing::FakeResponse::json(200, {{"applied", applied}, {"duplicates", duplicates}});
        });
        http.route("POST", "/api/sync/receipt-probe", [this](const testing::RecordedRequest& request) {
            const std::string id = request.json()["event_id"].get<std::string>();
            if (hashes.count(id) > 0) {
                return testing::FakeResponse::json(200, {{"event_id", id},
                                                         {"probe_status", "terminal_receipt"},
                                                         {"found", true},
                                                         {"identity_match", true},
                                                         {"retry_allowed", false},
                                                         {"result_status", "applied"}});
            }
            return testing::FakeResponse::json(
                200,
                {{"event_id", id}, {"probe_status", "verified_absent"}, {"found", false}, {"retry_allowed", true}});
        });
        http.route("GET", "/api/sync/pull", [this](const testing::RecordedRequest& request) {
            ++pullsSeen;
            const QUrlQuery query(http.url(request.target).query());
            const int cursor = query.queryItemValue("cursor").toInt();
            if (holdPullsAfterFirstPage && cursor >= 1) return testing::FakeResponse::hang();
            if (cursor >= kPages)
                return testing::FakeResponse::json(200, {{"cursor", kPages}, {"changes", Json::array()}});
            const int page = cursor + 1;
            Json changes = Json::array();
            for (int row = 0; row < kRowsPerPage; ++row) {
                const std::string id = "b" + std::to_string(page) + "-" + std::to_string(row);
                changes.push_back(
                    {{"entity_type", "bikes"}, {"entity_id", id}, {"revision", 1}, {"payload", {{"id", id}}}});
            }
            return testing::FakeResponse::json(200, {{"cursor", page}, {"changes", changes}});
        });
        http.route("POST", "/api/sync/ack", testing::FakeResponse::json(200, Json::object()));
    }
};

class SyncCrashTest : public testing::TempDirTest {};

TEST_F(SyncCrashTest, NoEventIsLostOrAppliedTwiceWhereverTheProcessDies) {
    CrashServer server;
    const std::string folder = (tempDir() / "crash").string();
    std::filesystem::create_directories(folder);
    int restarts = 0;
    auto start = [&] { return startChild(folder, server.http.baseUrl(), 121 * restarts++); };
    auto waitFor = [](const std::function<bool()>& done) { return testing::spinUntil(done, 120s); };

    // During the enqueues.
    {
        std::unique_ptr<Child> child = start();
        ASSERT_TRUE(child);
        ASSERT_TRUE(waitFor([&] { return child->said("enqueued 10"); }));
        child->kill();
    }
    // While the server holds a push.
    {
        server.holdPushes = true;
        std::unique_ptr<Child> child = start();
        ASSERT_TRUE(waitFor([&] { return server.pushesSeen > 0; }));
        child->kill();
        server.holdPushes = false;
    }
    // Right after a batch was applied and answered.
    {
        const int answered = server.batchesAnswered;
        std::unique_ptr<Child> child = start();
        ASSERT_TRUE(waitFor([&] { return server.batchesAnswered > answered; }));
        child->kill();
    }
    // In the middle of a pull.
    {
        server.holdPullsAfterFirstPage = true;
        const int pulls = server.pullsSeen;
        std::unique_ptr<Child> child = start();
        ASSERT_TRUE(waitFor([&] { return server.pullsSeen >= pulls + 2; }));
        child->kill();
        server.holdPullsAfterFirstPage = false;
    }
    // To the end.
    {
        std::unique_ptr<Child> child = start();
        ASSERT_TRUE(waitFor([&] { return child->said("done"); }));
        child->kill();
    }

    std::string file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "karisto_next.db") file = entry.path().string();
    }
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(sqlite3Text(file, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqlite3Text(file, "SELECT COUNT(*) FROM next_outbox_events"), std::to_string(kEvents));
    EXPECT_EQ(sqlite3Text(file, "SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'"), "0");

    EXPECT_EQ(server.appliedOrder.size(), static_cast<std::size_t>(kEvents));
    for (const auto& [id, count] : server.applications) EXPECT_EQ(count, 1) << id;
    EXPECT_EQ(server.mismatchedRepeats, 0) << "a re-send keeps its id and hash";

    // Each entity's events reached the server in local order.
    std::map<std::string, std::int64_t> lastSequence;
    for (const std::string& id : server.appliedOrder) {
        const std::string row = sqlite3Text(
            file, "SELECT entity_id || '|' || local_sequence FROM next_outbox_events WHERE event_id = '" + id + "'");
        const std::string entity = row.substr(0, row.find('|'));
        const std::int64_t sequence = std::stoll(row.substr(row.find('|') + 1));
        EXPECT_GT(sequence, lastSequence[entity]) << id;
        lastSequence[entity] = sequence;
    }

    const int cursor = std::stoi(sqlite3Text(file, "SELECT value FROM app_meta WHERE key = 'next_sync_cursor'"));
    EXPECT_EQ(cursor, kPages);
    for (int page = 1; page <= cursor; ++page) {
        EXPECT_EQ(sqlite3Text(file,
                              "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'bikes' AND entity_id "
                              "LIKE 'b" +
                                  std::to_string(page) + "-%'"),
                  std::to_string(kRowsPerPage))
            << page;
    }
}

}  // namespace
}  // namespace nurv
