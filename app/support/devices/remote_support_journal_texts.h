#pragma once
// What the remote support journal says about a session and its audit
// events: the row of a session, its status, and the lines of an event card.

#include "support/remote_support_records.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Trimmed; longer than 12 characters: the first 8 and "…".
std::string shortSupportId(const std::string& id);
std::string remoteSessionStatusText(const std::string& status);
std::string remoteSessionEndReasonText(const std::string& reasonCode);
std::string remoteActionKindText(const std::string& actionType);

enum class AuditEventIcon { information, accepted, blocked, timerOff, stopped, mouse };
std::string auditEventTitle(const std::string& eventType);
AuditEventIcon auditEventIcon(const std::string& eventType);
// Who caused the event, the session filling in what the event leaves out.
std::string auditEventActorText(const RemoteSupportAuditEvent& event, const RemoteSupportSession& session);
// The lines under an event's title and actor: reason, actions, duration
// and request, each when it applies.
std::vector<std::string> auditEventDetailLines(const RemoteSupportAuditEvent& event);

// A session row: the controller's name (or "Суперадмин" and the short user
// id) over the device and the time it was requested.
std::string remoteSessionRowTitle(const RemoteSupportSession& session);
std::string remoteSessionRowSubtitle(const RemoteSupportSession& session);

// Newest first, events without a time last, equal times by the larger id.
// The journal's history state orders through the two `order…` forms.
std::vector<RemoteSupportAuditEvent> sortSupportAuditEvents(std::vector<RemoteSupportAuditEvent> events);
// The shown events with an older page: a page event replaces a shown one
// of the same id; sorted as above.
std::vector<RemoteSupportAuditEvent> mergeSupportAuditEvents(const std::vector<RemoteSupportAuditEvent>& shown,
                                                             const std::vector<RemoteSupportAuditEvent>& page);
void orderRemoteSessionEvents(std::vector<RemoteSupportAuditEvent>& events);
// Newest request first, sessions without a time last.
void orderRemoteSessions(std::vector<RemoteSupportSession>& sessions);

}  // namespace nurv
