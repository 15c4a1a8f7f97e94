#pragma once
// The workshop sections of the shell's workspace: «Мастерская» for the
// sections `repair` and `workshop`, its data from the workspace's lists and
// its row actions run through the runtime's repair editor as audited
// actions.

#include "repairs/screens/list/repairs_list_config.h"
#include "shell/frame/section_screen_registry.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

class AppShellRuntime;
class RepairEditorRoadHolder;

// The list's data and operations over the shell's state now; the dialogs
// of its actions open over `context`.
RepairsListConfig repairsListConfigOf(AppShellRuntime& runtime, const std::shared_ptr<RepairEditorRoadHolder>& holder,
                                      QPointer<QWidget> context);

// Adds the entries of `repair`, `workshop` and `services` (without the sign-in's
// preference store they build nothing and keep their placeholder).
void registerRepairSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv
