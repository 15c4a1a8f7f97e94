#pragma once
// The two sides of a remote support session on one base: the phase with its
// texts, the per-session timers (signal poll, expiry, server-check
// watchdog), the signalling state and the one end procedure that every way
// of ending goes through (the first trigger wins).

#include "core/async/await_ignoring_failures.h"
#include "core/async/keyed_serializer.h"
#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/errors/state_refusal_text.h"
#include "core/records/ice_restart_window.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_signaling_client.h"
#include "support/remote_signals.h"
#include "support/remote_video_renderer.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The phases of a session (RemoteSessionState of core/enums).
using RemoteSessionPhase = RemoteSessionState;

bool isSessionOver(RemoteSessionPhase phase);

// The earlier of the server's expiry and now plus 30 minutes, in UTC.
Instant capSessionExpiry(const Instant& serverExpiry, const Instant& now);

inline constexpr const char* kServerCheckUnavailable = "Серверная проверка удалённого доступа недоступна";
inline constexpr const char* kProtocolFailurePrefix = "Ошибка протокола удалённого сеанса: ";
// The status of a session the other side ended.
inline constexpr const char* kRemoteSideEndedStatus = "Удалённая сторона завершила сеанс";

// Where a session writes the steps of its road for the application's log:
// descriptions sent, candidates, connection states, phases. A line never
// holds a description, an address or a credential.
using RemoteSessionLog = std::function<void(const std::string& line)>;

class RemoteSessionNotifier : public std::enable_shared_from_this<RemoteSessionNotifier> {
public:
    RemoteSessionNotifier(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                          const Instant& serverExpiry, Clock& clock);
    virtual ~RemoteSessionNotifier() = default;
    RemoteSessionNotifier(const RemoteSessionNotifier&) = delete;
    RemoteSessionNotifier& operator=(const RemoteSessionNotifier&) = delete;

    const std::string& sessionId() const { return sessionId_; }
    RemoteSessionPhase phase() const { return phase_; }
    const std::string& statusText() const { return statusText_; }
    const std::optional<std::string>& detailText() const { return detailText_; }
    const Instant& expiresAt() const { return expiresAt_; }
    bool isOver() const { return isSessionOver(phase_); }
    bool isEnding() const { return ending_; }
    bool isDisposed() const { return disposed_; }
    int consecutivePollFailures() const { return consecutiveFailures_; }
    const SignalSequenceGuard& guard() const { return guard_; }
    // The end reason the end procedure used, once it started.
    const std::optional<RemoteSessionEndReason>& endReason() const { return endReason_; }

    void setSessionLog(RemoteSessionLog log) { log_ = std::move(log); }
    // "remote session <id>: <step>" to the log, when one is set.
    void logSessionStep(const std::string& step) const;
    // logSessionStep as the log of a shown failure.
    FailureLogLine sessionStepLog() const;

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    void setRemoteSessionPhase(RemoteSessionPhase phase, std::string statusText,
                               std::optional<std::string> detail = std::nullopt);

    void armSessionExpiry();
    void startSignalPolling();
    void armServerCheckWatchdog();
    QCoro::Task<void> runSignalPoll();
    QCoro::Task<void> applyPolledSignals(std::vector<ReceivedRemoteSignal> polled);
    QCoro::Task<void> sendSessionSignal(RemoteSignalKind kind, Json payload, std::optional<std::string> requestId,
                                        bool force);

