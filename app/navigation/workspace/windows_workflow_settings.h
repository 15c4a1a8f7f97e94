#pragma once
// The organisation's six workflow switches of the Windows workstation
// ("nurv.windows_workflows.v1"), read strictly from the signed settings, and
// the effective rights of the 29 permission sections.

#include "core/base/json.h"
#include "core/errors/errors_rules.h"

#include <string_view>

namespace nurv {

inline constexpr const char* kWindowsWorkflowsFormat = "nurv.windows_workflows.v1";

struct WindowsWorkflowSettings {
    bool passportScanAutomatic = false;
    bool passportScanRequired = false;
    bool clientPhotoVerificationAutomatic = true;
    bool clientPhotoVerificationRequired = true;
    bool cashShiftOpenDialogAutomatic = true;
    bool cashShiftCloseDialogAutomatic = true;
    friend bool operator==(const WindowsWorkflowSettings&, const WindowsWorkflowSettings&) = default;
};

Json windowsWorkflowSettingsToJson(const WindowsWorkflowSettings& settings);
// Exactly the seven keys, the format text and six booleans; otherwise
// WindowsWorkflowShapeError.
WindowsWorkflowSettings readWindowsWorkflowSettings(const Json& value);

// {key: {"access", "create", "edit", "delete"}} for all 29 permission keys:
// every right for a super role word, else only rights given as the boolean
// true; shop always gets access and create, clients with access gets edit.
Json effectivePermissionMap(const Json& rawPermissions, std::string_view role);

}  // namespace nurv
