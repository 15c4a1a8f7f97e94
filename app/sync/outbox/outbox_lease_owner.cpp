#include "sync/outbox/outbox_lease_owner.h"

#include "core/crypto/identifiers.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace nurv {

namespace {

constexpr const char* kLockSuffix = ".lease-owner";

// An owner name as this file writes it: digits, a dash and hex digits; any
// other text read back from the database names no file.
bool isOwnerName(const std::string& owner) {
    return !owner.empty() && owner.size() <= 64 && std::all_of(owner.begin(), owner.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    });
}

class ProcessLeaseOwners final : public OutboxLeaseOwners {
public:
    explicit ProcessLeaseOwners(std::filesystem::path folder)
        : folder_(std::move(folder)),
          self_(std::to_string(QCoreApplication::applicationPid()) + "-" + randomHexString(8)) {}
    ~ProcessLeaseOwners() override {
        // A folder removed under the running process (a test's temporary
        // one) leaves nothing to unlock: the lock is kept rather than have
        // its removal fail aloud at exit.
        std::error_code missing;
        if (held_ && !std::filesystem::exists(folder_, missing)) {
            static auto* const kept = new std::vector<std::unique_ptr<QLockFile>>();
            kept->push_back(std::move(held_));
        }
    }
    ProcessLeaseOwners(const ProcessLeaseOwners&) = delete;
    ProcessLeaseOwners& operator=(const ProcessLeaseOwners&) = delete;

    std::string self() override {
        std::lock_guard lock(mutex_);
        if (!held_) {
            std::error_code ignored;
            std::filesystem::create_directories(folder_, ignored);
            held_ = std::make_unique<QLockFile>(pathOf(self_));
            held_->setStaleLockTime(0);
            // Without the file the leases still carry the name; another
            // process then waits for their time to run out.
            if (!held_->tryLock(0)) held_.reset();
        }
        return self_;
    }

    bool isAlive(const std::string& owner) override {
        if (owner == self_ || !isOwnerName(owner)) return true;
        std::error_code missing;
        if (!std::filesystem::exists(folder_, missing)) return true;
        QLockFile probe(pathOf(owner));
        probe.setStaleLockTime(0);
        // A lock left by a process that ended is stale and taken over; a
        // lock held by a running process, or one that cannot be read, fails.
        if (!probe.tryLock(0)) return true;
        probe.unlock();
        return false;
    }

private:
    QString pathOf(const std::string& owner) const {
        return QString::fromStdString((folder_ / (owner + kLockSuffix)).string());
    }
    std::filesystem::path folder_;
    std::string self_;
    std::mutex mutex_;
    std::unique_ptr<QLockFile> held_;
};

}  // namespace

std::shared_ptr<OutboxLeaseOwners> processOutboxLeaseOwners(const std::filesystem::path& folder) {
    static std::mutex mutex;
    // Kept for the process's life: a name given up while a send of it is
    // still on its way would let another start take that send back.
    static std::map<std::filesystem::path, std::shared_ptr<OutboxLeaseOwners>> owners;
    std::lock_guard lock(mutex);
    std::shared_ptr<OutboxLeaseOwners>& slot = owners[folder];
    if (!slot) slot = std::make_shared<ProcessLeaseOwners>(folder);
    return slot;
}

}  // namespace nurv
