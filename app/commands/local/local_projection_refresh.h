#pragma once
// The shell's refresh of its local client entries and states after every
// change of its coordinator. Refreshes form a chain: each waits one turn of
// the loop and for its predecessor, and only the newest one reads and may
// store; a refresh that meets no signed-in user or no attached session reads
// nothing. A failed read goes to the debug log and the lists keep what they
// held. The shell and the rental close workspace enter as interfaces.

#include "commands/local/local_projection_reads.h"
#include "core/async/async_completion.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the refresh reads and changes of the shell.
class LocalProjectionShell {
public:
    virtual ~LocalProjectionShell() = default;
    virtual bool signedIn() const = 0;
    // The shell's own record of the current host session.
    virtual std::optional<CoordinatorHostSession> currentHostSession() const = 0;
    // Replaces both lists and rebuilds the view.
    virtual void storeLocalProjection(std::vector<LocalClientEntry> entries, std::vector<LocalClientState> states) = 0;
    virtual void requestRebuild() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

// The shell's rental close workspace as the coordinator listener sees it.
class RentalCloseWorkspaceSession {
public:
    virtual ~RentalCloseWorkspaceSession() = default;
    // The host session and coordinator generation the workspace was opened
    // under; none when it recorded no session.
    virtual std::optional<CoordinatorHostSession> recordedHostSession() const = 0;
    virtual std::int64_t recordedCoordinatorGeneration() const = 0;
    virtual bool holdsState() const = 0;
    virtual void revalidate() = 0;
    virtual void invalidate() = 0;
};

struct LocalProjectionRefreshInputs {
    LocalProjectionShell* shell = nullptr;
    RentalCloseWorkspaceSession* workspace = nullptr;
    std::shared_ptr<AppShellCoordinator> coordinator;
    // The clock whose next turn a refresh waits for.
    Clock* clock = nullptr;
    LocalProjectionReadInputs reads;
};

class LocalProjectionRefresh : public std::enable_shared_from_this<LocalProjectionRefresh> {
public:
    static std::shared_ptr<LocalProjectionRefresh> create(LocalProjectionRefreshInputs inputs);

    // The coordinator listener: without a signed-in user nothing; else the
    // workspace revalidated when it still belongs to the snapshot's session
    // and generation (invalidated otherwise), the view rebuilt and a refresh
    // scheduled.
    void onCoordinatorChanged();
    // Raises the generation and starts a refresh behind the one in flight.
    void scheduleLocalProjectionRefresh();
    // After the shell is disposed nothing reaches it any more.
    void detach();

    std::int64_t refreshGeneration() const { return generation_; }
    // Completes when the newest refresh has ended; none before the first.
    const std::optional<Completion<void>>& refreshInFlight() const { return inFlight_; }

private:
    explicit LocalProjectionRefresh(LocalProjectionRefreshInputs inputs) : inputs_(std::move(inputs)) {}
    static QCoro::Task<void> runLocalProjectionRefresh(std::shared_ptr<LocalProjectionRefresh> self,
                                                       std::int64_t generation,
                                                       std::optional<Completion<void>> previous);
    bool current(std::int64_t generation) const;
    bool hasSession() const;

    LocalProjectionRefreshInputs inputs_;
    std::int64_t generation_ = 0;
    std::optional<Completion<void>> inFlight_;
    bool detached_ = false;
};

}  // namespace nurv
