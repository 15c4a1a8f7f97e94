#pragma once
// The drawn icons of remote support's consent dialog and banner, in one
// colour (tinted like the module's other icons): a shared screen, a mouse,
// a stop sign, a history clock and a check mark.

#include <QIcon>

namespace nurv {

QIcon remoteScreenShareIcon();
QIcon remoteMouseIcon();
QIcon remoteStopIcon();
QIcon remoteHistoryIcon();
QIcon remoteCheckIcon();

}  // namespace nurv
