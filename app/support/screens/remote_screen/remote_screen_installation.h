#pragma once
// The super-administrator's remote screen in a shell window: the opening's
// services over the shell (its server client, its signed-in account and
// token, its error dialog) and the remote screen shown on the window's root
// layers. The devices page opens a screen with `openRemoteScreen` over
// `AppShellState::remoteController`.

#include "support/controller/remote_controller_shell.h"

namespace nurv {

class AppShell;

// `startConnection` is the WebRTC part of a controller session; empty where
// this build has none (the screen then shows the connection error).
void installRemoteScreen(AppShell& shell, RemoteControllerConnectionStart startConnection);

}  // namespace nurv
