#include "support/controller/remote_controller_shell.h"

#include "support/support_devices.h"

namespace nurv {

RemoteScreenDeviceFacts remoteScreenDeviceFacts(const SupportDevice& device) {
    RemoteScreenDeviceFacts facts;
    facts.id = device.id;
    facts.online = device.online;
    facts.unattendedEnabled = device.remoteUnattendedEnabled;
    facts.protocolVersion = supportDeviceProtocolVersion(device.diagnostics);
    return facts;
}

RemoteAccountSnapshot RemoteControllerShell::account() const {
    if (!services.account) return {};
    return services.account();
}

void cancelRemoteSupportWaits(RemoteControllerShell& shell) {
    if (shell.layerEntry) {
        const int entry = *shell.layerEntry;
        shell.layerEntry.reset();
        try {
            RemoteScreenPresenter* presenter = shell.services.presenter ? shell.services.presenter() : nullptr;
            if (presenter != nullptr && presenter->isRemoteScreenShown(entry)) presenter->removeRemoteScreen(entry);
        } catch (...) {
            // Forgetting the entry is what matters; a view already gone is fine.
        }
    }
    if (shell.screenClosed) {
        Completion<void> closed = *shell.screenClosed;
        shell.screenClosed.reset();
        closed.setValue();
    }
}

}  // namespace nurv
