#pragma once
// The shell's local client entries and states, kept fresh after every
// change of the pilot coordinator, and the shell's side of that refresh:
// the signed-in check, the store into its lists and view, its debug log and
// the rental close workspace, which this shell never holds (every change
// invalidates it, which drops nothing).

#include "commands/local/local_projection_refresh.h"

#include <memory>
#include <vector>

namespace nurv {

class AppShellState;

class ShellLocalProjection final : public LocalProjectionShell, public RentalCloseWorkspaceSession {
public:
    explicit ShellLocalProjection(AppShellState& shell) : shell_(&shell) {}
    ~ShellLocalProjection() override {
        if (refresh) refresh->detach();
    }
    ShellLocalProjection(const ShellLocalProjection&) = delete;
    ShellLocalProjection& operator=(const ShellLocalProjection&) = delete;

    // Both empty at the start; a failed refresh leaves them as they are.
    std::vector<LocalClientEntry> localClientEntries;
    std::vector<LocalClientState> localClientStates;
    std::shared_ptr<LocalProjectionRefresh> refresh;
    int coordinatorListener = 0;

    bool signedIn() const override;
    // The shell attaches no host session.
    std::optional<CoordinatorHostSession> currentHostSession() const override { return std::nullopt; }
    void storeLocalProjection(std::vector<LocalClientEntry> entries, std::vector<LocalClientState> states) override;
    void requestRebuild() override;
    void appendDebugLog(const std::string& line) override;

    std::optional<CoordinatorHostSession> recordedHostSession() const override { return std::nullopt; }
    std::int64_t recordedCoordinatorGeneration() const override { return 0; }
    bool holdsState() const override { return false; }
    void revalidate() override {}
    void invalidate() override;

private:
    AppShellState* shell_;
};

// Builds the refresh over the coordinator and listens to it.
std::shared_ptr<ShellLocalProjection> startShellLocalProjection(AppShellState& shell,
                                                                std::shared_ptr<AppShellCoordinator> coordinator);
// Stops listening; nothing of a refresh still running reaches the shell.
void stopShellLocalProjection(ShellLocalProjection& projection, AppShellCoordinator& coordinator);

}  // namespace nurv
