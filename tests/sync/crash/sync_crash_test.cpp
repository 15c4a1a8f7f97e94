// Worker processes edit, push and pull on a real database file against a
// fake server that fails at random (500 answers, connections dropped after
// the events were applied, retryable errors of single events) and are killed
// at random moments: before or after the server handled one of their
// requests, or after a random line of their progress. Some entities coalesce
// their edits into the pending event, the others send every edit as an event
// of its own. Each worker runs more than a lease after the one before; a
// last one runs to the end against the same failing server. Then no
// committed edit is lost, none was applied twice or over a newer edit of its
// entity, and the cache holds every page up to the stored cursor. The run
// prints its counts; NURV_SYNC_CRASH_SEED repeats another seed.
//
// A started process costs most of a second under the sanitizers, so the
// workers are forked from one helper process (started once, before any
// thread of its own exists) rather than started anew.

#include "cache/store/entity_cache_store.h"
#include "cache/store/outbox_event_record.h"
#include "core/database/main_database.h"
#include "core/database/main_database_open.h"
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

#include <QSocketNotifier>
#include <QUrlQuery>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/child_process.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

const char* const kCrashFolderVariable = "NURV_SYNC_CRASH_FOLDER";
const char* const kCrashServerVariable = "NURV_SYNC_CRASH_SERVER";
const char* const kCrashSeedVariable = "NURV_SYNC_CRASH_SEED";
constexpr int kPlainEntities = 3;      // every edit is an event of its own
constexpr int kCoalescedEntities = 1;  // an edit merges into the entity's never-sent event
constexpr int kPages = 4;
constexpr int kRowsPerPage = 3;
constexpr int kKills = 50;
constexpr int kMostStarts = 150;
constexpr int kMostWorkerSteps = 600;
constexpr unsigned kDefaultSeed = 20260301;

// The real clock moved forward, so that a worker runs after the leases of
// the workers before it.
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

std::string crashEntityOf(int edit) {
    const int index = edit % (kPlainEntities + kCoalescedEntities);
    return index < kPlainEntities ? "c" + std::to_string(index) : "k" + std::to_string(index - kPlainEntities);
}

bool crashEntityCoalesces(const std::string& entity) { return entity.starts_with("k"); }

std::string crashEventId(int edit) {
    char text[16];
    std::snprintf(text, sizeof text, "e%04d", edit);
    return text;
}

// --- the worker, run in a forked process ---

struct CrashWorkerOrder {
    int tag = 0;
    int offsetSeconds = 0;
    bool addEdits = true;
};

// One line, in one write, so that lines of a killed worker are never torn
// into those of the next.
void reportCrashProgress(int tag, const std::string& text) {
    std::printf("w%d %s\n", tag, text.substr(0, 200).c_str());
    std::fflush(stdout);
}

AppDataLocation crashDataLocation(const std::string& folder) {
    AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = folder + "/platform";
    return location;
}

// Made once by the helper, with the application's whole open sequence,
// before any worker exists; the connection is closed again before a fork.
void prepareCrashDatabase(const std::string& folder) {
    MainDatabase database(crashDataLocation(folder));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureOutboxSchema(*db);
    db->executeScript(
        "CREATE TABLE IF NOT EXISTS crash_edits (edit INTEGER PRIMARY KEY, entity TEXT NOT NULL, event_id TEXT NOT "
        "NULL)");
    db->close();
}

