#pragma once
// Plugs the cash shifts into the shell's runtime: the refresh of the
// drawers after sync runs (its drawer fetch keeps one request per point in
// flight), the cash data of the scoped and the full refresh, the rental
// incomes and the loaders of the cash screen's further history pages. The
// services are taken from the runtime on first use, so this may run before
// the runtime is initialised.

namespace nurv {

class AppShellRuntime;

void installCashShiftServices(AppShellRuntime& runtime);

}  // namespace nurv
