/*
 * Gives a test the controller's half of a remote session without a network or a window. A shell
 * built here calls back into the fakes for its account, token, presenter and connection start. The
 * start hands a session the shared recording peer, channel and renderer, after which the test
 * reads what was sent or pushes frames. The callbacks hold pointers or references to the fakes and
 * the API client, so these, like the clock, must outlive the shell. Account and presenter are read
 * at each call, so a change made in mid-test takes effect without a new shell.
 */
#pragma once
// The super-administrator's side in tests: a video renderer that the test
// feeds frames, a connection start that plays the WebRTC part (a connected
// peer, an open control channel that records what it is sent, the
// renderer), the shell's services over the fake server with an account the
// test can change, and a presenter that keeps the screens it was given.

#include "support/controller/remote_controller_opening.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/remote_video_renderer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "remote_support_fixture.h"

namespace nurv::testing {

class FakeRemoteVideoRenderer final : public RemoteVideoRenderer {
public:
    std::optional<RemoteVideoFrame> latestFrame() const override { return frame; }
    int subscribe(std::function<void()> onChange) override {
        // Ids count up from 1 and are not reused, so unsubscribing with an old id cannot remove a
        // later listener.
        listeners[next] = std::move(onChange);
        return next++;
    }
    void unsubscribe(int listener) override { listeners.erase(listener); }

    // A frame of one colour, told to every listener.
    void showFrame(int width, int height, std::uint32_t argb) {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
        // Bytes lie in blue, green, red, alpha order and the alpha in argb is ignored: 0x00112233
        // becomes 33 22 11 FF for each pixel.
        for (std::size_t i = 0; i < pixels->size(); i += 4) {
            (*pixels)[i] = static_cast<std::uint8_t>(argb & 0xFF);
            (*pixels)[i + 1] = static_cast<std::uint8_t>((argb >> 8) & 0xFF);
            (*pixels)[i + 2] = static_cast<std::uint8_t>((argb >> 16) & 0xFF);
            (*pixels)[i + 3] = 0xFF;
        }
        frame = RemoteVideoFrame{width, height, width * 4, pixels};
        // The frame is already stored, so a listener that reads latestFrame gets the new one.
        // Looping over a copy lets a listener subscribe or unsubscribe meanwhile; one removed
        // during the round is still called.
        const auto copy = listeners;
        for (const auto& [id, listener] : copy) listener();
    }

    std::optional<RemoteVideoFrame> frame;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
};

// Plays the WebRTC start of a controller session.
struct FakeControllerConnection {
    std::shared_ptr<RecordingPeerConnection> peer = std::make_shared<RecordingPeerConnection>();
    std::shared_ptr<RecordingDataChannel> channel = std::make_shared<RecordingDataChannel>();
    std::shared_ptr<FakeRemoteVideoRenderer> renderer = std::make_shared<FakeRemoteVideoRenderer>();
    std::vector<std::string> startedSessions;
    bool fail = false;

    RemoteControllerConnectionStart start();

    // The commands sent on the control channel, in order.
    std::vector<RemoteInputCommand> commands() const {
        std::vector<RemoteInputCommand> decoded;
        for (const std::string& text : channel->sent)
            decoded.push_back(parseRemoteInputCommand(Json::parse(text)["command"]));
        return decoded;
    }
};

inline QCoro::Task<void> playControllerStart(FakeControllerConnection* connection,
                                             std::shared_ptr<RemoteControllerSession> session) {
    // Noted before the failure check, so a failed start is listed too, though its session gets no
    // peer, channel or renderer.
    connection->startedSessions.push_back(session->sessionId());
    if (connection->fail) throw StateError("WebRTC did not create an offer");
    session->setPeerConnection(connection->peer);
    session->setDataChannel(connection->channel);
    session->setRenderer(connection->renderer);
    session->setRemoteVideoPresent(true);
    session->markControllerActiveIfReady();
    co_return;
}

inline RemoteControllerConnectionStart FakeControllerConnection::start() {
    // This lambda is not a coroutine itself: it passes its captured pointer on as an argument, so
    // the running coroutine does not need the lambda object to stay alive.
    return [this](std::shared_ptr<RemoteControllerSession> session, std::shared_ptr<RemoteSignalingClient>) {
        return playControllerStart(this, std::move(session));
    };
}

class RecordingRemoteScreenPresenter final : public RemoteScreenPresenter {
public:
    int presentRemoteScreen(std::shared_ptr<RemoteScreenViewerState> screen) override {
        const int entry = next++;
        // Stored before the start, so code that the start triggers already finds the entry shown.
        shown[entry] = screen;
        screen->startAfterFirstFrame();
        return entry;
    }
    bool isRemoteScreenShown(int entry) const override { return shown.count(entry) > 0; }
    void removeRemoteScreen(int entry) override {
        const auto found = shown.find(entry);
        if (found == shown.end()) return;
        // The local pointer keeps the screen alive past the erase. Erasing before dispose means a
        // nested removal of the same entry returns early, so the screen is counted and disposed
        // once.
        std::shared_ptr<RemoteScreenViewerState> screen = found->second;
        shown.erase(found);
        ++removals;
        screen->dispose();
    }

