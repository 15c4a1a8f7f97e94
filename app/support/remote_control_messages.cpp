/*
 * Defines the remote input commands' rules and their JSON form, and guards the control channel.
 * Command constructors enforce the value rules, so a command built locally and one parsed from
 * JSON obey the same limits. Encoding wraps a command in a versioned envelope with session id and
 * sequence; decoding checks the envelope, parses the command, then applies the rate limits.
 * Command errors are raised as RemoteInputFormatError and envelope errors as RemoteProtocolError,
 * and the decoder converts the first into the second. A decoder carries state between messages, so
 * messages must be given to it in the order received.
 */
#include "support/remote_control_messages.h"

#include "core/base/text.h"
#include "core/crypto/secure_random.h"
#include "core/text/base64.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace nurv {

namespace {

// Accepts 8 to 128 characters, counted in bytes. The explicit ASCII ranges keep the result
// independent of the locale and refuse every non-ASCII byte.
bool matchesIdForm(std::string_view text, std::string_view extra) {
    if (text.size() < 8 || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(), [extra](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               extra.find(c) != std::string_view::npos;
    });
}

std::string bracketList(const std::vector<std::string>& items) { return "[" + joinTexts(items, ", ") + "]"; }

// The missing keys in `expected` order and the extra keys in the object's
// order; nothing when the key set is exact.
std::optional<std::string> keySetProblem(const Json& object, const std::vector<std::string>& expected,
                                         std::string_view what) {
    std::vector<std::string> missing;
    std::vector<std::string> unexpected;
    for (const std::string& key : expected) {
        if (!object.contains(key)) missing.push_back(key);
    }
    // With x and y expected, an object holding x and z yields missing=[y] unexpected=[z].
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(expected.begin(), expected.end(), it.key()) == expected.end()) unexpected.push_back(it.key());
    }
    if (missing.empty() && unexpected.empty()) return std::nullopt;
    return objectFieldsMessage(what, missing, unexpected);
}

[[noreturn]] void inputError(const std::string& message) { throw RemoteInputFormatError(message); }

// The value of a control message's text; discarded when it is not JSON.
// `duplicate` tells whether an object named a member twice (the parser
// would keep the last value silently: a second "seq" would pass the
// sequence check with the first).
Json parseControlJson(std::string_view text, bool& duplicate) {
    // One set of names per object still open, innermost last. {"a":{"a":1}} is therefore no
    // duplicate, while {"a":1,"a":2} is, at whatever depth it occurs.
    std::vector<std::unordered_set<std::string>> open;
    duplicate = false;
    const Json::parser_callback_t noteKeys = [&open, &duplicate](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty() &&
                   !open.back().insert(parsed.get<std::string>()).second) {
            duplicate = true;
        }
        // Returning true keeps the parsed element; the callback observes and filters nothing out.
        return true;
    };
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // for the caller to test.
    return Json::parse(text.begin(), text.end(), noteKeys, false);
}

void requireCommandKeys(const Json& object, const std::vector<std::string>& expected) {
    if (std::optional<std::string> problem = keySetProblem(object, expected, "command")) inputError(*problem);
}

std::string requireCommandText(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A missing key, a value of another type and an empty string get the same refusal.
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        inputError(std::string(key) + " must be a non-empty string");
    }
    return found->get<std::string>();
}

double requireCommandNumber(const Json& object, const char* key) {
    const auto found = object.find(key);
    // Integers and fractions both pass; a boolean or a numeric string does not.
    if (found == object.end() || !found->is_number()) inputError(std::string(key) + " must be a number");
    return found->get<double>();
}

// Maps a protocol word to its enum value; an unknown word is refused with a message that names the
// field and the word.
template <NamedEnum E>
E lookupWord(const std::string& word, const char* label) {
    if (std::optional<E> value = parseEnumValueName<E>(word)) return *value;
    inputError(std::string(label) + " is not permitted: " + word);
}

template <NamedEnum E>
std::string wordOf(E value) {
    return std::string(enumValueName(value));
}

