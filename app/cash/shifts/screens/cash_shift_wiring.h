#pragma once
// Plugs the cash shifts into the shell's runtime: the refresh of the
// drawers after sync runs (its drawer fetch keeps one request per point in
// flight) and the loaders of the cash screen's further history pages. The
// services are taken from the runtime on first use, so this may run before
// the runtime is initialised.

namespace nurv {

class AppShellRuntime;

void installCashShiftServices(AppShellRuntime& runtime);

}  // namespace nurv
