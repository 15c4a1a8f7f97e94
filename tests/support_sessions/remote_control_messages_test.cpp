// The control messages: strict decoding with its sequence, size and rate
// rules, the exact key sets and ranges of the commands, text sanitising and
// the encoder's golden texts.

#include "support/remote_control_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

const std::string kSession = "session_0001";

std::string message(std::int64_t seq, const std::string& command, const std::string& session = kSession) {
    return R"({"v":1,"session_id":")" + session + R"(","seq":)" + std::to_string(seq) + R"(,"command":)" + command +
           "}";
}

const std::string kMove = R"({"kind":"pointer","action":"move","x":0.5,"y":0.5})";
const std::string kDown = R"({"kind":"pointer","action":"down","x":0.5,"y":0.5,"button":"primary"})";

std::string decodeError(ControlChannelDecoder& decoder, const std::string& text) {
    try {
        decoder.decodeControlMessage(text);
    } catch (const RemoteProtocolError& error) {
        return error.what();
    }
    return "accepted";
}

std::string commandError(const Json& command) {
    try {
        parseRemoteInputCommand(command);
    } catch (const RemoteInputFormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(RemoteControlMessagesTest, SequenceStartsAtOneAndMovesByOne) {
    FakeClock clock;
    ControlChannelDecoder decoder(kSession, clock);
    EXPECT_EQ(decodeError(decoder, message(0, kMove)), "control sequence is replayed, missing, or out of order");
    EXPECT_EQ(decodeError(decoder, message(1, kMove)), "accepted");
    EXPECT_EQ(decodeError(decoder, message(1, kMove)), "control sequence is replayed, missing, or out of order");
    EXPECT_EQ(decodeError(decoder, message(3, kMove)), "control sequence is replayed, missing, or out of order");
    EXPECT_EQ(decodeError(decoder, message(2, kMove)), "accepted");
    EXPECT_EQ(decoder.lastAcceptedSeq(), 2);
}

TEST(RemoteControlMessagesTest, EnvelopeChecksInOrder) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"not json", "control message is not valid JSON"},
        {"[1]", "control envelope must be an object"},
        {R"({"v":1,"seq":1,"command":{},"extra":1})", "invalid object fields; missing=[session_id] unexpected=[extra]"},
        {R"({"v":2,"session_id":"session_0001","seq":1,"command":{}})", "unsupported control protocol version"},
        {R"({"v":1,"session_id":"","seq":1,"command":{}})", "session_id must be a non-empty string"},
        {R"({"v":1,"session_id":"session_0002","seq":1,"command":{}})", "control session mismatch"},
        {R"({"v":1,"session_id":"session_0001","seq":1.5,"command":{}})", "seq must be an integer"},
        {message(1, "[]"), "invalid control command: command must be an object"},
        {message(1, R"({"kind":"touch"})"), "invalid control command: unsupported remote input command kind: touch"},
        // A member named twice, at the top or inside the command.
        {R"({"v":1,"session_id":"session_0001","seq":1,"seq":7,"command":{}})", "control message repeats a member"},
        {message(1, R"({"kind":"pointer","action":"move","x":0.5,"x":0.9,"y":0.5})"),
         "control message repeats a member"},
        // The same name in two objects is no repetition.
        {message(1, R"({"kind":"text","text":"a","x":{"kind":1}})"),
         "invalid control command: invalid command fields; missing=[] unexpected=[x]"},
        // C0 controls in a text command are refused, not dropped; a text of
        // nothing else keeps its own refusal.
        {message(1, R"({"kind":"text","text":"rm\u0000 -rf"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"ok\u001b[2J"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"\u0007"})"),
         "invalid control command: text does not contain any permitted printable characters"},
        // So is every other character that cannot be typed: DEL, a C1
        // control, a bidi override, a line separator, a byte order mark, a
        // private-use character.
        {message(1, R"({"kind":"text","text":"привет\u007f"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"a\u0085b"})"), "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"abc\u202Efdp.exe"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"one\u2028two"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"\ufeffok"})"), "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"ok\ue000"})"), "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"ok\udb80\udc00"})"),
         "invalid control command: text holds control characters"},
        {message(1, R"({"kind":"text","text":"привет, мир! €"})"), "accepted"},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        ControlChannelDecoder decoder(kSession, clock);
        EXPECT_EQ(decodeError(decoder, c.text), c.error) << c.text;
    }
}

