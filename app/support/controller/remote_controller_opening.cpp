#include "support/controller/remote_controller_opening.h"

#include "support/peer/remote_ice_config.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "session/records/role_words.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_admin_calls.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kOpeningFailedTitle = "Удалённый экран не открыт";

std::string withoutDashes(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text)
        if (c != '-') kept.push_back(c);
    return kept;
}

ApiClient& apiOf(const RemoteControllerShell& shell) {
    ApiClient* api = shell.services.api ? shell.services.api() : nullptr;
    if (api == nullptr) throw StateError("Нет соединения с сервером");
    return *api;
}

QCoro::Task<std::string> givenToken(std::string token) { co_return token; }

AccessTokenRefresher refresherOf(std::shared_ptr<RemoteScreenOpening> opening) {
    return [opening] { return remoteControllerToken(opening); };
}

RemoteScreenActions remoteScreenActionsFor(std::shared_ptr<RemoteScreenOpening> opening) {
    std::weak_ptr<RemoteControllerShell> shell = opening->shell;
    RemoteScreenActions actions;
    actions.start = [opening](RemoteSupportSession session) {
        return createRemoteControllerHandle(opening, std::move(session));
    };
    actions.poll = [opening](std::string sessionId) { return fetchActiveRemoteSession(opening, std::move(sessionId)); };
    actions.onClose = [shell] {
        if (std::shared_ptr<RemoteControllerShell> held = shell.lock()) cancelRemoteSupportWaits(*held);
    };
    return actions;
}

// The server session's end when the screen is gone; its failure is dropped.
QCoro::Task<void> endOpenedServerSession(std::shared_ptr<RemoteScreenOpening> opening, std::string sessionId) {
    try {
        ApiClient& api = apiOf(*opening->shell);
        RemoteSignalingClient::ControllerCredentials credentials{opening->latestToken, refresherOf(opening)};
        std::shared_ptr<RemoteSignalingClient> client = RemoteSignalingClient::forController(
            api, *opening->shell->services.clock, sessionId, std::move(credentials));
        const std::string requestId = remoteDialogCloseRequestId(sessionId);
        const std::string reason = "user_finished";
        co_await client->postControllerSessionEnd(sessionId, reason, requestId);
        co_await client->closeSignalingClient();
    } catch (...) {
    }
}

// Shows the screen and waits until it is gone; false when it was not shown.
QCoro::Task<bool> showRemoteScreenUntilClosed(std::shared_ptr<RemoteScreenOpening> opening,
                                              RemoteSupportSession session, std::shared_ptr<int> shownEntry) {
    RemoteControllerShell& shell = *opening->shell;
    if (!shell.account().shellMounted || !remoteAccountUnchanged(*opening)) co_return false;
    RemoteScreenPresenter* presenter = shell.services.presenter ? shell.services.presenter() : nullptr;
    if (presenter == nullptr) throw StateError("Удалённый экран недоступен в этом окне");
    auto screen = std::make_shared<RemoteScreenViewerState>(std::move(session), remoteScreenActionsFor(opening),
                                                            *shell.services.clock);
    const int entry = presenter->presentRemoteScreen(screen);
    if (entry < 0) throw StateError("Удалённый экран недоступен в этом окне");
    Completion<void> closed;
    shell.layerEntry = entry;
    shell.screenClosed = closed;
    *shownEntry = entry;
    co_await closed;
    co_return true;
}

}  // namespace

bool remoteAccountUnchanged(const RemoteScreenOpening& opening) {
    if (!opening.shell) return false;
    return remoteAccountUnchanged(opening.loginGeneration, opening.userId, opening.storeCounter,
                                  opening.shell->account());
}

std::string controllerRemoteSessionRequestId(const std::string& deviceId, const Instant& now) {
    return "remote-session-" + withoutDashes(deviceId) + "-" + std::to_string(now.microsSinceEpoch());
}

std::string remoteDialogCloseRequestId(const std::string& sessionId) {
    return "remote-dialog-close-" + withoutDashes(sessionId);
}

