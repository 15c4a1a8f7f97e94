#pragma once
// The settings screen in the workspace: «Настройки» opens it in the program
// area, «База знаний» in the help area; the control centre gets a page of
// the business area on one named section. The screen's inputs come from the
// shell's runtime and follow it: a change of the busy flag, the pinned
// quick actions or the expense categories reaches the shown screen.

#include "settings/screens/workspace/settings_screen.h"

#include <string>

namespace nurv {

class AppShellRuntime;
class SectionScreenRegistry;

// The settings screen's inputs over the runtime (which outlives the screen).
SettingsScreenInputs settingsScreenInputs(AppShellRuntime& runtime, SettingsArea area,
                                          std::optional<std::string> sectionName);

// The snapshot the status card shows, read over the runtime's shell.
QCoro::Task<SyncStatusSnapshot> loadSyncStatusSnapshot(AppShellRuntime* runtime);

// The business area on one section ("shifts", "clientsAndForms",
// "financeCatalogs", "catalogCategories"), for the control centre's pages.
QWidget* buildSettingsBusinessPage(AppShellRuntime& runtime, std::string sectionName);

void registerSettingsSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