TEST(RemoteControlMessagesTest, SizeLimitIsSixteenKibibytesOfUtf8) {
    FakeClock clock;
    ControlChannelDecoder decoder(kSession, clock);
    const std::string head = message(1, R"({"kind":"text","text":"a"})");
    // Pad with blanks after the object: still one JSON object.
    std::string exact = head + std::string(16384 - head.size(), ' ');
    ASSERT_EQ(exact.size(), 16384u);
    EXPECT_EQ(decodeError(decoder, exact), "accepted");
    ControlChannelDecoder second(kSession, clock);
    EXPECT_EQ(decodeError(second, exact + " "), "control message exceeds 16 KiB");
}

TEST(RemoteControlMessagesTest, RateLimitsCountTheLastThousandMilliseconds) {
    FakeClock clock;
    ControlChannelDecoder decoder(kSession, clock);
    std::int64_t seq = 1;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(decodeError(decoder, message(seq++, kMove)), "accepted");
    // The 31st move fails; its seq is not taken.
    EXPECT_EQ(decodeError(decoder, message(seq, kMove)), "pointer move rate limit exceeded");
    // Down and up are no moves.
    for (int i = 0; i < 90; ++i) ASSERT_EQ(decodeError(decoder, message(seq++, kDown)), "accepted") << i;
    EXPECT_EQ(decodeError(decoder, message(seq, kDown)), "control message rate limit exceeded");
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(decodeError(decoder, message(seq, kDown)), "control message rate limit exceeded");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(decodeError(decoder, message(seq++, kMove)), "accepted");
}

TEST(RemoteControlMessagesTest, WallClockSetBackFailsNothing) {
    FakeClock clock;
    ControlChannelDecoder decoder(kSession, clock);
    EXPECT_EQ(decodeError(decoder, message(1, kMove)), "accepted");
    clock.setNow(clock.now() - std::chrono::seconds(5));
    EXPECT_EQ(decodeError(decoder, message(2, kMove)), "accepted");
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(decodeError(decoder, message(3, kMove)), "accepted");
}

TEST(RemoteControlMessagesTest, CommandKeySetsAndRanges) {
    struct Case {
        std::string command;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"kind":"pointer","action":"move","x":0,"y":1})", "accepted"},
        {R"({"kind":"pointer","action":"move","x":0.5,"y":0.5,"button":"primary"})",
         "invalid command fields; missing=[] unexpected=[button]"},
        {R"({"kind":"pointer","action":"down","x":0.5,"y":0.5})",
         "invalid command fields; missing=[button] unexpected=[]"},
        {R"({"kind":"pointer","action":"drag","x":0.5,"y":0.5})", "pointer action is not permitted: drag"},
        {R"({"kind":"pointer","action":"up","x":0.5,"y":0.5,"button":"left"})",
         "pointer button is not permitted: left"},
        {R"({"kind":"pointer","action":"move","x":1.0000001,"y":0.5})",
         "x must be a finite normalized value from 0 to 1"},
        {R"({"kind":"pointer","action":"move","x":-0.5,"y":0.5})", "x must be a finite normalized value from 0 to 1"},
        {R"({"kind":"pointer","action":"move","x":"0.5","y":0.5})", "x must be a number"},
        {R"({"kind":"pointer","action":"move","x":0.5,"y":2})", "y must be a finite normalized value from 0 to 1"},
        {R"({"kind":"wheel","x":0.5,"y":0.5,"ticks":2.0})", "accepted"},
        {R"({"kind":"wheel","x":0.5,"y":0.5,"ticks":2.5})", "ticks must be a finite integer"},
        {R"({"kind":"wheel","x":0.5,"y":0.5,"ticks":0})", "wheel ticks must be a non-zero integer from -8 to 8"},
        {R"({"kind":"wheel","x":0.5,"y":0.5,"ticks":9})", "wheel ticks must be a non-zero integer from -8 to 8"},
        {R"({"kind":"wheel","x":0.5,"y":0.5,"ticks":-8})", "accepted"},
        {R"({"kind":"key","action":"down","key":"pageUp"})", "accepted"},
        {R"({"kind":"key","action":"down","key":"f5"})", "application key is not permitted: f5"},
        {R"({"kind":"key","action":"press","key":"enter"})", "key action is not permitted: press"},
        {R"({"kind":"key","action":"down"})", "invalid command fields; missing=[key] unexpected=[]"},
        {R"({"kind":"text","text":""})", "text must be a non-empty string"},
        {R"({"kind":"text","text":"\u200b\u0007"})", "text does not contain any permitted printable characters"},
        {R"({"kind":""})", "kind must be a non-empty string"},
    };
    for (const Case& c : cases) EXPECT_EQ(commandError(Json::parse(c.command)), c.error) << c.command;
    Json nan = Json::parse(R"({"kind":"pointer","action":"move","x":0.5,"y":0.5})");
    nan["x"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(commandError(nan), "x must be a finite normalized value from 0 to 1");
}

