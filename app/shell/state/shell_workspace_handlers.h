#pragma once
// The shell's client photo and sale register handlers of the workspace view:
// a client photo's local file through the photo queue of the backend in use,
// and whether the point of a shop sale has a fiscal register, over the
// rental points loaded at sign-in. The photo queues and the register
// connections belong to subsystems outside this build and are plugged in;
// without a queue a photo has no file, and until register connections are
// plugged in every sale counts as having a register.

#include "cache/workspace/workspace_handlers.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellState;

class ShellWorkspaceHandlers final : public WorkspaceHandlersShell {
public:
    explicit ShellWorkspaceHandlers(AppShellState& shell) : shell_(shell) {}

    // The photo queues with their resolvers; none: no file.
    ClientPhotoFileSource* nextPhotos = nullptr;
    ClientPhotoFileSource* legacyPhotos = nullptr;
    // The organization's register connections; none until they are loaded.
    std::function<bool()> registerConnectionsReady;
    std::function<bool(const RentalPoint&)> pointRegister;

    QCoro::Task<std::optional<std::filesystem::path>> resolveClientPhotoFile(ClientPhotoOutboxRow row);
    bool saleHasRegisterDevice(const std::string& salePointId);

    // --- WorkspaceHandlersShell ---
    bool usesNextBackend() override;
    ClientPhotoFileSource& nextClientPhotoService() override;
    ClientPhotoFileSource& legacyClientPhotoOutbox() override;
    std::vector<RentalPoint> loadedRentalPoints() override;
    bool registerConnectionsLoaded() override;
    bool pointHasRegisterDevice(const RentalPoint& point) override;

private:
    AppShellState& shell_;
};

}  // namespace nurv
