#pragma once
// The signed settings the workspace takes: the common profile as its
// document with the delivery's revision, the windows profile's workflow
// switches with theirs. Only a fresh load of a revision above 0 whose
// settings read counts; anything else is none.

#include "navigation/settings/settings_profile_document.h"
#include "navigation/settings/signed_settings_client.h"
#include "navigation/workspace/signed_workspace_settings.h"

#include <QCoroTask>

#include <optional>

namespace nurv {

struct CommonSettingsResult {
    SettingsProfileDocument document;
    std::int64_t revision = 0;
};

// The workspace's view of the common document.
SignedCommonSettingsDelivery commonSettingsDelivery(const CommonSettingsResult& result);

// What a load result gives (pure, for the loaders below).
std::optional<CommonSettingsResult> commonSettingsOfLoad(const SignedSettingsResult& result);
std::optional<SignedWorkflowSettingsDelivery> windowsSettingsOfLoad(const SignedSettingsResult& result);

// Online: refreshSignedSettings; offline: loadSignedSettings. The client
// must outlive the task.
QCoro::Task<std::optional<CommonSettingsResult>> loadCommonSettings(SignedSettingsClient* client, bool online);
QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsSettings(SignedSettingsClient* client,
                                                                               bool online);

}  // namespace nurv
