#pragma once
// Who holds the send leases of this process, and whether the process that
// holds a lease still runs: a start takes back at once what a process that
// is gone had claimed, and never what a live one of the same device sends.

#include <filesystem>
#include <memory>
#include <string>

namespace nurv {

class OutboxLeaseOwners {
public:
    virtual ~OutboxLeaseOwners() = default;
    // This process's name on the leases it takes.
    virtual std::string self() = 0;
    // False only when the owner's process is known to have ended; an owner
    // that cannot be told is taken for alive (its lease runs out by time).
    virtual bool isAlive(const std::string& owner) = 0;
};

// One per process and folder: each process holds a lock file named by its
// owner name in `folder` while it runs; the owner of a lock file that the
// system's lock no longer holds is gone.
std::shared_ptr<OutboxLeaseOwners> processOutboxLeaseOwners(const std::filesystem::path& folder);

}  // namespace nurv
