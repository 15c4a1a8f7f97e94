/*
 * Connects remote support to the shell window: consent is asked over it, and the host that the
 * started poll returns feeds the banner layer and goes back to the caller.
 */
#include "support/screens/remote/remote_support_screens.h"

#include "shell/screens/app_shell.h"
#include "shell/support/shell_remote_support.h"
#include "support/screens/remote/remote_session_banner_host.h"
#include "support/screens/remote/remote_support_consent_dialog.h"

#include <QPointer>

namespace nurv {

std::shared_ptr<RemoteSupportHost> installRemoteSupportHost(AppShell& shell, RemoteHostPlatform platform) {
    // The callback may outlive the shell; the pointer then reads null and the question yields no
    // answer.
    QPointer<QWidget> window(&shell);
    RemoteSupportHostParts parts;
    parts.platform = std::move(platform);
    parts.askConsent = [window](RemoteSupportSession request) {
        return askRemoteSupportConsent(window, std::move(request));
    };
    std::shared_ptr<RemoteSupportHost> host = startRemoteSupportPolling(shell.runtime(), std::move(parts));
    shell.addContentLayer(new RemoteSessionBannerHost(host, shell.content()));
    return host;
}

}  // namespace nurv
