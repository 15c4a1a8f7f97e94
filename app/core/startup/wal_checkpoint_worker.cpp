#include "core/startup/wal_checkpoint_worker.h"

#include "core/database/wal_checkpoints.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdint>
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
constexpr int kQuietMilliseconds = 1000;
// A stream of commits with no pause postpones the checkpoint no longer.
constexpr qint64 kLongestDelayMilliseconds = 5000;

struct PendingCheckpoint {
    std::uint64_t generation = 0;
    QElapsedTimer since;
};

struct CheckpointState {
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
            checkpointWalFile(file);
        } catch (...) {
        }
        const std::lock_guard lock(state->mutex);
        state->running.erase(file.string());
    });
}

}  // namespace

void checkpointMainDatabaseInBackground() {
    auto state = std::make_shared<CheckpointState>();
    setMainDatabaseCheckpointRequest([state](const std::filesystem::path& file) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() != application->thread()) {
            runOnWorker(state, file);
            return;
        }
        PendingCheckpoint& pending = state->pending[file.string()];
        if (pending.generation == 0 || !pending.since.isValid()) pending.since.start();
        if (pending.since.elapsed() >= kLongestDelayMilliseconds) {
            state->pending.erase(file.string());
            runOnWorker(state, file);
            return;
        }
        const std::uint64_t generation = ++pending.generation;
        QTimer::singleShot(kQuietMilliseconds, application, [state, file, generation] {
            const auto found = state->pending.find(file.string());
            if (found == state->pending.end() || found->second.generation != generation) return;
            state->pending.erase(found);
            runOnWorker(state, file);
        });
    });
}

}  // namespace nurv
