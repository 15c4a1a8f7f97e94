#pragma once
// The signals that the two sides of a remote support session exchange
// through the server before their peer connection stands (offer, answer,
// ICE candidates, hangup): their strict payload checks, the posted body, the
// rows of a poll answer and the per-session guard that orders them and
// skips repeats.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/enums/enums_admin.h"
#include "support/remote_support_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// RemoteSignalKind, RemoteSignalSender and RemoteServerSessionStatus
// (core/enums) have the wire words as value names; the end reasons are
// written in snake case on the wire ("user_finished").
// A signalling client's role is the sender its signals carry.
using RemoteSignalingRole = RemoteSignalSender;

std::string remoteSignalKindWord(RemoteSignalKind kind);
std::string remoteEndReasonWord(RemoteSessionEndReason reason);
// RemoteProtocolError "unsupported session end reason" for another word.
RemoteSessionEndReason parseEndReason(const std::string& word);
// An empty or unknown word gives peerDisconnected.
RemoteSessionEndReason parseEndReasonLenient(const std::string& word);
// RemoteProtocolError "unsupported server session status" for another word.
RemoteServerSessionStatus parseServerSessionStatus(const std::string& word);

// Checks a signal payload of the kind (exact keys, sizes, forms); raises
// RemoteProtocolError.
void validateSignalPayload(RemoteSignalKind kind, const Json& payload);

struct RemoteSignal {
    std::string sessionId;
    std::string requestId;
    RemoteSignalKind kind = RemoteSignalKind::hangup;
    Json payload;
};

RemoteSignal buildRemoteSignal(std::string sessionId, std::string requestId, RemoteSignalKind kind, Json payload);
// {"request_id", "signal_type"} followed by the payload's keys.
Json signalToJson(const RemoteSignal& signal);

struct RemoteSignalRow {
    std::int64_t sequence = 0;
    std::string sessionId;
    std::string senderType;
    std::string signalType;
    Json payload = Json::object();
    std::string requestId;
    std::optional<Instant> createdAt;
};

RemoteSignalRow parseSignalRow(const Json& object);

struct ReceivedRemoteSignal {
    std::string sessionId;
    std::int64_t sequence = 0;
    std::string requestId;
    RemoteSignalSender sender = RemoteSignalSender::controller;
    RemoteSignalKind kind = RemoteSignalKind::hangup;
    Json payload;
    std::optional<Instant> createdAt;
};

ReceivedRemoteSignal checkReceivedSignal(const RemoteSignalRow& row);

struct SignalPollPage {
    RemoteSupportSession session;
    std::vector<RemoteSignalRow> rows;
};

// FormatError "Remote support response has no session" without a session.
SignalPollPage parseSignalPollPage(const Json& answer);

struct SignalPollResult {
    RemoteServerSessionStatus status = RemoteServerSessionStatus::pending;
    std::vector<ReceivedRemoteSignal> received;
    std::optional<std::string> endReason;
};

SignalPollResult signalPollResultOf(const SignalPollPage& page);

class SignalSequenceGuard {
public:
    explicit SignalSequenceGuard(std::string sessionId);

    // True when the signal is new and in order; false for a repeat of a
    // known request id with its sequence; RemoteProtocolError otherwise.
    bool acceptReceivedSignal(const ReceivedRemoteSignal& signal);

    std::int64_t lastAcceptedSequence() const { return lastSequence_; }
    const std::string& sessionId() const { return sessionId_; }

private:
    std::string sessionId_;
    std::vector<std::pair<std::string, std::int64_t>> known_;  // insertion order
    std::int64_t lastSequence_ = 0;
};

inline constexpr std::size_t kSignalGuardRequestIds = 1024;
inline constexpr std::size_t kSignalsPerPoll = 512;

}  // namespace nurv