bool isPrivateUse(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// Decides what the sanitiser removes and the decoder refuses. Tab and line breaks are below 32 and
// so are dropped, while the ordinary space, 32, is kept. U+FFFD is listed because it stands for
// undecodable bytes, which also means a literal one is dropped.
bool isDroppedCodePoint(char32_t c) {
    return c < 32 || (c >= 127 && c <= 159) || c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFD || (c >= 0xE0000 && c <= 0xE007F) || isPrivateUse(c);
}

// Whether a text command's raw text holds a character that cannot be typed
// (a C0 or C1 control, DEL, a format or bidi control, a line or paragraph
// separator, a byte order mark, a private-use character): the sanitiser
// would drop it and deliver what was around it joined.
bool holdsUntypableCharacter(const RemoteInputCommand& command, const Json& raw) {
    if (!std::holds_alternative<RemoteTextInput>(command)) return false;
    // The raw JSON has to be examined, because the command's own text has already been sanitised
    // and no longer shows what was removed. The lookup relies on the parser having accepted "text"
    // as a string.
    const std::string& text = raw.at("text").get_ref<const std::string&>();
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint point = decodeUtf8At(text, pos);
        if (!point.valid || isDroppedCodePoint(point.codePoint)) return true;
        pos += point.length;
    }
    return false;
}

// The member that names a command's kind (a control command, not a
// business operation).
constexpr const char* kCommandKindKey = "kind";

// Two separate limits: raw text over 512 UTF-16 units is refused, while text within that is
// shortened to 128 kept code points. A text of 300 letters is thus accepted and its first 128 are
// kept.
constexpr std::size_t kKeptTextCodePoints = 128;
constexpr std::size_t kRawTextUnits = 512;

RemoteInputCommand parsePointer(const Json& object) {
    // The action is read before the key set is checked, because the permitted keys depend on it: a
    // move that carries "button" is refused for an unexpected field, and a press without one for a
    // missing field.
    const RemotePointerAction action =
        lookupWord<RemotePointerAction>(requireCommandText(object, "action"), "pointer action");
    const bool move = action == RemotePointerAction::move;
    requireCommandKeys(object, move ? std::vector<std::string>{kCommandKindKey, "action", "x", "y"}
                                    : std::vector<std::string>{kCommandKindKey, "action", "x", "y", "button"});
    std::optional<RemotePointerButton> button;
    if (!move) button = lookupWord<RemotePointerButton>(requireCommandText(object, "button"), "pointer button");
    const double x = requireCommandNumber(object, "x");
    const double y = requireCommandNumber(object, "y");
    return RemotePointerInput(action, NormalizedPoint(x, y), button);
}

RemoteInputCommand parseWheel(const Json& object) {
    requireCommandKeys(object, {kCommandKindKey, "x", "y", "ticks"});
    const double x = requireCommandNumber(object, "x");
    const double y = requireCommandNumber(object, "y");
    const NormalizedPoint position(x, y);
    const double ticks = requireCommandNumber(object, "ticks");
    // The test is on the value, not on its JSON spelling: 3 and 3.0 both pass, 2.5 does not.
    if (!std::isfinite(ticks) || std::trunc(ticks) != ticks) inputError("ticks must be a finite integer");
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. Zero passes here and is refused by the RemoteWheelInput constructor.
    if (ticks < -8 || ticks > 8) inputError("wheel ticks must be a non-zero integer from -8 to 8");
    return RemoteWheelInput(position, static_cast<int>(ticks));
}

RemoteInputCommand parseKey(const Json& object) {
    requireCommandKeys(object, {kCommandKindKey, "action", "key"});
    const RemoteKeyAction action = lookupWord<RemoteKeyAction>(requireCommandText(object, "action"), "key action");
    const RemoteApplicationKey key =
        lookupWord<RemoteApplicationKey>(requireCommandText(object, "key"), "application key");
    return RemoteKeyInput(action, key);
}

