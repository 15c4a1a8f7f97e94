#include "support/remote_session_notifier.h"

#include "core/async/async_time.h"
#include "core/async/await_ignoring_failures.h"
#include "core/async/serial_chain.h"
#include "core/base/enum_text.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/errors/state_refusal_text.h"

#include <algorithm>
#include <chrono>

namespace nurv {

namespace {

constexpr auto kMaxSessionLength = std::chrono::minutes(30);
constexpr auto kServerCheckWindow = std::chrono::seconds(20);
constexpr auto kSignalPollPace = std::chrono::milliseconds(700);
constexpr auto kEndStepLimit = std::chrono::seconds(3);

bool isProtocolFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RemoteProtocolError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isSessionOver(RemoteSessionPhase phase) {
    return phase == RemoteSessionPhase::ended || phase == RemoteSessionPhase::expired ||
           phase == RemoteSessionPhase::failed;
}

Instant capSessionExpiry(const Instant& serverExpiry, const Instant& now) {
    const Instant cap = now.toUtc() + kMaxSessionLength;
    return std::min(serverExpiry.toUtc(), cap);
}

RemoteSessionNotifier::RemoteSessionNotifier(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                                             const Instant& serverExpiry, Clock& clock)
    : sessionId_(std::move(sessionId)),
      operations_(std::move(operations)),
      guard_(sessionId_),
      clock_(&clock),
      expiresAt_(capSessionExpiry(serverExpiry, clock.now())) {}

int RemoteSessionNotifier::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void RemoteSessionNotifier::removeListener(int id) { listeners_.erase(id); }

void RemoteSessionNotifier::notifyListeners() {
    if (disposed_) return;
    const std::map<int, std::function<void()>> listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

void RemoteSessionNotifier::setRemoteSessionPhase(RemoteSessionPhase phase, std::string statusText,
                                                  std::optional<std::string> detail) {
    // A change that changes nothing redraws nothing.
    if (phase == phase_ && statusText == statusText_ && detail == detailText_) return;
    const bool phaseChanged = phase != phase_;
    phase_ = phase;
    statusText_ = std::move(statusText);
    detailText_ = std::move(detail);
    if (phaseChanged)
        logSessionStep("phase " + std::string(enumValueName(phase_)) + (detailText_ ? ": " + *detailText_ : ""));
    notifyListeners();
}

void RemoteSessionNotifier::logSessionStep(const std::string& step) const {
    if (log_) log_("remote session " + sessionId_ + ": " + step);
}

FailureLogLine RemoteSessionNotifier::sessionStepLog() const {
    return [this](const std::string& line) { logSessionStep(line); };
}

void RemoteSessionNotifier::armSessionExpiry() {
    if (expiryArmed_ || isOver()) return;
    expiryArmed_ = true;
    const Duration delay = expiresAt_ - clock_->now();
    std::weak_ptr<RemoteSessionNotifier> weak = weak_from_this();
    if (delay > Duration::zero()) {
        expiryTimer_.startOneShot(*clock_, delay, [weak] {
            if (auto self = weak.lock()) runDetached(self->expireRemoteSession());
        });
    } else {
        runDetached(expireRemoteSession());
    }
}

void RemoteSessionNotifier::startSignalPolling() {
    if (pollingStarted_ || isOver() || ending_) return;
    pollingStarted_ = true;
    armServerCheckWatchdog();
    runDetached(runSignalPoll());
}

void RemoteSessionNotifier::armServerCheckWatchdog() {
    if (!pollingStarted_ || isOver() || ending_) return;
    std::weak_ptr<RemoteSessionNotifier> weak = weak_from_this();
    watchdog_.startOneShot(*clock_, kServerCheckWindow, [weak] {
        auto self = weak.lock();
        if (!self || !self->pollingStarted_ || self->isOver() || self->ending_) return;
        runDetached(self->failRemoteSession(kServerCheckUnavailable));
    });
}

QCoro::Task<void> RemoteSessionNotifier::runSignalPoll() {
    if (!pollingStarted_ || pollInFlight_ || isOver() || ending_) co_return;
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    pollInFlight_ = true;
    std::optional<SignalPollResult> result;
    std::exception_ptr pollFailure;
    try {
        result.emplace(co_await operations_->pollSignals(sessionId_, guard_.lastAcceptedSequence()));
    } catch (...) {
        pollFailure = std::current_exception();
    }
    if (ending_) {
        pollInFlight_ = false;
        co_return;
    }
    if (pollFailure) {
        if (isProtocolFailure(pollFailure)) {
            runDetached(failRemoteSession(kProtocolFailurePrefix +
                                          personRefusalShown(pollFailure, "signal poll refused:", sessionStepLog())));
        } else {
            const bool first = consecutiveFailures_ == 0;
            ++consecutiveFailures_;
            if (first && !isOver() && !ending_) {
                setRemoteSessionPhase(RemoteSessionPhase::connecting,
                                      "Связь с сервером прервалась — повторяем проверку доступа…");
            }
        }
    } else if (!isOver()) {
        std::exception_ptr stepFailure;
        try {
            switch (result->status) {
                case RemoteServerSessionStatus::active:
                    armServerCheckWatchdog();
                    if (result->received.size() > kSignalsPerPoll) {
                        throw RemoteProtocolError("signal poll returned too many messages");
                    }
                    co_await applyPolledSignals(result->received);
                    consecutiveFailures_ = 0;
                    if (!isOver() && !ending_) markActiveIfReady();
                    break;
                case RemoteServerSessionStatus::pending:
                    throw RemoteProtocolError("active runtime received a pending server session");
                case RemoteServerSessionStatus::expired:
                    runDetached(expireOnServer());
                    break;
                case RemoteServerSessionStatus::rejected:
                case RemoteServerSessionStatus::ended:
                    runDetached(endByRemoteSide(parseEndReasonLenient(result->endReason.value_or(""))));
                    break;
            }
        } catch (...) {
            stepFailure = std::current_exception();
        }
        if (stepFailure) {
            const std::string detail =
                isProtocolFailure(stepFailure)
                    ? kProtocolFailurePrefix + personRefusalShown(stepFailure, "signal step refused:", sessionStepLog())
                    : std::string("Не удалось обработать сигнал WebRTC");
            runDetached(failRemoteSession(detail));
        }
    }
    pollInFlight_ = false;
    if (pollingStarted_ && !isOver() && !ending_) scheduleNextPoll();
}

void RemoteSessionNotifier::scheduleNextPoll() {
    const int exponent = std::min(consecutiveFailures_, 3);
    const Duration delay = kSignalPollPace * (1 << exponent);
    std::weak_ptr<RemoteSessionNotifier> weak = weak_from_this();
    pollTimer_.startOneShot(*clock_, delay, [weak] {
        if (auto self = weak.lock()) runDetached(self->runSignalPoll());
    });
}

QCoro::Task<void> RemoteSessionNotifier::applyPolledSignals(std::vector<ReceivedRemoteSignal> polled) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    std::stable_sort(polled.begin(), polled.end(), [](const ReceivedRemoteSignal& a, const ReceivedRemoteSignal& b) {
        return a.sequence < b.sequence;
    });
    for (ReceivedRemoteSignal& signal : polled) {
        if (ending_ || isOver()) co_return;
        if (!guard_.acceptReceivedSignal(signal)) continue;
        co_await handleSignal(std::move(signal));
    }
}

QCoro::Task<void> RemoteSessionNotifier::sendSessionSignal(RemoteSignalKind kind, Json payload,
                                                           std::optional<std::string> requestId, bool force) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    auto send = [self, kind, payload, requestId, force] {
        return self->sendSignalNow(kind, payload, requestId, force);
    };
    co_await runSeriallyOnChain<void>(sendChain_, std::move(send));
}

QCoro::Task<void> RemoteSessionNotifier::sendSignalNow(RemoteSignalKind kind, Json payload,
                                                       std::optional<std::string> requestId, bool force) {
    if ((isOver() || ending_) && !force) throw StateError("remote session is no longer signaling");
    std::shared_ptr<RemoteSessionOperations> operations = operations_;
    const RemoteSignal signal =
        buildRemoteSignal(sessionId_, requestId.value_or(newRemoteRequestId()), kind, std::move(payload));
    auto post = [operations, signal] { return operations->sendSignal(signal); };
    co_await retryOnce(clock_, std::move(post));
}

void RemoteSessionNotifier::stopTimers() {
    pollTimer_.cancel();
    expiryTimer_.cancel();
    watchdog_.cancel();
}

QCoro::Task<void> RemoteSessionNotifier::endRemoteSession(bool notifyPeer, std::string statusText,
                                                          RemoteSessionEndReason reason, RemoteSessionPhase finalPhase,
                                                          std::optional<std::string> detail) {
    if (endDone_) {
        Completion<void> running = *endDone_;
        co_await running;
        co_return;
    }
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    Completion<void> done;
    endDone_ = done;
    endReason_ = reason;
    ending_ = true;
    pollingStarted_ = false;
    stopTimers();
    stopInputForEnd();
    if (finalPhase == RemoteSessionPhase::failed || finalPhase == RemoteSessionPhase::expired) {
        setRemoteSessionPhase(finalPhase, statusText, detail);
    } else {
        setRemoteSessionPhase(RemoteSessionPhase::ending, "Завершение сеанса…");
    }
    runDetached(finishEnd(self, notifyPeer, std::move(statusText), reason, finalPhase, std::move(detail)));
    co_await done;
}

QCoro::Task<void> RemoteSessionNotifier::finishEnd(std::shared_ptr<RemoteSessionNotifier> self, bool notifyPeer,
                                                   std::string statusText, RemoteSessionEndReason reason,
                                                   RemoteSessionPhase finalPhase, std::optional<std::string> detail) {
    bool tornDown = false;
    if (self->tearsDownPeerFirst()) {
        try {
            co_await self->tearDownPeer();
            tornDown = true;
        } catch (...) {
        }
    }
    if (notifyPeer) {
        co_await self->notifyPeerOfEnd(reason);
        if (self->waitAfterNotify() > Duration::zero()) co_await sleepFor(self->clock_, self->waitAfterNotify());
    }
    if (!tornDown) {
        try {
            co_await self->tearDownPeer();
        } catch (...) {
        }
    }
    self->setRemoteSessionPhase(finalPhase, std::move(statusText), std::move(detail));
    self->endDone_->setValue();
}

QCoro::Task<void> RemoteSessionNotifier::notifyPeerOfEnd(RemoteSessionEndReason reason) {
    const std::string requestId = newRemoteRequestId();
    const std::string word = remoteEndReasonWord(reason);
    try {
        Json payload = Json{{"reason", word}};
        QCoro::Task<void> hangup = sendSessionSignal(RemoteSignalKind::hangup, std::move(payload), requestId, true);
        co_await withDeadline(clock_, kEndStepLimit, std::move(hangup));
    } catch (...) {
    }
    std::shared_ptr<RemoteSessionOperations> operations = operations_;
    const std::string sessionId = sessionId_;
    try {
        auto end = [operations, sessionId, word, requestId] {
            return operations->endSession(sessionId, word, requestId);
        };
        QCoro::Task<void> ending = retryOnce(clock_, std::move(end));
        co_await withDeadline(clock_, kEndStepLimit, std::move(ending));
    } catch (...) {
    }
}

QCoro::Task<void> RemoteSessionNotifier::failRemoteSession(std::string detail) {
    return endRemoteSession(true, "Удалённый сеанс остановлен", RemoteSessionEndReason::connectionFailed,
                            RemoteSessionPhase::failed, std::move(detail));
}

QCoro::Task<void> RemoteSessionNotifier::expireRemoteSession() {
    return endRemoteSession(true, "Срок удалённого сеанса истёк", RemoteSessionEndReason::userFinished,
                            RemoteSessionPhase::expired, std::nullopt);
}

QCoro::Task<void> RemoteSessionNotifier::expireOnServer() {
    return endRemoteSession(false, "Срок удалённого сеанса истёк на сервере", RemoteSessionEndReason::userFinished,
                            RemoteSessionPhase::expired, std::nullopt);
}

QCoro::Task<void> RemoteSessionNotifier::endByRemoteSide(RemoteSessionEndReason reason) {
    return endRemoteSession(false, kRemoteSideEndedStatus, reason, RemoteSessionPhase::ended, std::nullopt);
}

QCoro::Task<void> RemoteSessionNotifier::endHostSessionByUser(RemoteSessionEndReason reason) {
    return endRemoteSession(true, "Сеанс завершён", reason, RemoteSessionPhase::ended, std::nullopt);
}

void RemoteSessionNotifier::endRemoteSupportOnDispose() {
    if (!ending_) {
        runDetached(endRemoteSession(false, "Сеанс закрыт", RemoteSessionEndReason::userFinished,
                                     RemoteSessionPhase::ended, std::nullopt));
    }
    disposed_ = true;
    listeners_.clear();
}

// --- point computer ---

RemoteHostSession::RemoteHostSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                                     const Instant& serverExpiry, Clock& clock,
                                     std::shared_ptr<RemoteInputInjector> injector, RemoteCaptureOperation capture,
                                     std::shared_ptr<RemotePeerConnectionFactory> peerFactory,
                                     RemoteIceServerProvider iceServers)
    : RemotePeerSession(std::move(sessionId), std::move(operations), serverExpiry, clock, std::move(peerFactory),
                        std::move(iceServers)),
      injector_(std::move(injector)),
      capture_(std::move(capture)),
      replacement_(clock) {
    setRemoteSessionPhase(RemoteSessionPhase::awaitingConsent, "Ожидание подтверждения сотрудника");
}

