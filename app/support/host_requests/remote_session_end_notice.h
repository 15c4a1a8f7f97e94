#pragma once
// What the cashier's status notice says about a window or desktop session:
// while it runs, its detail or status as the session gives them; once it
// has stopped on its own, that it stopped and why, in words a cashier reads
// (a command the window refused, the connection, the other side's end).

#include <string>

namespace nurv {

class RemoteHostSession;

std::string remoteSessionNoticeText(const RemoteHostSession& session);

}  // namespace nurv
