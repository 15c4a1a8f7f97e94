/*
 * Gives the shell's runtime a factory that builds a settings editor for a topic. All panels built
 * by it share one API client, made at the first successful call, and their services point into the
 * runtime, which therefore has to outlive them.
 */
#include "settings/screens/control/settings_control_wiring.h"

#include "rentals/operations/promotions/rental_promotions_client.h"
#include "session/records/role_words.h"
#include "session/store/auth_session_store.h"
#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/knowledge_base_body.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_rule_centre_session.h"

#include <memory>

namespace nurv {

void installSettingsControlScreens(AppShell& shell) {
    AppShellRuntime* runtime = &shell.runtime();
    // A std::function needs copyable captures, which a unique_ptr is not; the shared holder also
    // lets copies of the factory use the same client.
    auto client = std::make_shared<std::unique_ptr<SettingsControlClient>>();
    runtime->settingsControlPanel = [runtime, client](std::string topic) -> QWidget* {
        UiPreferenceStore* preferences = runtime->session.preferences;
        // Checked at each call, so a panel can be had once the main API is set; callers have to
        // handle null.
        if (preferences == nullptr || !runtime->services.mainApi.isSet()) return nullptr;
        if (!*client) *client = std::make_unique<SettingsControlClient>(runtime->services.mainApi.get());
        SettingsControlPanelInputs inputs;
        inputs.services.client = client->get();
        inputs.services.preferences = preferences;
        inputs.services.database = &runtime->services.authSessions.get().database();
        inputs.services.clock = &runtime->state.clock();
        // Credentials are asked for at each use and follow the session, while superAdmin below is
        // fixed when the panel is built and is false without a login record.
        inputs.services.credentials = [runtime] {
            return shellSettingsControlCredentials(&runtime->session, &runtime->services.authSessions.get());
        };
        const std::optional<LoginRecord>& login = runtime->state.loginRecord();
        inputs.services.superAdmin = login && isSuperAdminRole(login->role);
        inputs.topic = std::move(topic);
        inputs.leaveGuards = &runtime->state.leaveGuards;
        // Created without a parent: whoever calls the factory takes ownership.
        auto* panel = new SettingsControlPanel(std::move(inputs));
        // The panel stores a callback that refers to itself, so it holds a QPointer instead of a
        // raw pointer.
        QPointer<QWidget> context(panel);
        // The panel's knowledge base; its own inputs are fixed once it exists.
        panel->setOpenKnowledgeBase([context](std::optional<std::string> topicId) {
            static_cast<void>(showKnowledgeBase(context, std::move(topicId)));
        });
        return panel;
    };
}

}  // namespace nurv
