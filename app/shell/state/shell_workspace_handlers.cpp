/*
 * Answers the photo and register questions of the workspace view by passing the object itself to
 * free functions, which can ask back through the overrides for the backend, the queues, the points
 * and the register checks. The plugged-in members are read on each call, so they may be set after
 * construction.
 */
#include "shell/state/shell_workspace_handlers.h"

#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

namespace {

// A queue that is not plugged in knows no photo.
class NoClientPhotoFiles final : public ClientPhotoFileSource {
public:
    QCoro::Task<std::optional<std::filesystem::path>> resolveImageFile(ClientPhotoOutboxRow) override {
        co_return std::nullopt;
    }
};

// One stateless instance, built on first use and kept until the program ends, so the returned
// reference does not dangle.
NoClientPhotoFiles& noClientPhotoFiles() {
    static NoClientPhotoFiles none;
    return none;
}

}  // namespace

QCoro::Task<std::optional<std::filesystem::path>> ShellWorkspaceHandlers::resolveClientPhotoFile(
    ClientPhotoOutboxRow row) {
    co_return co_await nurv::resolveClientPhotoFile(*this, std::move(row));
}

bool ShellWorkspaceHandlers::saleHasRegisterDevice(const std::string& salePointId) {
    return nurv::saleHasRegisterDevice(*this, salePointId);
}

bool ShellWorkspaceHandlers::usesNextBackend() { return shell_.backend == BackendKind::next; }

ClientPhotoFileSource& ShellWorkspaceHandlers::nextClientPhotoService() {
    return nextPhotos ? *nextPhotos : noClientPhotoFiles();
}

ClientPhotoFileSource& ShellWorkspaceHandlers::legacyClientPhotoOutbox() {
    return legacyPhotos ? *legacyPhotos : noClientPhotoFiles();
}

std::vector<RentalPoint> ShellWorkspaceHandlers::loadedRentalPoints() { return shell_.points; }

// The hook is tested first because calling an empty std::function throws; unplugged reads as not
// loaded.
bool ShellWorkspaceHandlers::registerConnectionsLoaded() {
    return registerConnectionsReady && registerConnectionsReady();
}

bool ShellWorkspaceHandlers::pointHasRegisterDevice(const RentalPoint& point) {
    return pointRegister && pointRegister(point);
}

}  // namespace nurv
