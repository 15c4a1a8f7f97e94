#pragma once
// What both sides do alike with their peer connection: its states, the
// 120 s recovery limit, a received hangup and the closing at the end.

#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "support/remote_session_notifier.h"

#include <functional>
#include <memory>
#include <string>

namespace nurv {

// Closed fails the session, new and connecting show the connecting phase
// (unless it waits for the peer); the side handles a loss and a connection.
enum class PeerStateStep { handled, recover, connected };
PeerStateStep applyPeerState(RemoteSessionNotifier& session, RemotePeerConnectionState state);

inline constexpr const char* kConnectionNotRecovered = "Не удалось восстановить WebRTC-соединение";
inline constexpr const char* kConnectionNeverFormed = "Не удалось установить прямое соединение";
inline constexpr const char* kConnectionClosed = "WebRTC-соединение закрыто";

// Starts the limit unless it runs: when it fires while the session is
// neither ending nor over and `peer` is not connected, the session fails
// with "Не удалось восстановить WebRTC-соединение".
void armRecoveryLimit(RemoteSessionNotifier& session, Clock& clock, TimerSlot& timer,
                      std::weak_ptr<RemotePeerConnection> peer);
// The same limit with the failure's own text, and the log's reason read
// when it fires. A first connection that never forms ends this way, with
// "Не удалось установить прямое соединение", after the same 120 s.
void armConnectionLimit(RemoteSessionNotifier& session, Clock& clock, TimerSlot& timer,
                        std::weak_ptr<RemotePeerConnection> peer, const char* failText,
                        std::function<std::string()> reason);

// A hangup: the session ends by the remote side with the signal's reason
// (RemoteProtocolError "unsupported session end reason" for another word).
void endOnHangup(RemoteSessionNotifier& session, const Json& payload);

// Detaches the four handlers, closes the peer connection and drops it;
// errors are ignored.
void closePeerQuietly(std::shared_ptr<RemotePeerConnection> peer);

}  // namespace nurv