void runCrashWorker(const std::string& folder, const std::string& serverUrl, const CrashWorkerOrder& order) {
    OffsetClock clock(std::chrono::seconds(order.offsetSeconds));
    // The schema is there: a worker configures its connection as the
    // application does (busy timeout, write-ahead journal, mapped reads)
    // and leaves out the schema pass, a tenth of a second per worker under
    // the sanitizers.
    MainDatabase database(crashDataLocation(folder), [&clock](SqliteDatabase& db) {
        configureMainDatabaseConnection(db, clock, EntityCacheCheck::inBackground);
    });
    BackendConfigSources sources;
    sources.build.baseUrl = serverUrl;
    sources.build.updateChannel = "stable";
    sources.workingFolder = "/nonexistent-nurv-config";
    const BackendConfig config(sources);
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
    const std::shared_ptr<SqliteDatabase> db = database.open();
    int next = static_cast<int>(db->queryValue("SELECT COALESCE(MAX(edit), 0) FROM crash_edits").get<std::int64_t>());

    // A dropped connection is no sign of an unreachable network: the
    // client's offline window stays closed and the next round sends.
    ApiClient api(
        config, []() -> QCoro::Task<std::string> { co_return std::string("install-1"); }, clock);
    SyncTransportService service(api, sessions, cache, outbox, clock);
    OperationCapabilityCache capabilities(api, clock);
    OutboxPusher pusher(service, capabilities);
    // One attempt per request: a retry would wait for real time.
    const NetworkBudget budget = NetworkBudget::withoutDeadline(5s, 1);
    for (int step = 0; step < kMostWorkerSteps; ++step) {
        // Edits come faster than a round sends them, so that several
        // events of an entity wait at once.
        if (order.addEdits && step % 6 != 5) {
            ++next;
            const std::string entity = crashEntityOf(next);
            db->transaction([&] {
                OutboxEnqueueOptions options;
                options.coalesce = crashEntityCoalesces(entity);
                const std::string stored = outbox.enqueueOutboxEvent(*db, entity, "clients", crashEventId(next),
                                                                     {{"id", entity}, {"edit", next}}, next, options);
                db->execute("INSERT INTO crash_edits (edit, entity, event_id) VALUES (?, ?, ?)",
                            {next, entity, stored});
            });
            reportCrashProgress(order.tag, "enqueued " + std::to_string(next));
            continue;
        }
        OutboxPushParameters parameters;
        parameters.eventsPerClaim = 4;
        parameters.cycles = 3;
        parameters.force = true;
        parameters.refreshDrawer = false;
        parameters.budget = budget;
        try {
            testing::runTask(pusher.pushOutboxEvents(parameters));
            reportCrashProgress(order.tag, "push ok");
        } catch (const std::exception& error) {
            reportCrashProgress(order.tag, std::string("push failed: ") + error.what());
        }
        try {
            testing::runTask(pullChangePages(&service, 200, budget));
            reportCrashProgress(order.tag, "pull ok");
        } catch (const std::exception& error) {
            reportCrashProgress(order.tag, std::string("pull failed: ") + error.what());
        }
        const Json open = db->queryValue("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'");
        if (!order.addEdits && open == 0 && readSyncCursor(database) == kPages) {
            reportCrashProgress(order.tag, "done");
            return;
        }
    }
    reportCrashProgress(order.tag, "bounded");
}

int threadsOfThisProcess() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(tasks);
    }
    return count;
}

// The helper process: forks a worker for each "start <tag> <offset> <add>"
// line of its input and reaps it on "reap <pid>"; "quit" ends it. It
// answers "pid <tag> <pid>" and "reaped <pid>" on its output, which the
// workers share.
TEST(SyncCrashHelper, ForksWorkersOnRequest) {
    const char* folder = std::getenv(kCrashFolderVariable);
    if (folder == nullptr) GTEST_SKIP() << "runs only as the crash test's helper";
    const std::string server = std::getenv(kCrashServerVariable);
    prepareCrashDatabase(folder);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "start") {
            CrashWorkerOrder order;
            int add = 1;
            words >> order.tag >> order.offsetSeconds >> add;
            order.addEdits = add != 0;
            // A thread of this process would be missing in the fork.
            if (const int threads = threadsOfThisProcess(); threads != 1) {
                std::printf("threads %d\n", threads);
                std::fflush(stdout);
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                runCrashWorker(folder, server, order);
                std::fflush(stdout);
                ::_exit(0);
            }
            std::printf("pid %d %d\n", order.tag, static_cast<int>(pid));
            std::fflush(stdout);
        } else if (command == "reap") {
            int pid = 0;
            words >> pid;
            ::waitpid(pid, nullptr, 0);
            std::printf("reaped %d\n", pid);
            std::fflush(stdout);
        } else if (command == "quit") {
            break;
        }
    }
}

