#pragma once
// Hands the control centre its point computers page («Устройства и
// поддержка») over the shell: the super-administrator's support calls on
// the main server, the remote screen when the shell offers one, and the
// diagnostics reports dialog.

namespace nurv {

class AppShell;

void installSupportDevicesPage(AppShell& shell);

}  // namespace nurv
