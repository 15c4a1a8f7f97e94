#pragma once
// The organisation settings editor in the shell: the runtime's builder of a
// settings control panel for a topic, over the shell's main API, the UI
// preferences, the clock, the device's rule-centre session, the leave guards
// and the knowledge base.

class QWidget;

namespace nurv {

class AppShell;

void installSettingsControlScreens(AppShell& shell);

}  // namespace nurv