// --- the test side ---

class CrashHelper {
public:
    CrashHelper(const std::string& folder, const std::string& server) {
        // Everything the new process needs is prepared before the fork: only
        // plain system calls run between the fork and the exec.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (!text.starts_with("GTEST_TOTAL_SHARDS=") && !text.starts_with("GTEST_SHARD_INDEX=")) {
                environment.push_back(text);
            }
        }
        environment.push_back(std::string(kCrashFolderVariable) + "=" + folder);
        environment.push_back(std::string(kCrashServerVariable) + "=" + server);
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = "sync-crash-helper";
        std::string filter = "--gtest_filter=SyncCrashHelper.*";
        char* argv[] = {program.data(), filter.data(), nullptr};

        int commands[2];
        int output[2];
        if (::pipe(commands) != 0 || ::pipe(output) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(commands[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            for (int fd : {commands[0], commands[1], output[0], output[1]}) ::close(fd);
            ::execve("/proc/self/exe", argv, envp.data());
            ::_exit(127);
        }
        ::close(commands[0]);
        ::close(output[1]);
        commands_ = commands[1];
        output_ = output[0];
        ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
        // Wakes the event loop as soon as a line comes.
        notifier_ = std::make_unique<QSocketNotifier>(output_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { poll(); });
    }
    ~CrashHelper() {
        notifier_.reset();
        if (commands_ >= 0) ::close(commands_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }

    bool started() const { return pid_ > 0 && output_ >= 0; }

    // Forks a worker; its pid, or nothing when the helper refused.
    std::optional<pid_t> startWorker(const CrashWorkerOrder& order) {
        send("start " + std::to_string(order.tag) + " " + std::to_string(order.offsetSeconds) + " " +
             (order.addEdits ? "1" : "0"));
        const std::optional<std::string> answer = awaitLine(
            [&](const std::string& line) { return line.starts_with("pid ") || line.starts_with("threads "); });
        if (!answer || answer->starts_with("threads ")) {
            refusal_ = answer.value_or("no answer");
            return std::nullopt;
        }
        std::istringstream words(answer->substr(4));
        int tag = 0;
        int pid = 0;
        words >> tag >> pid;
        return static_cast<pid_t>(pid);
    }
    const std::string& refusal() const { return refusal_; }

    // Kills the worker and waits until the helper has reaped it.
    bool killWorker(pid_t pid) {
        ::kill(pid, SIGKILL);
        return reapWorker(pid);
    }
    bool reapWorker(pid_t pid) {
        send("reap " + std::to_string(pid));
        const std::string reaped = "reaped " + std::to_string(pid);
        return awaitLine([&](const std::string& line) { return line == reaped; }).has_value();
    }
    void quit() {
        send("quit");
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // The lines of one worker so far.
    const std::vector<std::string>& workerLines(int tag) {
        poll();
        return workerLines_[tag];
    }

    void poll() {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(output_, chunk, sizeof chunk)) > 0) buffer_.append(chunk, static_cast<std::size_t>(got));
        if (got == 0) ended_ = true;
        std::size_t end = 0;
        while ((end = buffer_.find('\n')) != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            int tag = -1;
            if (line.starts_with("w") && std::sscanf(line.c_str(), "w%d ", &tag) == 1) {
                workerLines_[tag].push_back(line.substr(line.find(' ') + 1));
            } else {
                helperLines_.push_back(std::move(line));
            }
        }
    }

private:
    void send(const std::string& command) {
        const std::string text = command + "\n";
        if (::write(commands_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    }

    // Waits, without turning the event loop, for a line of the helper, or
    // until the helper has ended (its output closed).
    std::optional<std::string> awaitLine(const std::function<bool(const std::string&)>& wanted) {
        while (true) {
            poll();
            for (auto it = helperLines_.begin(); it != helperLines_.end(); ++it) {
                if (!wanted(*it)) continue;
                std::string line = *it;
                helperLines_.erase(it);
                return line;
            }
            if (ended_) return std::nullopt;
            pollfd readable{output_, POLLIN, 0};
            ::poll(&readable, 1, -1);
        }
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int output_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string buffer_;
    bool ended_ = false;
    std::vector<std::string> helperLines_;
    std::map<int, std::vector<std::string>> workerLines_;
    std::string refusal_;
};

// The server side: applies each event id once (repeats are answered as
// duplicates), keeps each entity's state as the last edit applied to it and
// counts every application of every edit; pages of bikes up to cursor 4.
// While `failing`, the push and the pull fail at random and single events
// get retryable errors.
struct CrashServer {
    explicit CrashServer(unsigned seed) : random(seed) { routeFailing(true); }

    void routeFailing(bool failing) {
        testing::RandomFailures failures;
        failures.seed = random();
        failures.serverErrorPercent = failing ? 15 : 0;
        failures.dropAfterHandlingPercent = failing ? 15 : 0;
        eventErrorPercent = failing ? 20 : 0;
        http.routeFailingAtRandom(
            "POST", "/api/sync/push",
            [this](const testing::RecordedRequest& request) { return killingAround([&] { return push(request); }); },
            failures);
        http.routeFailingAtRandom(
            "GET", "/api/sync/pull",
            [this](const testing::RecordedRequest& request) { return killingAround([&] { return pull(request); }); },
            failures);
        http.route("POST", "/api/sync/ack", testing::FakeResponse::json(200, Json::object()));
    }

    // The worker may be killed before the request is handled or after.
    testing::FakeResponse killingAround(const std::function<testing::FakeResponse()>& handle) {
        if (beforeHandling && beforeHandling()) return testing::FakeResponse::hang();
        testing::FakeResponse response = handle();
        if (afterHandling && afterHandling()) return testing::FakeResponse::hang();
        return response;
    }

    testing::FakeResponse push(const testing::RecordedRequest& request) {
        ++pushesHandled;
        Json applied = Json::array();
        Json duplicates = Json::array();
        Json errors = Json::array();
        const Json requestBody = request.json();
        for (const Json& event : requestBody["events"]) {
            const std::string id = event["id"].get<std::string>();
            const std::string hash = event["payload_hash"].get<std::string>();
            if (const auto seen = hashes.find(id); seen != hashes.end()) {
                if (seen->second != hash) ++mismatchedRepeats;
                ++duplicatesAnswered;
                duplicates.push_back(id);
                continue;
            }
            if (std::uniform_int_distribution<int>(0, 99)(random) < eventErrorPercent) {
                ++eventErrors;
                errors.push_back({{"event_id", id}, {"error", "busy, try later"}, {"retryable", true}});
                continue;
            }
            hashes[id] = hash;
            const std::string entity = event["payload"]["id"].get<std::string>();
            const int edit = event["payload"]["edit"].get<int>();
            ++applications[edit];
            if (const auto last = state.find(entity); last != state.end() && last->second > edit) ++overwrites;
            state[entity] = edit;
            applied.push_back(id);
        }
        return testing::FakeResponse::json(200, {{"applied", applied}, {"duplicates", duplicates}, {"errors", errors}});
    }

    testing::FakeResponse pull(const testing::RecordedRequest& request) {
        ++pullsHandled;
        const QUrlQuery query(http.url(request.target).query());
        const int cursor = query.queryItemValue("cursor").toInt();
        if (cursor >= kPages) return testing::FakeResponse::json(200, {{"cursor", kPages}, {"changes", Json::array()}});
        const int page = cursor + 1;
        Json changes = Json::array();
        for (int row = 0; row < kRowsPerPage; ++row) {
            const std::string id = "b" + std::to_string(page) + "-" + std::to_string(row);
            changes.push_back(
                {{"entity_type", "bikes"}, {"entity_id", id}, {"revision", 1}, {"payload", {{"id", id}}}});
        }
        return testing::FakeResponse::json(200, {{"cursor", page}, {"changes", changes}});
    }

    testing::FakeHttpServer http;
    std::mt19937 random;
    int eventErrorPercent = 0;
    std::function<bool()> beforeHandling;
    std::function<bool()> afterHandling;
    std::map<std::string, std::string> hashes;  // event id -> payload hash first applied
    std::map<int, int> applications;            // edit -> times applied
    std::map<std::string, int> state;           // entity -> the edit applied last
    int overwrites = 0;                         // an edit applied over a newer one of its entity
    int mismatchedRepeats = 0;
    int duplicatesAnswered = 0;
    int eventErrors = 0;
    int pushesHandled = 0;
    int pullsHandled = 0;
};

enum class KillMoment { beforeHandling, afterHandling, afterProgressLine };

struct CommittedEdit {
    int edit = 0;
    std::string entity;
};

class SyncCrashTest : public testing::TempDirTest {};

TEST_F(SyncCrashTest, NoCommittedEditIsLostOrAppliedTwiceWhereverTheProcessDies) {
    const char* seedText = std::getenv(kCrashSeedVariable);
    const unsigned seed =
        seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : kDefaultSeed;
    CrashServer server(seed);
    std::mt19937 random(seed + 1);
    const std::string folder = (tempDir() / "crash").string();
    std::filesystem::create_directories(folder);
    CrashHelper helper(folder, server.http.baseUrl());
    ASSERT_TRUE(helper.started());

    int starts = 0;
    int kills = 0;
    std::map<KillMoment, int> killsAt;
    while (kills < kKills && starts < kMostStarts) {
        const CrashWorkerOrder order{starts, 121 * starts, true};
        ++starts;
        const KillMoment moment = static_cast<KillMoment>(std::uniform_int_distribution<int>(0, 2)(random));
        const int at = std::uniform_int_distribution<int>(1, moment == KillMoment::afterProgressLine ? 10 : 3)(random);
        const std::optional<pid_t> pid = helper.startWorker(order);
        ASSERT_TRUE(pid) << helper.refusal();
        bool killed = false;
        int requests = 0;
        auto killNow = [&] {
            killed = helper.killWorker(*pid);
            return true;
        };
        server.beforeHandling = [&] {
            ++requests;
            return !killed && moment == KillMoment::beforeHandling && requests == at && killNow();
        };
        server.afterHandling = [&] {
            return !killed && moment == KillMoment::afterHandling && requests == at && killNow();
        };
        const bool ended = testing::spinUntilOrEnded(
            [&] {
                const std::vector<std::string>& lines = helper.workerLines(order.tag);
                if (!killed && moment == KillMoment::afterProgressLine && static_cast<int>(lines.size()) >= at) {
                    killNow();
                }
                return killed || (!lines.empty() && lines.back() == "bounded");
            },
            // A worker that ends (or dies) writes no more.
            [&] { return !testing::processRuns(*pid); });
        server.beforeHandling = nullptr;
        server.afterHandling = nullptr;
        ASSERT_TRUE(ended) << "worker " << order.tag << " neither died nor ended";
        if (!killed) {
            ASSERT_TRUE(helper.reapWorker(*pid));
            continue;
        }
        ++kills;
        ++killsAt[moment];
    }
    ASSERT_GE(kills, kKills);

    // To the end, against the same failing server.
    const CrashWorkerOrder last{starts, 121 * starts, false};
    const std::optional<pid_t> pid = helper.startWorker(last);
    ASSERT_TRUE(pid) << helper.refusal();
    const bool done = testing::spinUntilOrEnded(
        [&] {
            const std::vector<std::string>& lines = helper.workerLines(last.tag);
            return !lines.empty() && (lines.back() == "done" || lines.back() == "bounded");
        },
        [&] { return !testing::processRuns(*pid); });
    ASSERT_TRUE(done);
    EXPECT_EQ(helper.workerLines(last.tag).back(), "done");
    ASSERT_TRUE(helper.reapWorker(*pid));
    helper.quit();

    const testing::RandomFailureCounts& failures = server.http.randomFailureCounts();
    std::printf(
        "sync crash seed=%u workers=%d kills=%d (before handling %d, after handling %d, after a progress line %d) "
        "server: pushes %d, pulls %d, 500 answers %d, dropped after handling %d, event errors %d, duplicates %d\n",
        seed, starts + 1, kills, killsAt[KillMoment::beforeHandling], killsAt[KillMoment::afterHandling],
        killsAt[KillMoment::afterProgressLine], server.pushesHandled, server.pullsHandled, failures.serverErrors,
        failures.droppedAfterHandling, server.eventErrors, server.duplicatesAnswered);

    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "karisto_next.db") file = entry.path();
    }
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testing::sqlite3Lines(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(testing::sqlite3Lines(file, "SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'"),
              std::vector<std::string>{"0"});

    std::vector<CommittedEdit> committed;
    for (const std::string& row : testing::sqlite3Lines(file, "SELECT edit || '|' || entity FROM crash_edits")) {
        committed.push_back({std::stoi(row.substr(0, row.find('|'))), row.substr(row.find('|') + 1)});
    }
    ASSERT_GT(committed.size(), static_cast<std::size_t>(kKills));
    std::map<std::string, int> newestEdit;
    std::set<int> committedEdits;
    for (const CommittedEdit& edit : committed) {
        committedEdits.insert(edit.edit);
        newestEdit[edit.entity] = std::max(newestEdit[edit.entity], edit.edit);
        // An edit of its own event is applied exactly once; a coalesced one
        // at most once (a later edit may have replaced it before it went).
        const int applied = server.applications.count(edit.edit) ? server.applications.at(edit.edit) : 0;
        if (crashEntityCoalesces(edit.entity)) {
            EXPECT_LE(applied, 1) << "edit " << edit.edit << " applied twice";
        } else {
            EXPECT_EQ(applied, 1) << "edit " << edit.edit << (applied == 0 ? " lost" : " applied twice");
        }
    }
    for (const auto& [edit, count] : server.applications) {
        EXPECT_EQ(committedEdits.count(edit), 1u) << "edit " << edit << " was applied but never committed";
    }
    // Each entity ends with its newest edit: no older edit came in after it.
    for (const auto& [entity, edit] : newestEdit) EXPECT_EQ(server.state[entity], edit) << entity;
    EXPECT_EQ(server.overwrites, 0) << "an older edit was applied over a newer one";
    EXPECT_EQ(server.mismatchedRepeats, 0) << "a re-send keeps its id and hash";

    const std::vector<std::string> cursor =
        testing::sqlite3Lines(file, "SELECT value FROM app_meta WHERE key = 'next_sync_cursor'");
    ASSERT_EQ(cursor, std::vector<std::string>{std::to_string(kPages)});
    for (int page = 1; page <= kPages; ++page) {
        EXPECT_EQ(testing::sqlite3Lines(file,
                                        "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'bikes' AND "
                                        "entity_id LIKE 'b" +
                                            std::to_string(page) + "-%'"),
                  std::vector<std::string>{std::to_string(kRowsPerPage)})
            << page;
    }
}

}  // namespace
}  // namespace nurv
