#pragma once
// ICE candidates of either side: local ones held back until this side's
// description went out, remote ones held back until the remote description
// is set, each queue at most 256.

#include "core/base/json.h"
#include "support/remote_session_notifier.h"

#include <QCoroTask>

#include <memory>
#include <string>

namespace nurv {

// A candidate the stack gathered: ignored when empty or after the session
// finished; queued before the description went out (more than 256 fail the
// session); otherwise sent at once (a failed send fails the session).
void takeLocalCandidate(std::shared_ptr<RemoteSessionNotifier> session, RemotePeerCandidates& candidates,
                        RemoteIceCandidate candidate);
// Once the description went out: sends the queued candidates in order.
void sendQueuedLocalCandidates(std::shared_ptr<RemoteSessionNotifier> session, RemotePeerCandidates& candidates);

// A candidate the other side sent: added at once when the remote
// description is set, else held (RemoteProtocolError "too many pending ICE
// candidates" past 256).
QCoro::Task<void> takeRemoteCandidate(std::shared_ptr<RemotePeerConnection> peer, RemotePeerCandidates& candidates,
                                      const Json& payload);
// The stack found every candidate it will: logged with their count, and
// why no connection can form when there is none.
void noteGatheringComplete(const RemoteSessionNotifier& session, const RemotePeerCandidates& candidates);
// The log's reason for a connection that never formed.
std::string connectionNeverFormedReason(const RemotePeerCandidates& candidates);

// After the remote description was set: adds the held candidates in
// arrival order.
QCoro::Task<void> addHeldRemoteCandidates(std::shared_ptr<RemotePeerConnection> peer, RemotePeerCandidates& candidates);

}  // namespace nurv
