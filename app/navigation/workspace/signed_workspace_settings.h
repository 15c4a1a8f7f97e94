#pragma once
// The signed settings the workspace takes its common layout and workflow
// switches from. Their delivery and verification belong to the signed rules;
// the workspace reaches them through this interface.

#include "cache/records/projections/inventory_category_catalog.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/workspace/windows_workflow_settings.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>

namespace nurv {

struct SignedCommonSettingsDelivery {
    std::int64_t revision = 0;
    UiLayoutBundle layoutBundle;
    // The rule shadow switch and share, and the organisation's tariffs.
    bool ruleShadowEnabled = true;
    int ruleShadowSamplingPercent = 100;
    TariffCatalogue rentalTariffs;
};

struct SignedWorkflowSettingsDelivery {
    std::int64_t revision = 0;
    WindowsWorkflowSettings settings;
};

class SignedWorkspaceSettings {
public:
    virtual ~SignedWorkspaceSettings() = default;
    // None when nothing verified was delivered. `force` asks the server
    // (online); otherwise the last known good copy answers.
    virtual QCoro::Task<std::optional<SignedCommonSettingsDelivery>> loadCommonSettings(bool force) = 0;
    virtual QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsWorkflowSettings(bool force) = 0;
};

}  // namespace nurv
