#pragma once
// The control messages of a remote support session: the JSON texts that the
// super-administrator's computer sends over the "karisto-control-v1" data
// channel, their input commands, the strict per-session decoder with its
// sequence and rate rules, and the encoder.

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/enums/enums_admin.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nurv {

// A malformed control message or a protocol violation of a session.
class RemoteProtocolError : public FormatError {
public:
    using FormatError::FormatError;
};

// A malformed input command.
class RemoteInputFormatError : public FormatError {
public:
    using FormatError::FormatError;
};

inline constexpr const char* kRemoteControlChannelLabel = "karisto-control-v1";
inline constexpr std::size_t kControlMessageByteLimit = 16384;
inline constexpr std::int64_t kMaxControlSequence = 9007199254740991;  // 2^53 - 1

// 18 secure random bytes as URL-safe base64 without "=": 24 characters.
std::string newRemoteRequestId();

// The identifier forms of remote support: session ids
// "^[A-Za-z0-9_-]{8,128}$" and request ids "^[A-Za-z0-9._:-]{8,128}$".
bool isRemoteSessionIdForm(std::string_view text);
bool isRemoteRequestIdForm(std::string_view text);
// Raise RemoteProtocolError "invalid remote session id" / "invalid request id".
void requireRemoteSessionId(std::string_view text);
void requireRemoteRequestId(std::string_view text);

// "invalid <what> fields; missing=[a, b] unexpected=[c]".
std::string objectFieldsMessage(std::string_view what, const std::vector<std::string>& missing,
                                const std::vector<std::string>& unexpected);

class NormalizedPoint {
public:
    NormalizedPoint(double x, double y);
    double x() const { return x_; }
    double y() const { return y_; }
    bool operator==(const NormalizedPoint&) const = default;

private:
    double x_;
    double y_;
};

// The value names are the wire words ("delete" for RemoteAppKey::delete_).
using RemoteApplicationKey = RemoteAppKey;

class RemotePointerInput {
public:
    RemotePointerInput(RemotePointerAction action, NormalizedPoint position,
                       std::optional<RemotePointerButton> button = std::nullopt);
    RemotePointerAction action() const { return action_; }
    const NormalizedPoint& position() const { return position_; }
    const std::optional<RemotePointerButton>& button() const { return button_; }
    bool operator==(const RemotePointerInput&) const = default;

private:
    RemotePointerAction action_;
    NormalizedPoint position_;
    std::optional<RemotePointerButton> button_;
};

class RemoteWheelInput {
public:
    RemoteWheelInput(NormalizedPoint position, int ticks);
    const NormalizedPoint& position() const { return position_; }
    int ticks() const { return ticks_; }
    bool operator==(const RemoteWheelInput&) const = default;

private:
    NormalizedPoint position_;
    int ticks_;
};

class RemoteKeyInput {
public:
    RemoteKeyInput(RemoteKeyAction action, RemoteApplicationKey key) : action_(action), key_(key) {}
    RemoteKeyAction action() const { return action_; }
    RemoteApplicationKey key() const { return key_; }
    bool operator==(const RemoteKeyInput&) const = default;

private:
    RemoteKeyAction action_;
    RemoteApplicationKey key_;
};

class RemoteTextInput {
public:
    // Keeps the sanitised text; nothing left raises RemoteInputFormatError.
    explicit RemoteTextInput(std::string_view text);
    const std::string& text() const { return text_; }
    bool operator==(const RemoteTextInput&) const = default;

private:
    std::string text_;
};

using RemoteInputCommand = std::variant<RemotePointerInput, RemoteWheelInput, RemoteKeyInput, RemoteTextInput>;

// The audited kind of an action: "keyboard", "scroll", "pointer".
using RemoteActionType = RemoteControlAuditAction;
std::string remoteActionTypeName(RemoteActionType type);
RemoteActionType remoteActionTypeOf(const RemoteInputCommand& command);
bool isPointerMove(const RemoteInputCommand& command);

// One audited action handed to the audit outbox.
struct RemoteActionRecord {
    std::string sessionId;
    std::string requestId;
    RemoteActionType actionType = RemoteActionType::pointer;
    int count = 1;
    int durationMs = 0;
};
// Checks both ids (RemoteProtocolError) and builds the record with count 1.
RemoteActionRecord makeRemoteActionRecord(std::string sessionId, std::string requestId, RemoteActionType type);

// The kept characters of a text command (possibly empty): control,
// invisible format and private-use characters are dropped, at most 128 code
// points kept. The decoder refuses a text that holds any of them.
std::string sanitizeRemoteText(std::string_view text);

// A decoded JSON value as a command, or RemoteInputFormatError.
RemoteInputCommand parseRemoteInputCommand(const Json& value);

// The command object in the sender's key order.
Json remoteInputCommandToJson(const RemoteInputCommand& command);

// The compact JSON text of one control message; RemoteProtocolError for a
// bad session id, a seq outside 1 .. 2^53 - 1 or more than 16384 bytes.
std::string encodeControlMessage(const RemoteInputCommand& command, std::int64_t seq, const std::string& sessionId);

// One per session and side. The rate windows run on the clock's monotonic
// reading, so that a correction of the wall clock does not end a session.
class ControlChannelDecoder {
public:
    ControlChannelDecoder(std::string sessionId, const Clock& clock);

    RemoteInputCommand decodeControlMessage(std::string_view text);

    const std::string& sessionId() const { return sessionId_; }
    std::int64_t lastAcceptedSeq() const { return lastSeq_; }

private:
    std::string sessionId_;
    const Clock* clock_;
    std::int64_t lastSeq_ = 0;
    std::optional<std::int64_t> lastMs_;
    std::deque<std::int64_t> allMessages_;
    std::deque<std::int64_t> pointerMoves_;
};

}  // namespace nurv
