#pragma once
// Binds the runtime's repair editor road: one editor per runtime, made at
// its first use (the services exist only once the runtime has been
// initialised), whose dialogs open over the given view.

#include <QWidget>

namespace nurv {

class AppShellRuntime;

void installRepairEditor(AppShellRuntime& runtime, QWidget* view);

}  // namespace nurv
