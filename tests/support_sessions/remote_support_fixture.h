#pragma once
// The remote support tests' fixture: a main database file in a temporary
// folder, the fake server and an API client on the fake clock; and the
// recording fakes of what a session needs of the WebRTC stack, capture and
// injection, and of its signalling client.

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_session_notifier.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_audit.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

namespace nurv::testing {

inline const std::string kTestSessionId = "session-ab_0001";
inline const std::string kTestDeviceId = "device-0001";
inline const std::string kTestDeviceKey = "device-key-secret";

class RemoteSupportFixture : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        store = std::make_unique<RemoteSupportAuditStore>(*database, clock);
    }

    std::shared_ptr<RemoteSignalingClient> deviceClient(const std::string& sessionId = kTestSessionId) {
        return RemoteSignalingClient::forDevice(*api, clock, sessionId, {kTestDeviceId, kTestDeviceKey, store.get()});
    }

    std::vector<std::string> sql(const std::string& statement) {
        return sqlite3Lines(database->expectedFilePath(), statement);
    }

    // Turns the loop until the task ended, moving the fake clock by `step`
    // whenever nothing else is left to do.
    template <typename T>
    void settle(const StartedTask<T>& task, Duration step = std::chrono::milliseconds(50), int steps = 400) {
        for (int i = 0; i < steps && !task.done(); ++i) {
            spinUntil([&] { return task.done(); }, std::chrono::milliseconds(20));
            if (!task.done()) clock.advance(step);
        }
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RemoteSupportAuditStore> store;
};

// The server's answer to an uploaded audit batch of `body`.
inline FakeResponse auditEventAnswer(const Json& body) {
    return FakeResponse::json(200, Json{{"id", 1},
                                        {"event_type", "remote_action"},
                                        {"action_type", body.value("action_type", "")},
                                        {"action_count", body.value("count", 0)},
                                        {"request_id", body.value("request_id", "")}});
}

// The error text of a failed task, or "succeeded".
template <typename T>
std::string outcomeText(const StartedTask<T>& task) {
    if (!task.done()) return "running";
    if (!task.error()) return "succeeded";
    try {
        std::rethrow_exception(task.error());
    } catch (const std::exception& error) {
        return error.what();
    }
    return "unknown";
}

// --- recording fakes ---

class RecordingInjector final : public RemoteInputInjector {
public:
    bool isAvailable() const override { return available; }
    InjectionResult inject(const RemoteInputCommand& command) override {
        injected.push_back(command);
        return result;
    }
    void releaseHeldInput() override { ++releases; }

    bool available = true;
    InjectionResult result{true, std::nullopt};
    std::vector<RemoteInputCommand> injected;
    int releases = 0;
};

class RecordingDataChannel final : public RemoteDataChannel {
public:
    bool isOpen() const override { return open; }
    void sendText(const std::string& text) override { sent.push_back(text); }
    void detachHandlers() override { detached = true; }

    bool open = true;
    bool detached = false;
    std::vector<std::string> sent;
};

class RecordingPeerConnection final : public RemotePeerConnection {
public:
    bool isConnected() const override { return connected; }
    void addVideoTrack(const RemoteCapture&) override { ++videoTracks; }
    bool applyVideoQualityParameters() override { return acceptsQuality; }
    QCoro::Task<void> close() override {
        ++closes;
        co_return;
    }

    bool connected = true;
    bool acceptsQuality = true;
    int videoTracks = 0;
    int closes = 0;
};

class RecordingPeerFactory final : public RemotePeerConnectionFactory {
public:
    std::shared_ptr<RemotePeerConnection> createRemotePeerConnection(std::string sessionId) override {
        created.push_back(sessionId);
        return peer;
    }

    std::shared_ptr<RecordingPeerConnection> peer = std::make_shared<RecordingPeerConnection>();
    std::vector<std::string> created;
};

inline RemoteCaptureOperation fixedCapture(RemoteCapture capture, std::shared_ptr<std::vector<std::string>> nonces) {
    return [capture, nonces](std::string nonce) -> QCoro::Task<RemoteCapture> {
        nonces->push_back(nonce);
        return [](RemoteCapture value) -> QCoro::Task<RemoteCapture> { co_return value; }(capture);
    };
}

// Session operations scripted per poll, recording what the session sends.
class ScriptedSessionOperations final : public RemoteSessionOperations {
public:
    using PollAnswer = std::variant<SignalPollResult, std::exception_ptr>;

    QCoro::Task<void> sendSignal(RemoteSignal signal) override {
        sent.push_back(signal);
        co_return;
    }
    QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) override {
        polls.push_back({sessionId, afterSequence});
        PollAnswer answer = next();
        if (auto* error = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*error);
        co_return std::get<SignalPollResult>(answer);
    }
    QCoro::Task<void> endSession(std::string sessionId, std::string reasonWord, std::string requestId) override {
        ends.push_back({sessionId, reasonWord, requestId});
        co_return;
    }
    QCoro::Task<void> recordAction(RemoteActionRecord record) override {
        ++recordAttempts;
        if (failRecords) throw StateError("Remote support audit outbox is missing");
        recorded.push_back(record);
        co_return;
    }

    PollAnswer next() {
        if (script.empty()) return steady;
        PollAnswer answer = script.front();
        script.pop_front();
        return answer;
    }

    struct Poll {
        std::string sessionId;
        std::int64_t afterSequence;
    };
    struct End {
        std::string sessionId;
        std::string reason;
        std::string requestId;
    };
    std::deque<PollAnswer> script;
    PollAnswer steady = activePoll();
    std::vector<Poll> polls;
    std::vector<RemoteSignal> sent;
    std::vector<End> ends;
    std::vector<RemoteActionRecord> recorded;
    int recordAttempts = 0;
    bool failRecords = false;

    static SignalPollResult activePoll(std::vector<ReceivedRemoteSignal> received = {}) {
        SignalPollResult result;
        result.status = RemoteServerSessionStatus::active;
        result.received = std::move(received);
        return result;
    }
    static SignalPollResult statusPoll(RemoteServerSessionStatus status, std::optional<std::string> reason = {}) {
        SignalPollResult result;
        result.status = status;
        result.endReason = std::move(reason);
        return result;
    }
};

inline ReceivedRemoteSignal iceSignal(std::int64_t sequence, const std::string& requestId,
                                      const std::string& sessionId = kTestSessionId) {
    return ReceivedRemoteSignal{sessionId,
                                sequence,
                                requestId,
                                RemoteSignalSender::controller,
                                RemoteSignalKind::ice,
                                Json{{"candidate", "candidate:1"}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}},
                                std::nullopt};
}

}  // namespace nurv::testing