QCoro::Task<void> RemoteHostSession::startHostSession() {
    if (started_ || phase() != RemoteSessionPhase::awaitingConsent) {
        throw StateError("remote target session was already accepted");
    }
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    started_ = true;
    armSessionExpiry();
    if (isOver()) co_return;
    setRemoteSessionPhase(RemoteSessionPhase::preparing, "Подготовка трансляции окна…");
    bool failed = false;
    try {
        co_await startSharing();
    } catch (...) {
        failed = true;
    }
    if (failed) co_await failRemoteSession("Не удалось безопасно запустить трансляцию окна приложения");
}

QCoro::Task<void> RemoteHostSession::startSharing() {
    if (!injector_ || !injector_->isAvailable()) {
        throw RemoteProtocolError("application-window input adapter is unavailable");
    }
    RemoteCapture capture = co_await capture_(newRemoteRequestId());
    if (capture.audioTracks != 0 || capture.videoTracks != 1 || capture.clientWidth < 1 || capture.clientHeight < 1) {
        throw RemoteProtocolError("capture is not one app-window video stream");
    }
    if (!injector_->isAvailable()) throw RemoteProtocolError("application-window target changed during capture");
    captured_ = capture;
    if (isOver() || isEnding()) co_return;
    co_await createRemotePeerConnection();
    if (isOver() || isEnding()) co_return;
    decoder_.emplace(sessionId(), clock());
    bindHostPeerEvents();
    peer_->addVideoTrack(*captured_);
    if (!peer_->applyVideoQualityParameters()) {
        throw RemoteProtocolError("WebRTC rejected desktop video quality parameters");
    }
    setRemoteSessionPhase(RemoteSessionPhase::waitingForPeer, "Ожидание подключения суперадмина…");
    startSignalPolling();
}