    QCoro::Task<void> endRemoteSession(bool notifyPeer, std::string statusText, RemoteSessionEndReason reason,
                                       RemoteSessionPhase finalPhase, std::optional<std::string> detail);
    QCoro::Task<void> failRemoteSession(std::string detail);
    QCoro::Task<void> expireRemoteSession();
    QCoro::Task<void> expireOnServer();
    QCoro::Task<void> endByRemoteSide(RemoteSessionEndReason reason);
    QCoro::Task<void> endHostSessionByUser(RemoteSessionEndReason reason);
    void endRemoteSupportOnDispose();

protected:
    // A received signal, accepted by the guard: the side's handler.
    virtual QCoro::Task<void> handleSignal(ReceivedRemoteSignal signal) = 0;
    virtual void markActiveIfReady() = 0;
    // Step 3 of the end procedure: stop input and detach the channel.
    virtual void stopInputForEnd() {}
    virtual QCoro::Task<void> tearDownPeer() { co_return; }
    // The point computer tears its peer down before it notifies the peer.
    virtual bool tearsDownPeerFirst() const { return false; }
    virtual Duration waitAfterNotify() const { return Duration::zero(); }

    Clock& clock() { return *clock_; }
    RemoteSessionOperations& operations() { return *operations_; }

private:
    static QCoro::Task<void> finishEnd(std::shared_ptr<RemoteSessionNotifier> self, bool notifyPeer,
                                       std::string statusText, RemoteSessionEndReason reason,
                                       RemoteSessionPhase finalPhase, std::optional<std::string> detail);
    QCoro::Task<void> notifyPeerOfEnd(RemoteSessionEndReason reason);
    QCoro::Task<void> sendSignalNow(RemoteSignalKind kind, Json payload, std::optional<std::string> requestId,
                                    bool force);
    void scheduleNextPoll();
    void stopTimers();
    void notifyListeners();

    std::string sessionId_;
    std::shared_ptr<RemoteSessionOperations> operations_;
    SignalSequenceGuard guard_;
    Clock* clock_;
    Instant expiresAt_;
    RemoteSessionPhase phase_ = RemoteSessionPhase::idle;
    std::string statusText_ = "Не запущено";
    std::optional<std::string> detailText_;
    bool pollInFlight_ = false;
    bool pollingStarted_ = false;
    bool expiryArmed_ = false;
    bool ending_ = false;
    bool disposed_ = false;
    int consecutiveFailures_ = 0;
    TimerSlot pollTimer_;
    TimerSlot expiryTimer_;
    TimerSlot watchdog_;
    KeyedSerializer sendChain_;
    std::optional<Completion<void>> endDone_;
    std::optional<RemoteSessionEndReason> endReason_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    RemoteSessionLog log_;
};

// The WebRTC state both sides keep for their peer connection: candidates
// held back until this side's description went out (local) or the remote
// description was set (pending remote), at most 256 each.
struct RemotePeerCandidates {
    std::vector<RemoteIceCandidate> local;
    std::vector<RemoteIceCandidate> pendingRemote;
    bool remoteDescriptionApplied = false;
    bool localDescriptionSent = false;
    // Every candidate gathered here and received from the other side, for
    // the log and the reason a connection never formed.
    int gathered = 0;
    int received = 0;

    void clear() {
        local.clear();
        pendingRemote.clear();
    }
};

inline constexpr std::size_t kMaxHeldIceCandidates = 256;
inline constexpr Duration kPeerRecoveryLimit = std::chrono::seconds(120);