TEST(RemoteControlMessagesTest, ExactApplicationKeyList) {
    const std::vector<std::string> keys = {"backspace",  "tab",       "enter",  "escape",    "pageUp",
                                           "pageDown",   "end",       "home",   "arrowLeft", "arrowUp",
                                           "arrowRight", "arrowDown", "insert", "delete"};
    for (const std::string& key : keys) {
        const RemoteInputCommand command =
            parseRemoteInputCommand(Json{{"kind", "key"}, {"action", "up"}, {"key", key}});
        EXPECT_EQ(remoteInputCommandToJson(command).at("key"), key);
    }
}

TEST(RemoteControlMessagesTest, TextKeepsTheFirst128CodePoints) {
    std::string printable;
    for (int i = 0; i < 200; ++i) printable += (i % 2 == 0) ? "ж" : "a";
    const RemoteInputCommand command = parseRemoteInputCommand(Json{{"kind", "text"}, {"text", printable}});
    const std::string& kept = std::get<RemoteTextInput>(command).text();
    EXPECT_EQ(kept.size(), 64u * 2 + 64u);
    EXPECT_EQ(commandError(Json{{"kind", "text"}, {"text", std::string(513, 'a')}}),
              "text command exceeds the raw input length limit");
    EXPECT_EQ(commandError(Json{{"kind", "text"}, {"text", std::string(512, 'a')}}), "accepted");
    EXPECT_EQ(sanitizeRemoteText("a\u00adb\u202ec d\xef\xbb\xbf"), "abc d");
}

TEST(RemoteControlMessagesTest, EncodedMessagesEqualGoldenTexts) {
    const std::string move =
        encodeControlMessage(RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0, 1)), 1, kSession);
    EXPECT_EQ(
        move,
        R"({"v":1,"session_id":"session_0001","seq":1,"command":{"kind":"pointer","action":"move","x":0.0,"y":1.0}})");
    const std::string down = encodeControlMessage(
        RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.25, 0.5), RemotePointerButton::secondary), 2,
        kSession);
    EXPECT_EQ(
        down,
        R"({"v":1,"session_id":"session_0001","seq":2,"command":{"kind":"pointer","action":"down","x":0.25,"y":0.5,"button":"secondary"}})");
    EXPECT_EQ(encodeControlMessage(RemoteWheelInput(NormalizedPoint(0.5, 0.5), -3), 3, kSession),
              R"({"v":1,"session_id":"session_0001","seq":3,"command":{"kind":"wheel","x":0.5,"y":0.5,"ticks":-3}})");
    EXPECT_EQ(encodeControlMessage(RemoteKeyInput(RemoteKeyAction::up, RemoteApplicationKey::delete_), 4, kSession),
              R"({"v":1,"session_id":"session_0001","seq":4,"command":{"kind":"key","action":"up","key":"delete"}})");
    EXPECT_EQ(encodeControlMessage(RemoteTextInput("при\u200bвет"), 5, kSession),
              R"({"v":1,"session_id":"session_0001","seq":5,"command":{"kind":"text","text":"привет"}})");
    EXPECT_THROW(encodeControlMessage(RemoteTextInput("a"), 0, kSession), RemoteProtocolError);
    EXPECT_THROW(encodeControlMessage(RemoteTextInput("a"), 1, "short"), RemoteProtocolError);
    // What the encoder writes, the decoder reads back.
    FakeClock clock;
    ControlChannelDecoder decoder(kSession, clock);
    EXPECT_TRUE(std::holds_alternative<RemotePointerInput>(decoder.decodeControlMessage(move)));
    EXPECT_TRUE(std::holds_alternative<RemotePointerInput>(decoder.decodeControlMessage(down)));
}

TEST(RemoteControlMessagesTest, RequestIdsAreTwentyFourUrlSafeCharacters) {
    const std::string id = newRemoteRequestId();
    EXPECT_EQ(id.size(), 24u);
    EXPECT_TRUE(isRemoteRequestIdForm(id));
    EXPECT_NE(id, newRemoteRequestId());
    EXPECT_EQ(remoteActionTypeOf(RemoteWheelInput(NormalizedPoint(0, 0), 1)), RemoteActionType::scroll);
    EXPECT_EQ(remoteActionTypeOf(RemoteTextInput("x")), RemoteActionType::keyboard);
}

}  // namespace
}  // namespace nurv::testing
