#pragma once
// The support heartbeat of this shell: every 30 s, once at the start and
// 2 s after a cycle that handled commands, over the shell's services.

#include <QCoroTask>

#include <memory>
#include <string>

namespace nurv {

class AppShellRuntime;
class ShellSupportHeartbeat;

// Starts the heartbeat in the shell's heartbeat timer slot and runs one
// cycle at once; the runtime's dispose cancels it.
std::shared_ptr<ShellSupportHeartbeat> startSupportHeartbeatTimer(AppShellRuntime& runtime);

// The installation id of the shell's session store, sent with the heartbeat.
QCoro::Task<std::string> shellInstallationId(AppShellRuntime& runtime);

}  // namespace nurv