QCoro::Task<void> openRemoteScreen(std::shared_ptr<RemoteControllerShell> shell, RemoteScreenDeviceFacts device) {
    const std::int64_t generation = shell->account().loginGeneration;
    std::exception_ptr failure;
    try {
        if (shell->opening) {
            throw StateError("Удалённый экран уже открыт. Восстановите его из правого нижнего угла.");
        }
        const std::uint64_t mine = ++shell->openings;
        shell->opening = mine;
        std::exception_ptr inner;
        try {
            co_await startRemoteSupportAsController(shell, device);
        } catch (...) {
            inner = std::current_exception();
        }
        if (shell->opening == mine) shell->opening.reset();
        // The session's peer, frames and buffers go with their last holds,
        // on the loop's next turn at the latest.
        if (shell->services.returnFreedMemory && shell->services.clock != nullptr) {
            std::function<void()> giveBack = shell->services.returnFreedMemory;
            shell->services.clock->callAfter(Duration::zero(), [giveBack] { giveBack(); });
        }
        if (inner) std::rethrow_exception(inner);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const RemoteAccountSnapshot now = shell->account();
    if (!now.shellMounted || now.loginGeneration != generation || !shell->services.showOperationError) co_return;
    const std::string title = kOpeningFailedTitle;
    co_await shell->services.showOperationError(title, failure);
}

QCoro::Task<void> startRemoteSupportAsController(std::shared_ptr<RemoteControllerShell> shell,
                                                 RemoteScreenDeviceFacts device) {
    const RemoteAccountSnapshot account = shell->account();
    if (!account.userId || !isSuperAdminRoleWord(account.role)) {
        throw StateError("Удалённое управление доступно только суперадмину");
    }
    if (!device.online || device.protocolVersion <= 0) {
        throw StateError("Это устройство сейчас не готово к защищённой удалённой поддержке");
    }
    if (device.unattendedEnabled && device.protocolVersion < 2) {
        throw StateError("Сначала обновите NURV на этом устройстве до версии с поддержкой рабочего стола");
    }
    auto opening = std::make_shared<RemoteScreenOpening>();
    opening->shell = shell;
    opening->loginGeneration = account.loginGeneration;
    opening->userId = *account.userId;
    opening->storeCounter = account.sessionStoreCounter;
    const std::string token = co_await remoteControllerToken(opening);
    opening->firstToken = token;
    ApiClient& api = apiOf(*shell);
    const std::string requestId = controllerRemoteSessionRequestId(device.id, shell->services.clock->now());
    RemoteSupportSession session =
        co_await createControllerRemoteSession(api, token, device.id, requestId, kRemoteSessionActiveTtlSeconds);

    std::exception_ptr failure;
    auto shownEntry = std::make_shared<int>(-1);
    try {
        co_await showRemoteScreenUntilClosed(opening, session, shownEntry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*shownEntry >= 0 && shell->layerEntry == *shownEntry) cancelRemoteSupportWaits(*shell);
    co_await endOpenedServerSession(opening, session.id);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<RemoteSupportSession> createControllerRemoteSession(ApiClient& api, std::string accessToken,
                                                                std::string deviceId, std::string requestId,
                                                                std::int64_t activeTtlSeconds) {
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    options.body = Json{{"request_id", requestId}, {"active_ttl_seconds", activeTtlSeconds}};
    options.attempts = 1;
    options.timeout = std::chrono::seconds(10);
    const std::string path = "/api/support/devices/" + remoteSupportPathSegment(deviceId) + "/remote-sessions";
    const Json answer = co_await api.requestApiJson("POST", path, std::move(options));
    co_return parseRemoteSupportSession(answer);
}

QCoro::Task<std::string> remoteControllerToken(std::shared_ptr<RemoteScreenOpening> opening) {
    if (!remoteAccountUnchanged(*opening) || !opening->shell->services.accessToken) {
        throw StateError(kRemoteAccountChanged);
    }
    std::string token = co_await opening->shell->services.accessToken();
    if (!remoteAccountUnchanged(*opening)) throw StateError(kRemoteAccountChanged);
    opening->latestToken = token;
    co_return token;
}

QCoro::Task<RemoteSupportSession> fetchActiveRemoteSession(std::shared_ptr<RemoteScreenOpening> opening,
                                                           std::string sessionId) {
    const std::string token = co_await remoteControllerToken(opening);
    RemoteSupportAdminCalls::TokenRequest tokenRequest = [token] { return givenToken(token); };
    RemoteSupportAdminCalls calls(apiOf(*opening->shell), std::move(tokenRequest), *opening->shell->services.clock);
    const std::optional<std::int64_t> noCursor;
    RemoteSupportSessionDetail detail = co_await calls.fetchRemoteSessionDetail(sessionId, noCursor);
    if (!remoteAccountUnchanged(*opening)) throw StateError(kRemoteAccountChanged);
    co_return detail.session;
}

QCoro::Task<std::shared_ptr<RemoteControllerHandle>> createRemoteControllerHandle(
    std::shared_ptr<RemoteScreenOpening> opening, RemoteSupportSession session) {
    if (!remoteAccountUnchanged(*opening)) throw StateError(kRemoteAccountChanged);
    if (!session.activeExpiresAt) throw StateError("Сервер не вернул срок удалённого сеанса");
    RemoteControllerShell& shell = *opening->shell;
    Clock& clock = *shell.services.clock;
    RemoteSignalingClient::ControllerCredentials credentials{opening->firstToken, refresherOf(opening)};
    std::shared_ptr<RemoteSignalingClient> client =
        RemoteSignalingClient::forController(apiOf(shell), clock, session.id, std::move(credentials));
    auto controller = std::make_shared<RemoteControllerSession>(session.id, client, *session.activeExpiresAt, clock,
                                                                iceServerProviderOf(client));
    controller->setSessionLog(shell.services.log);
    RemoteControllerHandle::StartOperation start;
    if (RemoteControllerConnectionStart connect = shell.services.startConnection) {
        start = [connect, client](std::shared_ptr<RemoteControllerSession> started) {
            return connect(started, client);
        };
    }
    co_return makeRemoteControllerHandle(std::move(controller), std::move(client), std::move(start));
}

}  // namespace nurv
