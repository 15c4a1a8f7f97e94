#pragma once
// Enumerations of settings and administration, and of remote support.

#include "core/base/enum_text.h"

namespace nurv {

// The settings screen's own section ids; they print under the screen's
// private type name.
NURV_ENUM_PRINTED(SettingsSectionId, "_SettingsSectionId", activity, businessConstructor, catalogs, clientDocuments,
                  devices, diagnostics, export_, loyalty, overview, partners, points, rental, shiftSettings, staff,
                  users);

NURV_ENUM(RemoteSessionState, active, awaitingConsent, connecting, ended, ending, expired, failed, idle, preparing,
          waitingForPeer);
NURV_ENUM(RemoteSessionEndReason, connectionFailed, consentRevoked, peerDisconnected, userFinished);
NURV_ENUM(RemoteServerSessionStatus, active, ended, expired, pending, rejected);
NURV_ENUM(RemoteSignalKind, answer, hangup, ice, offer);
NURV_ENUM(RemoteSignalSender, controller, device);
NURV_ENUM(RemotePointerAction, down, move, up);
NURV_ENUM(RemotePointerButton, middle, primary, secondary);
NURV_ENUM(RemoteKeyAction, down, up);
NURV_ENUM(RemoteAppKey, arrowDown, arrowLeft, arrowRight, arrowUp, backspace, delete_, end, enter, escape, home, insert,
          pageDown, pageUp, tab);
NURV_ENUM(RemoteControlAuditAction, keyboard, pointer, scroll);

}  // namespace nurv