RemoteInputCommand parseText(const Json& object) {
    requireCommandKeys(object, {kCommandKindKey, "text"});
    const std::string text = requireCommandText(object, "text");
    // Measured before sanitising, so characters that would be dropped still count towards the
    // limit.
    if (utf16Length(text) > kRawTextUnits) inputError("text command exceeds the raw input length limit");
    return RemoteTextInput(text);
}

[[noreturn]] void protocolError(const std::string& message) { throw RemoteProtocolError(message); }

}  // namespace

// Eighteen random bytes become 24 base64url characters, as every 3 bytes give 4. That lies within
// the 8 to 128 allowed, and the alphabet's "-" and "_" are permitted in a request id.
std::string newRemoteRequestId() {
    std::array<unsigned char, 18> bytes{};
    fillSecureRandom(bytes.data(), bytes.size());
    std::string text = encodeBase64Url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

bool isRemoteSessionIdForm(std::string_view text) { return matchesIdForm(text, "_-"); }
// Request ids also allow "." and ":", so a valid session id has a valid request id's form, but not
// the reverse.
bool isRemoteRequestIdForm(std::string_view text) { return matchesIdForm(text, "._:-"); }

void requireRemoteSessionId(std::string_view text) {
    if (!isRemoteSessionIdForm(text)) protocolError("invalid remote session id");
}

void requireRemoteRequestId(std::string_view text) {
    if (!isRemoteRequestIdForm(text)) protocolError("invalid request id");
}

std::string objectFieldsMessage(std::string_view what, const std::vector<std::string>& missing,
                                const std::vector<std::string>& unexpected) {
    return "invalid " + std::string(what) + " fields; missing=" + bracketList(missing) +
           " unexpected=" + bracketList(unexpected);
}

NormalizedPoint::NormalizedPoint(double x, double y) : x_(x), y_(y) {
    // Both ends are included, so 0 and 1 are valid. The finiteness test is needed for NaN, which
    // would pass both comparisons.
    if (!std::isfinite(x) || x < 0 || x > 1) inputError("x must be a finite normalized value from 0 to 1");
    if (!std::isfinite(y) || y < 0 || y > 1) inputError("y must be a finite normalized value from 0 to 1");
}

RemotePointerInput::RemotePointerInput(RemotePointerAction action, NormalizedPoint position,
                                       std::optional<RemotePointerButton> button)
    : action_(action), position_(position), button_(button) {
    // Keeps the invariant that a button is present exactly when the action is not a move; the JSON
    // writer relies on it to produce the right key set.
    if (action == RemotePointerAction::move && button) inputError("a pointer move must not include a button");
    if (action != RemotePointerAction::move && !button) inputError("pointer down/up requires a button");
}

RemoteWheelInput::RemoteWheelInput(NormalizedPoint position, int ticks) : position_(position), ticks_(ticks) {
    if (ticks == 0 || ticks < -8 || ticks > 8) inputError("wheel ticks must be a non-zero integer from -8 to 8");
}

RemoteTextInput::RemoteTextInput(std::string_view text) : text_(sanitizeRemoteText(text)) {
    // Text made up entirely of dropped characters, such as a single line break, is refused instead
    // of becoming an empty command.
    if (text_.empty()) inputError("text does not contain any permitted printable characters");
}

std::string remoteActionTypeName(RemoteActionType type) {
    switch (type) {
        case RemoteActionType::keyboard:
            return "keyboard";
        case RemoteActionType::scroll:
            return "scroll";
        case RemoteActionType::pointer:
            return "pointer";
    }
    return "pointer";
}

RemoteActionType remoteActionTypeOf(const RemoteInputCommand& command) {
    if (std::holds_alternative<RemotePointerInput>(command)) return RemoteActionType::pointer;
    if (std::holds_alternative<RemoteWheelInput>(command)) return RemoteActionType::scroll;
    // Key presses and text both count as keyboard actions.
    return RemoteActionType::keyboard;
}

bool isPointerMove(const RemoteInputCommand& command) {
    const auto* pointer = std::get_if<RemotePointerInput>(&command);
    return pointer != nullptr && pointer->action() == RemotePointerAction::move;
}

RemoteActionRecord makeRemoteActionRecord(std::string sessionId, std::string requestId, RemoteActionType type) {
    // Both ids are checked before they are moved into the record, so a malformed one throws and no
    // record is made.
    requireRemoteSessionId(sessionId);
    requireRemoteRequestId(requestId);
    return RemoteActionRecord{std::move(sessionId), std::move(requestId), type, 1, 0};
}

std::string sanitizeRemoteText(std::string_view text) {
    std::string kept;
    std::size_t count = 0;
    std::size_t pos = 0;
    // The limit counts kept code points, not bytes or dropped characters, so 128 four-byte
    // characters give 512 bytes. Copying whole code points means the cut never splits one.
    while (pos < text.size() && count < kKeptTextCodePoints) {
        const Utf8CodePoint point = decodeUtf8At(text, pos);
        // Ill-formed bytes read as U+FFFD, which is dropped.
        if (point.valid && !isDroppedCodePoint(point.codePoint)) {
            kept.append(text.substr(pos, point.length));
            ++count;
        }
        // Dropped and ill-formed input advances too; otherwise the loop would stay on the same
        // bytes.
        pos += point.length;
    }
    return kept;
}

RemoteInputCommand parseRemoteInputCommand(const Json& value) {
    if (!value.is_object()) inputError("command must be an object");
    // The kind picks the parser, and each parser then checks the exact key set, with "kind" among
    // its expected keys.
    const std::string kind = requireCommandText(value, kCommandKindKey);
    if (kind == "pointer") return parsePointer(value);
    if (kind == "wheel") return parseWheel(value);
    if (kind == "key") return parseKey(value);
    if (kind == "text") return parseText(value);
    inputError("unsupported remote input command kind: " + kind);
}

Json remoteInputCommandToJson(const RemoteInputCommand& command) {
    Json object = Json::object();
    if (const auto* pointer = std::get_if<RemotePointerInput>(&command)) {
        object[kCommandKindKey] = "pointer";
        object["action"] = wordOf(pointer->action());
        object["x"] = static_cast<double>(pointer->position().x());
        object["y"] = static_cast<double>(pointer->position().y());
        // Written only when present: the parser accepts exact key sets, so a null "button" on a
        // move would be refused.
        if (pointer->button()) object["button"] = wordOf(*pointer->button());
    } else if (const auto* wheel = std::get_if<RemoteWheelInput>(&command)) {
        object[kCommandKindKey] = "wheel";
        object["x"] = static_cast<double>(wheel->position().x());
        object["y"] = static_cast<double>(wheel->position().y());
        object["ticks"] = static_cast<std::int64_t>(wheel->ticks());
    } else if (const auto* key = std::get_if<RemoteKeyInput>(&command)) {
        object[kCommandKindKey] = "key";
        object["action"] = wordOf(key->action());
        object["key"] = wordOf(key->key());
    } else {
        object[kCommandKindKey] = "text";
        object["text"] = std::get<RemoteTextInput>(command).text();
    }
    return object;
}

std::string encodeControlMessage(const RemoteInputCommand& command, std::int64_t seq, const std::string& sessionId) {
    requireRemoteSessionId(sessionId);
    if (seq < 1 || seq > kMaxControlSequence) protocolError("control sequence must be a positive integer");
    Json message = Json::object();
    message["v"] = 1;
    message["session_id"] = sessionId;
    message["seq"] = seq;
    message["command"] = remoteInputCommandToJson(command);
    std::string text = message.dump();
    // The size is checked on the serialised UTF-8 text, where escaping and the envelope count too.
    // A message exactly at the limit passes, as it does in the decoder.
    if (text.size() > kControlMessageByteLimit) protocolError("encoded control message exceeds 16 KiB");
    return text;
}

ControlChannelDecoder::ControlChannelDecoder(std::string sessionId, const Clock& clock)
    : sessionId_(std::move(sessionId)), clock_(&clock) {
    requireRemoteSessionId(sessionId_);
}

// Validates one message and returns its command, or throws RemoteProtocolError at the first rule
// broken. The size test comes before parsing, so an oversized text costs no parsing work. The
// sequence and the rate windows' new entries are recorded only after every check has passed, so a
// refused message does not use up its number.
RemoteInputCommand ControlChannelDecoder::decodeControlMessage(std::string_view text) {
    if (text.size() > kControlMessageByteLimit) protocolError("control message exceeds 16 KiB");
    bool duplicate = false;
    const Json envelope = parseControlJson(text, duplicate);
    if (envelope.is_discarded()) protocolError("control message is not valid JSON");
    if (duplicate) protocolError("control message repeats a member");
    if (!envelope.is_object()) protocolError("control envelope must be an object");
    if (std::optional<std::string> problem = keySetProblem(envelope, {"v", "session_id", "seq", "command"}, "object")) {
        protocolError(*problem);
    }
    const Json& version = envelope.at("v");
    // Compared as a number, so 1 and 1.0 both count as version 1.
    if (!version.is_number() || version.get<double>() != 1.0) protocolError("unsupported control protocol version");
    const Json& session = envelope.at("session_id");
    if (!session.is_string() || session.get_ref<const std::string&>().empty()) {
        protocolError("session_id must be a non-empty string");
    }
    if (session.get_ref<const std::string&>() != sessionId_) protocolError("control session mismatch");
    const Json& seqValue = envelope.at("seq");
    if (!seqValue.is_number_integer()) protocolError("seq must be an integer");
    // The parser stores non-negative integers as unsigned. Comparing those as unsigned keeps a
    // value above the signed 64-bit range from wrapping into a negative number. After sequence 7
    // only 8 is accepted: 7 is a replay and 9 leaves a gap.
    const bool nextSeq = seqValue.is_number_unsigned()
                             ? seqValue.get<std::uint64_t>() == static_cast<std::uint64_t>(lastSeq_ + 1)
                             : seqValue.get<std::int64_t>() == lastSeq_ + 1;
    if (!nextSeq) protocolError("control sequence is replayed, missing, or out of order");
    std::optional<RemoteInputCommand> command;
    try {
        command.emplace(parseRemoteInputCommand(envelope.at("command")));
    } catch (const RemoteInputFormatError& error) {
        // what-for-code: the protocol's refusal, read by the remote side
        protocolError(std::string("invalid control command: ") + error.what());
    }
    if (holdsUntypableCharacter(*command, envelope.at("command"))) {
        protocolError("invalid control command: text holds control characters");
    }

    // The monotonic reading: a wall clock set back does not end the session.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->monotonic()).count();
    if (lastMs_ && now < *lastMs_) {
        // The new reading is stored before the refusal, so a later message is compared with it and
        // not with the higher earlier one.
        lastMs_ = now;
        protocolError("control rate-limit clock moved backwards");
    }
    lastMs_ = now;
    // Forgets entries at least 1000 ms old: one made at 5000 is still counted at 5999 and gone at
    // 6000. Entries are appended in time order, so it is enough to look at the front.
    const auto dropOld = [now](std::deque<std::int64_t>& window) {
        while (!window.empty() && window.front() <= now - 1000) window.pop_front();
    };
    dropOld(allMessages_);
    dropOld(pointerMoves_);
    // With 120 messages accepted in the last second, the next one is refused; it is not added to
    // the window.
    if (allMessages_.size() >= 120) protocolError("control message rate limit exceeded");
    const bool move = isPointerMove(*command);
    // Moves have a tighter limit of their own and also fill the general window: 30 moves in a
    // second leave room for 90 other messages.
    if (move && pointerMoves_.size() >= 30) protocolError("pointer move rate limit exceeded");
    allMessages_.push_back(now);
    if (move) pointerMoves_.push_back(now);
    lastSeq_ += 1;
    return std::move(*command);
}

}  // namespace nurv
