#include "core/startup/wal_checkpoint_worker.h"

#include "core/database/wal_checkpoints.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace nurv {

namespace {

// The files whose checkpoint is queued or running.
struct RunningCheckpoints {
    std::mutex mutex;
    std::set<std::string> files;
};

}  // namespace

void checkpointMainDatabaseInBackground() {
    auto running = std::make_shared<RunningCheckpoints>();
    setMainDatabaseCheckpointRequest([running](const std::filesystem::path& file) {
        {
            const std::lock_guard lock(running->mutex);
            if (!running->files.insert(file.string()).second) return;
        }
        (void)QtConcurrent::run([running, file] {
            QThread::currentThread()->setObjectName(QStringLiteral("wal-checkpoint"));
            // A failed checkpoint leaves the log to the next request and to
            // SQLite's checkpoint when the last connection closes.
            try {
                checkpointWalFile(file);
            } catch (...) {
            }
            const std::lock_guard lock(running->mutex);
            running->files.erase(file.string());
        });
    });
}

}  // namespace nurv
