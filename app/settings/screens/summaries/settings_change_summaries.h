#pragma once
// What a change of the organisation's settings means, in plain Russian: the
// editable settings with their labels and help topics, the labels of the
// Windows workflow switches, and the texts of a draft card and of a
// confirmation, plus the operation ids of the draft workflow.

#include "navigation/settings/settings_profile_document.h"

#include <string>
#include <vector>

namespace nurv {

enum class SettingKind { toggle, percentage };

struct SettingDefinition {
    std::string key;  // the setting's wire name, such as "rule_shadow_enabled"
    SettingsProfile profile = SettingsProfile::common;
    SettingKind kind = SettingKind::toggle;
    std::string label;
    std::string description;
    std::string consequence;
    std::string helpTopicId;  // a knowledge topic
};

// The eleven editable settings of the common and android profiles, in order.
const std::vector<SettingDefinition>& settingDefinitions();

struct WindowsWorkflowLabel {
    std::string key;  // the switch's JSON key
    std::string label;
};
// The six Windows workflow switches in their order.
const std::vector<WindowsWorkflowLabel>& windowsWorkflowLabels();

// The value of a definition's key in the document (a switch as 0 or 1).
int settingValue(const SettingsProfileDocument& document, const std::string& key);
// The document with the definition's key replaced.
SettingsProfileDocument withSettingValue(SettingsProfileDocument document, const std::string& key, int value);

// The labels of the settings that differ, for a draft card.
std::vector<std::string> changedSettingLabels(const SettingsProfileDocument& before,
                                              const SettingsProfileDocument& after, SettingsProfile profile);
// One "label: before → after" line per changed value, for a confirmation.
std::vector<std::string> settingsChangeLines(const SettingsProfileDocument& before,
                                             const SettingsProfileDocument& after, SettingsProfile profile);
// "Кого затронет: …", the lines (or "Значения не изменены.") and the closing
// line.
std::string describeSettingsChange(SettingsProfile profile, const SettingsProfileDocument& before,
                                   const SettingsProfileDocument& after);
// The same summary under the shell's name for it.
inline std::string describeSettingsImpact(SettingsProfile profile, const SettingsProfileDocument& before,
                                          const SettingsProfileDocument& after) {
    return describeSettingsChange(profile, before, after);
}

// A fresh lower-case UUID version 4 from the secure random source.
std::string newSettingsOperationId();
inline std::string newSettingsOperationUuid() { return newSettingsOperationId(); }

}  // namespace nurv