bool RemoteHostSession::hostReadyForControl() const {
    return peer_ && peer_->isConnected() && channel_ && channel_->isOpen() && captured_ && injector_ &&
           injector_->isAvailable() && consecutivePollFailures() == 0;
}

void RemoteHostSession::markHostActiveIfReady() {
    if (isOver() || isEnding() || !hostReadyForControl()) return;
    recoveryTimer_.cancel();
    setRemoteSessionPhase(RemoteSessionPhase::active, "Суперадмин подключён — управление активно");
}

void RemoteHostSession::stopInputForEnd() {
    releaseInputOnce();
    if (channel_) channel_->detachHandlers();
}

QCoro::Task<void> RemoteHostSession::handleControlChannelMessage(RemoteDataChannelMessage message) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    auto* host = this;
    auto apply = [self, host, message] { return host->applyControlMessage(message); };
    co_await runSeriallyOnChain<void>(messageChain_, std::move(apply));
}

QCoro::Task<void> RemoteHostSession::recordActionOnce(RemoteActionRecord record) {
    co_await operations().recordAction(std::move(record));
}

bool RemoteHostSession::acceptsControlInput() const {
    return !isEnding() && !isOver() && !inputReleased_ && phase() == RemoteSessionPhase::active;
}

QCoro::Task<void> RemoteHostSession::applyControlMessage(RemoteDataChannelMessage message) {
    if (!acceptsControlInput()) co_return;
    std::exception_ptr failure;
    try {
        if (message.binary) throw RemoteProtocolError("binary control messages are forbidden");
        const RemoteInputCommand command = decoder_->decodeControlMessage(message.text);
        const RemoteActionRecord record =
            makeRemoteActionRecord(sessionId(), newRemoteRequestId(), remoteActionTypeOf(command));
        try {
            auto* host = this;
            auto audit = [host, record] { return host->recordActionOnce(record); };
            co_await retryOnce(&clock(), std::move(audit));
        } catch (...) {
            throw RemoteProtocolError("action audit could not be queued");
        }
        // The session may have ended while the audit waited (consent revoked,
        // held input released): the command is dropped, never injected.
        if (!acceptsControlInput()) co_return;
        const InjectionResult result = injector_->inject(command);
        if (!result.accepted) {
            // Why the session ends, for the log: the person reads only that
            // a command was not valid.
            logSessionStep("input refused: " + result.reason.value_or("unknown"));
            refusedInputReason_ = result.reason.value_or("unknown");
            throw RemoteProtocolError("application input rejected after durable audit: " +
                                      result.reason.value_or("unknown"));
        }
    } catch (const RemoteProtocolError& error) {
        // Why the session ends, for the log (an injection's refusal is
        // logged above).
        if (!refusedInputReason_) logSessionStep(std::string("control message refused: ") + error.what());
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isOver()) co_await failRemoteSession("Получена недопустимая команда управления");
}