    std::shared_ptr<RemoteScreenViewerState> current() const {
        // Entries only grow, so the last one in the map is the newest screen still shown: with 1
        // and 2 presented and 2 removed, it is 1 again.
        return shown.empty() ? nullptr : shown.rbegin()->second;
    }

    std::map<int, std::shared_ptr<RemoteScreenViewerState>> shown;
    int next = 1;
    int removals = 0;
};

struct ShownOperationError {
    std::string title;
    std::string message;
};

inline QCoro::Task<std::string> controllerToken() { co_return std::string("token-admin"); }

inline QCoro::Task<void> recordOperationError(std::vector<ShownOperationError>* shown, std::string title,
                                              std::exception_ptr error) {
    std::string message = "unknown";
    try {
        // An exception_ptr gives up its text only when thrown again.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        message = failure.what();
    }
    shown->push_back({std::move(title), std::move(message)});
    co_return;
}

// The super-administrator signed in on a mounted shell; change `account` to
// sign out or switch users.
struct ControllerShellFakes {
    RemoteAccountSnapshot account{true, 3, std::string("7"), "super_admin", false, 11};
    std::vector<ShownOperationError> errors;
    RemoteScreenPresenter* presenter = nullptr;

    std::shared_ptr<RemoteControllerShell> shell(Clock& clock, ApiClient& api, RemoteControllerConnectionStart start) {
        RemoteControllerServices services;
        services.clock = &clock;
        services.api = [&api] { return &api; };
        services.account = [this] { return account; };
        services.accessToken = [] { return controllerToken(); };
        services.showOperationError = [this](std::string title, std::exception_ptr error) {
            return recordOperationError(&errors, std::move(title), std::move(error));
        };
        services.presenter = [this] { return presenter; };
        services.startConnection = std::move(start);
        return std::make_shared<RemoteControllerShell>(std::move(services));
    }

    void signOut() {
        account.userId.reset();
        account.role.clear();
        // The generation moves on as well, so the account differs from the earlier one even if the
        // same user and role are put back.
        ++account.loginGeneration;
    }
};

inline const std::string kControllerDeviceId = "dev-42-ab";
inline const std::string kControllerSessionId = "sess-1234-5678-90ab-cdef";

inline RemoteScreenDeviceFacts readyDevice() { return RemoteScreenDeviceFacts{kControllerDeviceId, true, false, 2}; }

// The server's record of the session in `status`, active for 30 minutes
// from `now`.
inline Json remoteSessionAnswer(const std::string& status, const Instant& now,
                                const std::string& captureScope = "application",
                                std::optional<Instant> activeUntil = std::nullopt) {
    Json session{{"id", kControllerSessionId},    {"device_id", kControllerDeviceId}, {"status", status},
                 {"capture_scope", captureScope}, {"access_mode", "interactive"},     {"active_ttl_seconds", 1800}};
    // Only an active session carries an expiry. The default of 30 minutes agrees with the 1800
    // seconds above; activeUntil replaces it without changing that figure.
    if (status == "active") {
        session["active_expires_at"] = activeUntil.value_or(now + std::chrono::minutes(30)).toIso8601();
    }
    return session;
}

}  // namespace nurv::testing
