#include "support/remote_signals.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "support/remote_control_messages.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

[[noreturn]] void signalError(const std::string& message) { throw RemoteProtocolError(message); }

const std::array<std::pair<const char*, RemoteSessionEndReason>, 4> kEndReasons = {{
    {"user_finished", RemoteSessionEndReason::userFinished},
    {"peer_disconnected", RemoteSessionEndReason::peerDisconnected},
    {"connection_failed", RemoteSessionEndReason::connectionFailed},
    {"consent_revoked", RemoteSessionEndReason::consentRevoked},
}};

template <typename E, std::size_t N>
std::optional<E> findWord(const std::array<std::pair<const char*, E>, N>& table, const std::string& word) {
    for (const auto& [name, value] : table) {
        if (word == name) return value;
    }
    return std::nullopt;
}

template <typename E, std::size_t N>
std::string signalWordOf(const std::array<std::pair<const char*, E>, N>& table, E value) {
    for (const auto& [name, entry] : table) {
        if (entry == value) return name;
    }
    return {};
}

std::vector<std::string> payloadKeysOf(RemoteSignalKind kind) {
    switch (kind) {
        case RemoteSignalKind::offer:
        case RemoteSignalKind::answer:
            return {"sdp"};
        case RemoteSignalKind::ice:
            return {"candidate", "sdp_mid", "sdp_mline_index"};
        case RemoteSignalKind::hangup:
            return {"reason"};
    }
    return {};
}

const std::string& requireSignalText(const Json& payload, const char* key) {
    const Json& value = payload.at(key);
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        signalError(std::string(key) + " must be a non-empty string");
    }
    return value.get_ref<const std::string&>();
}

bool isSdpMidText(const std::string& text) {
    return utf16Length(text) <= 256 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                      c == '.' || c == ':' || c == '-';
           });
}

}  // namespace

std::string remoteSignalKindWord(RemoteSignalKind kind) { return std::string(enumValueName(kind)); }
std::string remoteEndReasonWord(RemoteSessionEndReason reason) { return signalWordOf(kEndReasons, reason); }

RemoteSessionEndReason parseEndReason(const std::string& word) {
    if (std::optional<RemoteSessionEndReason> reason = findWord(kEndReasons, word)) return *reason;
    signalError("unsupported session end reason");
}

RemoteSessionEndReason parseEndReasonLenient(const std::string& word) {
    return findWord(kEndReasons, trimText(word)).value_or(RemoteSessionEndReason::peerDisconnected);
}

RemoteServerSessionStatus parseServerSessionStatus(const std::string& word) {
    if (std::optional<RemoteServerSessionStatus> status = parseEnumValueName<RemoteServerSessionStatus>(word)) {
        return *status;
    }
    signalError("unsupported server session status");
}

void validateSignalPayload(RemoteSignalKind kind, const Json& payload) {
    if (!payload.is_object()) signalError(objectFieldsMessage("object", payloadKeysOf(kind), {}));
    const std::vector<std::string> expected = payloadKeysOf(kind);
    std::vector<std::string> missing;
    std::vector<std::string> unexpected;
    for (const std::string& key : expected) {
        if (!payload.contains(key)) missing.push_back(key);
    }
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (std::find(expected.begin(), expected.end(), it.key()) == expected.end()) unexpected.push_back(it.key());
    }
    if (!missing.empty() || !unexpected.empty()) signalError(objectFieldsMessage("object", missing, unexpected));

    switch (kind) {
        case RemoteSignalKind::offer:
        case RemoteSignalKind::answer: {
            const std::string& sdp = requireSignalText(payload, "sdp");
            if (utf16Length(sdp) > 65535 || !trimText(sdp).starts_with("v=0")) {
                signalError("SDP is invalid or too large");
            }
            return;
        }
        case RemoteSignalKind::ice: {
            const Json& candidate = payload.at("candidate");
            if (!candidate.is_string() || utf16Length(candidate.get_ref<const std::string&>()) > 4096) {
                signalError("ICE candidate is invalid or too large");
            }
            const Json& mid = payload.at("sdp_mid");
            if (!mid.is_null() && (!mid.is_string() || !isSdpMidText(mid.get_ref<const std::string&>()))) {
                signalError("invalid ICE sdp_mid");
            }
            const Json& index = payload.at("sdp_mline_index");
            if (!index.is_null()) {
                const bool valid =
                    index.is_number_integer() &&
                    (index.is_number_unsigned() ? index.get<std::uint64_t>() <= 65535
                                                : index.get<std::int64_t>() >= 0 && index.get<std::int64_t>() <= 65535);
                if (!valid) signalError("invalid ICE sdp_mline_index");
            }
            return;
        }
        case RemoteSignalKind::hangup:
            parseEndReason(requireSignalText(payload, "reason"));
            return;
    }
}