void RemoteHostSession::releaseInputOnce() {
    if (!injector_ || inputReleased_) return;
    inputReleased_ = true;
    injector_->releaseHeldInput();
}

// --- super-administrator's computer ---

RemoteControllerSession::RemoteControllerSession(std::string sessionId,
                                                 std::shared_ptr<RemoteSessionOperations> operations,
                                                 const Instant& serverExpiry, Clock& clock,
                                                 RemoteIceServerProvider iceServers,
                                                 std::shared_ptr<RemotePeerConnectionFactory> peerFactory)
    : RemotePeerSession(sessionId, std::move(operations), serverExpiry, clock, std::move(peerFactory),
                        std::move(iceServers)),
      decoder_(sessionId, clock) {}

QCoro::Task<void> RemoteControllerSession::sendControlCommand(RemoteInputCommand command) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    auto* controller = this;
    auto send = [self, controller, command] { return controller->sendNow(command); };
    co_await runSeriallyOnChain<void>(sendCommandChain_, std::move(send));
}

QCoro::Task<void> RemoteControllerSession::sendNow(RemoteInputCommand command) {
    std::exception_ptr failure;
    try {
        if (phase() != RemoteSessionPhase::active || isEnding() || isOver()) {
            throw StateError("remote control channel is not active");
        }
        if (!channel_ || !channel_->isOpen()) throw StateError("remote control data channel is not open");
        ++sendCounter_;
        const std::string text = encodeControlMessage(command, sendCounter_, sessionId());
        decoder_.decodeControlMessage(text);
        channel_->sendText(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!isOver()) runDetached(failRemoteSession("Команда управления не была отправлена"));
    std::rethrow_exception(failure);
}

void RemoteControllerSession::markControllerActiveIfReady() {
    if (isOver() || isEnding()) return;
    if (!peer_ || !peer_->isConnected() || !channel_ || !channel_->isOpen() || !remoteVideo_ ||
        consecutivePollFailures() != 0) {
        return;
    }
    recoveryTimer_.cancel();
    iceRestartTimer_.cancel();
    awaitingAnswer_ = false;
    setRemoteSessionPhase(RemoteSessionPhase::active, "Удалённое управление активно");
}

void RemoteControllerSession::stopInputForEnd() {
    if (channel_) channel_->detachHandlers();
}

}  // namespace nurv
