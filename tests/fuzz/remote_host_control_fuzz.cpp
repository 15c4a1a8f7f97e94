// The point computer's session over any run of control messages: the first
// byte chooses whether each action's audit waits (as a retried upload) or
// fails and after which message consent is revoked; the rest is the
// messages, one a line, as the control channel hands them over. An active
// session injects exactly the commands a decoder of its own accepts, in
// order, each only after its audit was recorded, and nothing once a message
// was refused, an audit failed or consent was revoked; the first refusal
// fails the session, and held input is released once when it ends.
//
// Rate: 250 to 740 inputs a second on one core of the shared machine (25 s
// from the seeds), under 1 000 because each input is a whole session: up to
// 8 KiB of messages, each parsed as JSON, audited and injected through the
// session's peer, signalling and audit code, so that libFuzzer's own
// collection of the features a run touched takes about half of the time and
// the messages' JSON a sixth. Shorter inputs would leave the long runs of
// messages that the target is for.

#include "core/async/async_time.h"
#include "support/remote_control_messages.h"

#include "fuzz_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support_sessions/remote_session_fakes.h"

#include <chrono>

namespace nurv {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void runMessages(std::uint8_t options, const std::vector<std::string>& messages) {
    testing::FakeClock clock;
    auto ops = std::make_shared<testing::ScriptedSessionOperations>();
    auto injector = std::make_shared<testing::RecordingInjector>();
    auto factory = std::make_shared<testing::RecordingPeerFactory>();
    auto channel = std::make_shared<testing::RecordingDataChannel>();
    auto nonces = std::make_shared<std::vector<std::string>>();
    const bool auditWaits = (options & 0x10) != 0;
    const bool auditFails = (options & 0x20) != 0;
    const std::size_t revokeAfter = options & 0x0f;  // 15: never
    if (auditWaits) ops->recordWait = [&clock] { return sleepFor(&clock, 1s); };
    ops->failRecords = auditFails;

    auto host = std::make_shared<RemoteHostSession>(
        testing::kTestSessionId, ops, clock.now() + 2h, clock, injector,
        testing::fixedCapture(RemoteCapture{1, 0, 1280, 720, nullptr}, nonces), factory, testing::fixedIceServers());
    testing::StartedTask<void> start(host->startHostSession());
    fuzz::require(start.done(), "the host start did not end on fakes that answer at once");
    host->setControlDataChannel(channel);
    clock.advance(700ms);
    fuzz::require(host->phase() == RemoteSessionPhase::active, "the host did not become active");

    ControlChannelDecoder reference(testing::kTestSessionId, clock);
    std::vector<RemoteInputCommand> expected;
    bool stopped = false;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        bool refused = false;
        std::optional<RemoteInputCommand> command;
        try {
            command = reference.decodeControlMessage(messages[i]);
        } catch (const RemoteProtocolError&) {
            refused = true;
        }
        const std::size_t injectedBefore = injector->injected.size();
        testing::StartedTask<void> handled(host->handleControlChannelMessage({false, messages[i]}));
        const bool revokes = i == revokeAfter;
        const bool waitedAtRevoke = revokes && !handled.done();
        // Consent revoked while this message's audit may still wait.
        if (revokes) {
            testing::StartedTask<void> revoked(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
            for (int step = 0; step < 100 && !revoked.done(); ++step) clock.advance(100ms);
            fuzz::require(revoked.done(), "the revocation did not end");
        }
        for (int step = 0; step < 100 && !handled.done(); ++step) clock.advance(100ms);
        fuzz::require(handled.done(), "a control message was never handled");
        if (stopped || waitedAtRevoke) {
            fuzz::require(injector->injected.size() == injectedBefore, "input injected after the session ended");
            stopped = true;
            continue;
        }
        if (refused || auditFails) {
            fuzz::require(injector->injected.size() == injectedBefore, "a refused message was injected");
            fuzz::require(revokes ? host->isOver() : host->phase() == RemoteSessionPhase::failed,
                          "a refused message did not fail the session");
            stopped = true;
            continue;
        }
        expected.push_back(*command);
        fuzz::require(injector->injected == expected, "the injected commands are not those accepted");
        fuzz::require(ops->recorded.size() == expected.size(), "a command injected without its audit");
        stopped = revokes;
    }
    if (stopped) {
        fuzz::require(host->isOver(), "a stopped session is not over");
        fuzz::require(injector->releases == 1, "held input was not released exactly once");
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    if (size == 0) return 0;
    const std::vector<std::string> messages = linesOf(fuzz::inputText(data + 1, size - 1));
    // A long run adds nothing a short one cannot reach.
    if (messages.size() > 64) return 0;
    runMessages(data[0], messages);
    return 0;
}
