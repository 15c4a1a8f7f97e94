#pragma once
// Small handlers of the application shell for its workspace view: the
// sidebar width and the panel overrides of the layout profile while the
// layout editor is open, the local file of a queued client photo, and
// whether the point of a shop sale has a fiscal register. The layout profile
// is navigation's; the shell implements WorkspaceLayoutShell over it with
// its own panel override list.

#include "cache/store/rental_point.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr int kMinSidebarWidthBasisPoints = 1200;
inline constexpr int kMaxSidebarWidthBasisPoints = 4200;

template <typename PanelOverrides>
class WorkspaceLayoutShell {
public:
    virtual ~WorkspaceLayoutShell() = default;
    virtual bool layoutEditorOpen() = 0;
    // The signed-in user's role code is "super_admin".
    virtual bool signedInAsSuperAdmin() = 0;
    virtual int layoutSidebarWidth() = 0;
    // Replace the profile by a copy with this part changed, then redraw.
    virtual void replaceLayoutSidebarWidth(int basisPoints) = 0;
    virtual void replaceLayoutPanelOverrides(PanelOverrides overrides) = 0;
};

// Only a super-administrator with the layout editor open changes the layout.
template <typename PanelOverrides>
bool layoutEditAllowed(WorkspaceLayoutShell<PanelOverrides>& shell) {
    return shell.layoutEditorOpen() && shell.signedInAsSuperAdmin();
}

// Clamped to 1200..4200 basis points; the same width changes nothing.
template <typename PanelOverrides>
void setLayoutSidebarWidth(WorkspaceLayoutShell<PanelOverrides>& shell, int basisPoints) {
    if (!layoutEditAllowed(shell)) return;
    const int width = std::clamp(basisPoints, kMinSidebarWidthBasisPoints, kMaxSidebarWidthBasisPoints);
    if (width == shell.layoutSidebarWidth()) return;
    shell.replaceLayoutSidebarWidth(width);
}

// The complete new list of panel overrides; checks the same conditions as
// the sidebar width, whatever its caller already tested.
template <typename PanelOverrides>
void setLayoutPanelOverrides(WorkspaceLayoutShell<PanelOverrides>& shell, PanelOverrides overrides) {
    if (!layoutEditAllowed(shell)) return;
    shell.replaceLayoutPanelOverrides(std::move(overrides));
}

// A client photo queue with its photo resolver: the stored file of a photo,
// else the file fetched and stored through the photo cache, else none.
class ClientPhotoFileSource {
public:
    virtual ~ClientPhotoFileSource() = default;
    virtual QCoro::Task<std::optional<std::filesystem::path>> resolveImageFile(ClientPhotoOutboxRow row) = 0;
};

class WorkspaceHandlersShell {
public:
    virtual ~WorkspaceHandlersShell() = default;
    virtual bool usesNextBackend() = 0;
    virtual ClientPhotoFileSource& nextClientPhotoService() = 0;
    virtual ClientPhotoFileSource& legacyClientPhotoOutbox() = 0;
    // The rental points loaded at sign-in.
    virtual std::vector<RentalPoint> loadedRentalPoints() = 0;
    virtual bool registerConnectionsLoaded() = 0;
    // An enabled register connection of the point's external id holds a
    // device and a tax system.
    virtual bool pointHasRegisterDevice(const RentalPoint& point) = 0;
};

// Through the photo queue of the backend in use.
QCoro::Task<std::optional<std::filesystem::path>> resolveClientPhotoFile(WorkspaceHandlersShell& shell,
                                                                         ClientPhotoOutboxRow row);

// The sale's point is the loaded point whose external id, trimmed and
// lower-cased, is the sale's point id. Before the register connections are
// loaded every sale has a register; afterwards one of an unknown point has
// none.
bool saleHasRegisterDevice(WorkspaceHandlersShell& shell, const std::string& salePointId);

}  // namespace nurv
