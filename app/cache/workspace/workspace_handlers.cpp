/*
 * Answers two questions of the workspace by asking the shell: which file holds a queued client
 * photo, and whether a sale's point has a register device.
 */
#include "cache/workspace/workspace_handlers.h"

#include "core/base/text.h"

namespace nurv {

QCoro::Task<std::optional<std::filesystem::path>> resolveClientPhotoFile(WorkspaceHandlersShell& shell,
                                                                         ClientPhotoOutboxRow row) {
    ClientPhotoFileSource& source =
        shell.usesNextBackend() ? shell.nextClientPhotoService() : shell.legacyClientPhotoOutbox();
    co_return co_await source.resolveImageFile(std::move(row));
}

bool saleHasRegisterDevice(WorkspaceHandlersShell& shell, const std::string& salePointId) {
    const std::string key = normalizedKey(salePointId);
    std::optional<RentalPoint> found;
    // A blank id skips the search, so it cannot match a point whose external id is blank too.
    if (!key.empty()) {
        for (const RentalPoint& point : shell.loadedRentalPoints()) {
            if (point.external_id && normalizedKey(*point.external_id) == key) {
                found = point;
                break;
            }
        }
    }
    // Tested before the search result, so even an unmatched point passes while connections are not
    // loaded.
    if (!shell.registerConnectionsLoaded()) return true;
    return found && shell.pointHasRegisterDevice(*found);
}

}  // namespace nurv
