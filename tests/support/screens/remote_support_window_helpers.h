#pragma once
// What the shell's remote support window tests share: a window-sharing
// request of "Иван Петров" as the server sends it, the consent dialog on
// screen, the banner over the shell's content and a controller's pointer
// commands.

#include "shell/screens/app_shell.h"
#include "support/remote_control_messages.h"
#include "support/screens/remote/remote_session_banner.h"
#include "support/screens/remote/remote_session_banner_host.h"
#include "support/screens/remote/remote_support_consent_dialog.h"

#include <QApplication>

#include <string>
#include <vector>

namespace nurv::testing {

inline Json windowRequestJson(const std::string& sessionId, const std::string& status) {
    return Json{{"id", sessionId},
                {"device_id", "windows-desk-1"},
                {"controller_user_id", "9"},
                {"controller_name", "Иван Петров"},
                {"access_mode", "interactive"},
                {"capture_scope", "application"},
                {"status", status},
                {"created_at", "2026-01-01T00:00:00Z"},
                {"active_ttl_seconds", 1800}};
}

inline RemoteSupportConsentDialog* consentDialogShown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<RemoteSupportConsentDialog*>(top);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

inline RemoteSessionBanner* remoteBannerOf(AppShell& shell) {
    auto* layer = shell.content()->findChild<RemoteSessionBannerHost*>(QStringLiteral("remote-session-banner-host"));
    return layer == nullptr ? nullptr : layer->banner();
}

// Move, press, move, release, move, all at `point`, with the primary button.
inline std::vector<RemoteInputCommand> pointerMovesAndClickAt(const NormalizedPoint& point) {
    std::vector<RemoteInputCommand> commands;
    for (const RemotePointerAction action :
         {RemotePointerAction::move, RemotePointerAction::down, RemotePointerAction::move, RemotePointerAction::up,
          RemotePointerAction::move}) {
        const std::optional<RemotePointerButton> button =
            action == RemotePointerAction::move ? std::nullopt : std::optional(RemotePointerButton::primary);
        commands.emplace_back(RemotePointerInput(action, point, button));
    }
    return commands;
}

}  // namespace nurv::testing
