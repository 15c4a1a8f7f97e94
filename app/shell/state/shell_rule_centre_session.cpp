/*
 * Assembles rule-centre credentials from the sign-in's shared access token and the stored device
 * session, then recasts them for the settings control client. Both inputs go in as functions, so
 * ensureRuleCentreDeviceSession decides when each is read. The sign-in and the store are held by
 * bare pointer and must outlive the task.
 */
#include "shell/state/shell_rule_centre_session.h"

#include "navigation/publication/settings_control_client.h"
#include "session/store/auth_session_store.h"
#include "shell/state/shell_sign_in.h"

#include <functional>
#include <optional>
#include <string>

namespace nurv {

QCoro::Task<RuleCentreDeviceCredentials> shellRuleCentreDeviceSession(ShellSignIn* signIn, AuthSessionStore* sessions) {
    std::function<QCoro::Task<std::string>()> token = [signIn] { return signIn->sharedAccessToken(); };
    std::function<std::optional<RuleCentreDeviceCredentials>()> device =
        [sessions]() -> std::optional<RuleCentreDeviceCredentials> {
        const std::optional<DeviceSession> stored = sessions->loadDeviceSession();
        if (!stored) return std::nullopt;
        // The store gives only the id and key; the token's place stays empty, as the token has its
        // own function.
        return RuleCentreDeviceCredentials{stored->deviceId, stored->deviceKey, std::string()};
    };
    co_return co_await ensureRuleCentreDeviceSession(std::move(token), std::move(device));
}

QCoro::Task<SettingsControlCredentials> shellSettingsControlCredentials(ShellSignIn* signIn,
                                                                        AuthSessionStore* sessions) {
    const RuleCentreDeviceCredentials credentials = co_await shellRuleCentreDeviceSession(signIn, sessions);
    // Filled by position: the token comes first here, but last in the struct above.
    co_return SettingsControlCredentials{credentials.accessToken, credentials.deviceId, credentials.deviceKey};
}

}  // namespace nurv
