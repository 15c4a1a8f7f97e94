/*
 * Converts the workflow switches to and from their JSON form through one table of key and member
 * pairs, so writing and reading cannot disagree on a key. The reader accepts the exact shape or
 * throws. Effective permissions are left entirely to the session's role rules.
 */
#include "navigation/workspace/windows_workflow_settings.h"

#include "session/access/section_permissions.h"

#include <array>
#include <utility>

namespace nurv {
namespace {

using Flag = bool WindowsWorkflowSettings::*;

// In the written key order.
const std::array<std::pair<const char*, Flag>, 6>& flags() {
    // A new switch needs a row here, a larger array size and a higher key count in
    // readWindowsWorkflowSettings.
    static const std::array<std::pair<const char*, Flag>, 6> table = {{
        {"cash_shift_close_dialog_automatic", &WindowsWorkflowSettings::cashShiftCloseDialogAutomatic},
        {"cash_shift_open_dialog_automatic", &WindowsWorkflowSettings::cashShiftOpenDialogAutomatic},
        {"client_photo_verification_automatic", &WindowsWorkflowSettings::clientPhotoVerificationAutomatic},
        {"client_photo_verification_required", &WindowsWorkflowSettings::clientPhotoVerificationRequired},
        {"passport_scan_automatic", &WindowsWorkflowSettings::passportScanAutomatic},
        {"passport_scan_required", &WindowsWorkflowSettings::passportScanRequired},
    }};
    return table;
}

}  // namespace

Json windowsWorkflowSettingsToJson(const WindowsWorkflowSettings& settings) {
    Json value = Json::object();
    for (const auto& [key, flag] : flags()) {
        // Puts `format` at its alphabetical place, between the client photo keys and the passport
        // keys.
        if (std::string_view(key) == "passport_scan_automatic") value["format"] = kWindowsWorkflowsFormat;
        value[key] = settings.*flag;
    }
    return value;
}

WindowsWorkflowSettings readWindowsWorkflowSettings(const Json& value) {
    // Seven is the six switches plus `format`. As each of those keys is also required, the size
    // check rules out unknown ones: one extra key makes 8 and throws.
    if (!value.is_object() || value.size() != 7 || !value.contains("format")) throw WindowsWorkflowShapeError();
    if (!value["format"].is_string() || value["format"].get<std::string>() != kWindowsWorkflowsFormat) {
        throw WindowsWorkflowShapeError();
    }
    WindowsWorkflowSettings settings;
    for (const auto& [key, flag] : flags()) {
        if (!value.contains(key) || !value[key].is_boolean()) throw WindowsWorkflowShapeError();
        settings.*flag = value[key].get<bool>();
    }
    return settings;
}

Json effectivePermissionMap(const Json& rawPermissions, std::string_view role) {
    return normalizePermissionMapForRole(rawPermissions, role);
}

}  // namespace nurv