RemoteSignal buildRemoteSignal(std::string sessionId, std::string requestId, RemoteSignalKind kind, Json payload) {
    requireRemoteSessionId(sessionId);
    requireRemoteRequestId(requestId);
    validateSignalPayload(kind, payload);
    return RemoteSignal{std::move(sessionId), std::move(requestId), kind, std::move(payload)};
}

Json signalToJson(const RemoteSignal& signal) {
    Json body = Json::object();
    body["request_id"] = signal.requestId;
    body["signal_type"] = remoteSignalKindWord(signal.kind);
    for (const std::string& key : payloadKeysOf(signal.kind)) body[key] = signal.payload.at(key);
    return body;
}

RemoteSignalRow parseSignalRow(const Json& object) {
    RemoteSignalRow row;
    row.sequence = remoteRecordInteger(object, "sequence");
    row.sessionId = remoteRecordText(object, "session_id");
    row.senderType = toLowerText(remoteRecordText(object, "sender_type"));
    row.signalType = toLowerText(remoteRecordText(object, "signal_type"));
    if (const auto found = object.find("payload"); found != object.end() && found->is_object()) row.payload = *found;
    row.requestId = remoteRecordText(object, "request_id");
    row.createdAt = remoteRecordTime(object, "created_at");
    return row;
}

ReceivedRemoteSignal checkReceivedSignal(const RemoteSignalRow& row) {
    const std::optional<RemoteSignalKind> kind = parseEnumValueName<RemoteSignalKind>(row.signalType);
    if (!kind) signalError("unsupported server signaling kind");
    const std::optional<RemoteSignalSender> sender = parseEnumValueName<RemoteSignalSender>(row.senderType);
    if (!sender) signalError("unsupported server signaling sender");
    requireRemoteSessionId(row.sessionId);
    if (row.sequence < 1 || row.sequence > kMaxControlSequence)
        signalError("signal sequence must be a positive integer");
    requireRemoteRequestId(row.requestId);
    validateSignalPayload(*kind, row.payload);
    return ReceivedRemoteSignal{row.sessionId, row.sequence, row.requestId, *sender, *kind, row.payload, row.createdAt};
}

SignalPollPage parseSignalPollPage(const Json& answer) {
    const auto session = answer.is_object() ? answer.find("session") : answer.end();
    if (!answer.is_object() || session == answer.end() || !session->is_object()) {
        throw FormatError("Remote support response has no session");
    }
    SignalPollPage page;
    page.session = parseRemoteSupportSession(*session);
    if (const auto rows = answer.find("signals"); rows != answer.end() && rows->is_array()) {
        for (const Json& element : *rows) {
            if (!element.is_object()) throw FormatError("Remote support signal row is not an object");
            page.rows.push_back(parseSignalRow(element));
        }
    }
    return page;
}

SignalPollResult signalPollResultOf(const SignalPollPage& page) {
    SignalPollResult result;
    result.status = parseServerSessionStatus(page.session.status);
    if (!page.session.endReason.empty()) result.endReason = page.session.endReason;
    for (const RemoteSignalRow& row : page.rows) result.received.push_back(checkReceivedSignal(row));
    return result;
}

SignalSequenceGuard::SignalSequenceGuard(std::string sessionId) : sessionId_(std::move(sessionId)) {
    requireRemoteSessionId(sessionId_);
}

bool SignalSequenceGuard::acceptReceivedSignal(const ReceivedRemoteSignal& signal) {
    if (signal.sessionId != sessionId_) signalError("signaling session mismatch");
    const auto known = std::find_if(known_.begin(), known_.end(),
                                    [&signal](const auto& entry) { return entry.first == signal.requestId; });
    if (known != known_.end()) {
        if (known->second == signal.sequence) return false;
        signalError("signaling request-id was reused");
    }
    if (signal.sequence <= lastSequence_) signalError("signaling sequence is replayed or out of order");
    known_.emplace_back(signal.requestId, signal.sequence);
    if (known_.size() > kSignalGuardRequestIds) known_.erase(known_.begin());
    lastSequence_ = signal.sequence;
    return true;
}

}  // namespace nurv
