#include "core/startup/wal_checkpoint_worker.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace nurv {

namespace {

// A checkpoint waits for this long without a commit that asks for one: the
// copy and its waits for the disk then fall between a sync's commits, not
// under them (a commit's own wait for the disk queues behind the copy's).
constexpr Duration kQuiet = std::chrono::seconds(1);
// A stream of commits with no pause postpones the checkpoint no longer.
constexpr Duration kLongestDelay = std::chrono::seconds(5);

struct PendingCheckpoint {
    Duration since{0};
    ScheduledCall quiet;
};

struct CheckpointState {
    Clock* clock = nullptr;
    WalCheckpointRun run;
    std::mutex mutex;
    // The files whose checkpoint is queued or running on a worker.
    std::set<std::string> running;
    // The files whose checkpoint waits for a quiet second (window's thread).
    std::map<std::string, PendingCheckpoint> pending;
};

void runOnWorker(const std::shared_ptr<CheckpointState>& state, const std::filesystem::path& file) {
    {
        const std::lock_guard lock(state->mutex);
        if (!state->running.insert(file.string()).second) return;
    }
    (void)QtConcurrent::run([state, file] {
        QThread::currentThread()->setObjectName(QStringLiteral("wal-checkpoint"));
        // A failed checkpoint leaves the log to the next request and to
        // SQLite's checkpoint when the last connection closes.
        try {
            state->run(file);
        } catch (...) {
        }
        const std::lock_guard lock(state->mutex);
        state->running.erase(file.string());
    });
}

}  // namespace

void checkpointMainDatabaseInBackground(Clock& clock, WalCheckpointRun run) {
    auto state = std::make_shared<CheckpointState>();
    state->clock = &clock;
    state->run = run ? std::move(run) : WalCheckpointRun([](const std::filesystem::path& file) {
        static_cast<void>(checkpointWalFile(file));
    });
    setMainDatabaseCheckpointRequest([state](const std::filesystem::path& file) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() != application->thread()) {
            runOnWorker(state, file);
            return;
        }
        const std::string key = file.string();
        const Duration now = state->clock->monotonic();
        auto [found, added] = state->pending.try_emplace(key);
        if (added) found->second.since = now;
        if (now - found->second.since >= kLongestDelay) {
            state->pending.erase(found);
            runOnWorker(state, file);
            return;
        }
        // Each request moves the quiet second on; the one of the last runs.
        std::weak_ptr<CheckpointState> weak = state;
        found->second.quiet = ScheduledCall(*state->clock, kQuiet, [weak, key, file] {
            const std::shared_ptr<CheckpointState> held = weak.lock();
            if (!held) return;
            held->pending.erase(key);
            runOnWorker(held, file);
        });
    });
}

}  // namespace nurv