// What both sides of a session share about their peer connection: the
// WebRTC stack and ICE servers it is made with, the connection, the control
// channel, the held candidates and the recovery limit; the events every peer
// takes the same way (candidates, connection state, gathering), the
// candidates and hangup among the received signals, the first connection's
// limit, and the teardown of channel and connection.
class RemotePeerSession : public RemoteSessionNotifier {
public:
    const RemotePeerCandidates& candidates() const { return candidates_; }
    bool recoveryRunning() const { return recoveryTimer_.active(); }

protected:
    // Without a factory the installed WebRTC stack is used.
    RemotePeerSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                      const Instant& serverExpiry, Clock& clock,
                      std::shared_ptr<RemotePeerConnectionFactory> peerFactory, RemoteIceServerProvider iceServers);

    QCoro::Task<void> createRemotePeerConnection();
    // The handlers both sides bind alike; each side adds its track and data
    // channel handlers before setting them on the connection.
    RemotePeerEvents sharedPeerEvents();
    // A received candidate or hangup; false for the other kinds, which each
    // side takes itself.
    QCoro::Task<bool> takeCandidateOrHangup(ReceivedRemoteSignal signal);
    // A connection that never forms from now ends the session.
    void armFirstConnectionLimit();
    // The recovery a lost connection or a closed channel starts.
    virtual void startRecovery() = 0;
    // The connection is up again (or for the first time).
    virtual void onPeerConnected() = 0;
    // A closed control channel that is still the session's is let go.
    void dropClosedChannel(const std::weak_ptr<RemoteDataChannel>& channel);
    // Closes the control channel and the connection, and cancels the limit.
    void closeChannelAndPeer();

    std::shared_ptr<RemotePeerConnectionFactory> peerFactory_;
    RemoteIceServerProvider iceServers_;
    std::shared_ptr<RemotePeerConnection> peer_;
    std::shared_ptr<RemoteDataChannel> channel_;
    RemotePeerCandidates candidates_;
    TimerSlot recoveryTimer_;

private:
    void onConnectionState(RemotePeerConnectionState state);
};

// The point computer's side.
class RemoteHostSession final : public RemotePeerSession {
public:
    // Without a factory the installed WebRTC stack is used.
    RemoteHostSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                      const Instant& serverExpiry, Clock& clock, std::shared_ptr<RemoteInputInjector> injector,
                      RemoteCaptureOperation capture, std::shared_ptr<RemotePeerConnectionFactory> peerFactory,
                      RemoteIceServerProvider iceServers = {});

    QCoro::Task<void> startHostSession();
    // A received signal: the controller's offers (a repeated one is an ICE
    // restart), its candidates and its hangup.
    QCoro::Task<void> handleHostSignal(ReceivedRemoteSignal signal);
    QCoro::Task<void> tearDownHostPeer();
    // Messages are handled one at a time in arrival order.
    QCoro::Task<void> handleControlChannelMessage(RemoteDataChannelMessage message);
    void markHostActiveIfReady();
    // Connected, with an open control channel, the capture and the injector.
    bool hostReadyForControl() const;

    // The control data channel, once the peer connection opened it.
    void setControlDataChannel(std::shared_ptr<RemoteDataChannel> channel) { channel_ = std::move(channel); }
    const std::shared_ptr<RemoteDataChannel>& controlDataChannel() const { return channel_; }
    const std::shared_ptr<RemotePeerConnection>& peerConnection() const { return peer_; }
    bool replacementExpected() const { return replacement_.inProgress(); }
    // Why the injector refused the command that ended the session, if one did.
    const std::optional<std::string>& refusedInputReason() const { return refusedInputReason_; }

protected:
    QCoro::Task<void> handleSignal(ReceivedRemoteSignal signal) override { return handleHostSignal(std::move(signal)); }
    void markActiveIfReady() override { markHostActiveIfReady(); }
    void stopInputForEnd() override;
    QCoro::Task<void> tearDownPeer() override { return tearDownHostPeer(); }
    bool tearsDownPeerFirst() const override { return true; }

private:
    QCoro::Task<void> startSharing();
    void bindHostPeerEvents();
    QCoro::Task<void> answerOffer(std::string sdp);
    void onDataChannel(std::shared_ptr<RemoteDataChannel> channel);
    void onChannelState(std::weak_ptr<RemoteDataChannel> channel, RemoteDataChannelState state);
    void startRecovery() override;
    void onPeerConnected() override;
    // Held keys and buttons are released once, by the first of the end
    // procedure and the teardown.
    void releaseInputOnce();
    QCoro::Task<void> applyControlMessage(RemoteDataChannelMessage message);
    bool acceptsControlInput() const;
    QCoro::Task<void> recordActionOnce(RemoteActionRecord record);

    std::shared_ptr<RemoteInputInjector> injector_;
    RemoteCaptureOperation capture_;
    bool started_ = false;
    std::optional<RemoteCapture> captured_;
    std::optional<ControlChannelDecoder> decoder_;
    KeyedSerializer messageChain_;
    bool offerApplied_ = false;
    IceRestartWindow replacement_;
    bool inputReleased_ = false;
    std::optional<std::string> refusedInputReason_;
};

