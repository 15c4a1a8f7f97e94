#pragma once
// The two sides of a remote support session on one base: the phase with its
// texts, the per-session timers (signal poll, expiry, server-check
// watchdog), the signalling state and the one end procedure that every way
// of ending goes through (the first trigger wins).

#include "core/async/keyed_serializer.h"
#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_signaling_client.h"
#include "support/remote_signals.h"
#include "support/remote_video_renderer.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The phases of a session (RemoteSessionState of core/enums).
using RemoteSessionPhase = RemoteSessionState;

bool isSessionOver(RemoteSessionPhase phase);

// The earlier of the server's expiry and now plus 30 minutes, in UTC.
Instant capSessionExpiry(const Instant& serverExpiry, const Instant& now);

inline constexpr const char* kServerCheckUnavailable = "Серверная проверка удалённого доступа недоступна";
inline constexpr const char* kProtocolFailurePrefix = "Ошибка протокола удалённого сеанса: ";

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
    // What both sides do with a hangup: the remote side ended the session.
    // True when the signal was one.
    bool endOnHangup(const ReceivedRemoteSignal& signal);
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
};

// The point computer's side.
class RemoteHostSession final : public RemoteSessionNotifier {
public:
    RemoteHostSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                      const Instant& serverExpiry, Clock& clock, std::shared_ptr<RemoteInputInjector> injector,
                      RemoteCaptureOperation capture, std::shared_ptr<RemotePeerConnectionFactory> peerFactory);

    QCoro::Task<void> startHostSession();
    // A received signal: a hangup ends the session; offers and candidates
    // are the peer connection's (they come with the WebRTC stack).
    QCoro::Task<void> handleHostSignal(ReceivedRemoteSignal signal);
    QCoro::Task<void> tearDownHostPeer();
    // Messages are handled one at a time in arrival order.
    QCoro::Task<void> handleControlChannelMessage(RemoteDataChannelMessage message);
    void markHostActiveIfReady();

    // The control data channel, once the peer connection opened it.
    void setControlDataChannel(std::shared_ptr<RemoteDataChannel> channel) { channel_ = std::move(channel); }
    const std::shared_ptr<RemotePeerConnection>& peerConnection() const { return peer_; }

protected:
    QCoro::Task<void> handleSignal(ReceivedRemoteSignal signal) override { return handleHostSignal(std::move(signal)); }
    void markActiveIfReady() override { markHostActiveIfReady(); }
    void stopInputForEnd() override;
    QCoro::Task<void> tearDownPeer() override { return tearDownHostPeer(); }
    bool tearsDownPeerFirst() const override { return true; }

private:
    QCoro::Task<void> startSharing();
    QCoro::Task<void> applyControlMessage(RemoteDataChannelMessage message);
    QCoro::Task<void> recordActionOnce(RemoteActionRecord record);

    std::shared_ptr<RemoteInputInjector> injector_;
    RemoteCaptureOperation capture_;
    std::shared_ptr<RemotePeerConnectionFactory> peerFactory_;
    bool started_ = false;
    std::optional<RemoteCapture> captured_;
    std::shared_ptr<RemotePeerConnection> peer_;
    std::shared_ptr<RemoteDataChannel> channel_;
    std::optional<ControlChannelDecoder> decoder_;
    KeyedSerializer messageChain_;
};

// The super-administrator's side, as far as the control channel goes.
class RemoteControllerSession final : public RemoteSessionNotifier {
public:
    RemoteControllerSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                            const Instant& serverExpiry, Clock& clock);

    // Commands are sent one after another; a failure fails the session.
    QCoro::Task<void> sendControlCommand(RemoteInputCommand command);
    void markControllerActiveIfReady();
    // A received signal: a hangup ends the session; answers and candidates
    // are the peer connection's (they come with the WebRTC stack).
    QCoro::Task<void> handleControllerSignal(ReceivedRemoteSignal signal);
    QCoro::Task<void> tearDownControllerPeer();

    void setPeerConnection(std::shared_ptr<RemotePeerConnection> peer) { peer_ = std::move(peer); }
    void setDataChannel(std::shared_ptr<RemoteDataChannel> channel) { channel_ = std::move(channel); }
    void setRemoteVideoPresent(bool present) { remoteVideo_ = present; }
    // The renderer of the point computer's video; replaced when the peer
    // connection is made again, so the remote screen listens to the latest.
    void setRenderer(std::shared_ptr<RemoteVideoRenderer> renderer) { renderer_ = std::move(renderer); }
    std::shared_ptr<RemoteVideoRenderer> renderer() const { return renderer_; }
    std::int64_t lastSentSequence() const { return sendCounter_; }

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

    std::shared_ptr<RemotePeerConnection> peer_;
    std::shared_ptr<RemoteDataChannel> channel_;
    std::shared_ptr<RemoteVideoRenderer> renderer_;
    bool remoteVideo_ = false;
    std::int64_t sendCounter_ = 0;
    ControlChannelDecoder decoder_;
    KeyedSerializer sendCommandChain_;
};

}  // namespace nurv
