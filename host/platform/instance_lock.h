#pragma once
// One running instance per edition and instance scope: a lock that the
// first start holds, and a way for a later start to ask the holder to show
// its window (one line, the scoped show-existing name, on a local socket).

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace nurv::host {

class InstanceLock {
public:
    enum class Outcome { acquired, heldElsewhere, failed };

    virtual ~InstanceLock() = default;

    // Takes the lock for this process.
    virtual Outcome acquire() = 0;
    // Gives the lock up (also done when the object goes).
    virtual void release() = 0;
    // Asks the holder to show its window; false when it could not be told.
    virtual bool sendShowRequest() = 0;
    // Listens for the requests of later starts while the lock is held;
    // `onShowRequest` runs on the event loop for each one.
    virtual bool listen(std::function<void()> onShowRequest) = 0;
};

// Blocks the calling thread for the given time (a sleep in the product).
using InstanceLockWait = std::function<void(std::chrono::milliseconds)>;

// How a later start tries to reach a holder that may still be starting:
// this many connection attempts with the given wait between two of them.
inline constexpr int kShowRequestAttempts = 12;
inline constexpr std::chrono::milliseconds kShowRequestRetryWait{250};

// The lock of this machine: a lock file and a local socket in the user's
// runtime folder, both named from the SHA-256 of the scoped names, so that
// no scope text reaches a path and the socket path stays short. `wait`
// (none: a sleep) runs between two attempts to reach the holder.
std::unique_ptr<InstanceLock> localInstanceLock(const QString& lockName, const QString& showMessageName,
                                                InstanceLockWait wait = {});

}  // namespace nurv::host