// The super-administrator's side.
class RemoteControllerSession final : public RemotePeerSession {
public:
    // Without a factory the installed WebRTC stack is used.
    RemoteControllerSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                            const Instant& serverExpiry, Clock& clock, RemoteIceServerProvider iceServers = {},
                            std::shared_ptr<RemotePeerConnectionFactory> peerFactory = nullptr);

    // The WebRTC start: renderer, peer connection, control channel, offer,
    // then the signal poll.
    QCoro::Task<void> startRemoteControllerSession();
    // Commands are sent one after another; a failure fails the session.
    QCoro::Task<void> sendControlCommand(RemoteInputCommand command);
    void markControllerActiveIfReady();
    // A received signal: the point computer's answers, candidates and hangup.
    QCoro::Task<void> handleControllerSignal(ReceivedRemoteSignal signal);
    QCoro::Task<void> tearDownControllerPeer();
    // One ICE restart attempt of the recovery (see the conditions there).
    QCoro::Task<void> iceRestart();

    void setPeerConnection(std::shared_ptr<RemotePeerConnection> peer) { peer_ = std::move(peer); }
    void setDataChannel(std::shared_ptr<RemoteDataChannel> channel) { channel_ = std::move(channel); }
    const std::shared_ptr<RemoteDataChannel>& dataChannel() const { return channel_; }
    void setRemoteVideoPresent(bool present) { remoteVideo_ = present; }
    // The renderer of the point computer's video; replaced when the peer
    // connection is made again, so the remote screen listens to the latest.
    void setRenderer(std::shared_ptr<RemoteVideoRenderer> renderer) { renderer_ = std::move(renderer); }
    std::shared_ptr<RemoteVideoRenderer> renderer() const { return renderer_; }
    std::int64_t lastSentSequence() const { return sendCounter_; }
    bool awaitingAnswer() const { return awaitingAnswer_; }

protected:
    QCoro::Task<void> handleSignal(ReceivedRemoteSignal signal) override {
        return handleControllerSignal(std::move(signal));
    }
    void markActiveIfReady() override { markControllerActiveIfReady(); }
    void stopInputForEnd() override;
    QCoro::Task<void> tearDownPeer() override { return tearDownControllerPeer(); }
    Duration waitAfterNotify() const override { return std::chrono::milliseconds(900); }

private:
    QCoro::Task<void> sendNow(RemoteInputCommand command);
    QCoro::Task<void> prepareConnection();
    void bindControllerPeerEvents();
    void openControlChannel();
    QCoro::Task<void> takeAnswer(std::string sdp);
    void onTrack(RemoteTrackEvent event);
    void onChannelState(std::weak_ptr<RemoteDataChannel> channel, RemoteDataChannelState state);
    void startRecovery() override;
    void onPeerConnected() override;
    bool mayRestart(bool channelRecreation) const;
    QCoro::Task<void> recreateControlChannel();
    QCoro::Task<void> sendRecoveryOffer(const char* emptyOfferText);

    bool started_ = false;
    std::shared_ptr<RemoteVideoRenderer> renderer_;
    std::shared_ptr<RemoteStreamRenderer> streamRenderer_;
    std::shared_ptr<RemoteMediaStream> remoteStream_;
    bool remoteVideo_ = false;
    std::int64_t sendCounter_ = 0;
    ControlChannelDecoder decoder_;
    KeyedSerializer sendCommandChain_;
    bool answerApplied_ = false;
    bool restartInProgress_ = false;
    bool awaitingAnswer_ = false;
    TimerSlot iceRestartTimer_;
};

}  // namespace nurv
