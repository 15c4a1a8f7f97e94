#pragma once
// Enumerations of settings and administration, and of remote support.

#include "core/base/enum_text.h"

namespace nurv {

// The control centre's pages, in the order it shows them; they print under
// the settings screen's private type name.
NURV_ENUM_PRINTED(ControlCentreSection, "_SettingsSectionId", overview, staff, users, points, rental, partners, devices,
                  activity, shiftSettings, clientDocuments, catalogs, businessConstructor, loyalty, export_,
                  diagnostics);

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
