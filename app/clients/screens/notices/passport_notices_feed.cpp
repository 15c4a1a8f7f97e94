#include "clients/screens/notices/passport_notices_feed.h"

#include "clients/notices/passport_change_notice.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/redaction.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"

#include <exception>
#include <set>

namespace nurv {
namespace {

struct NoticeDevice {
    std::string id;
    std::string key;
};

QCoro::Task<NoticeDevice> ensureNoticeDevice(AppShellRuntime* runtime) {
    co_await runtime->sync.ensureSyncDeviceRegistration();
    const std::optional<DeviceSession> device = runtime->services.authSessions.get().loadDeviceSession();
    if (!device) throw StateError("Устройство не зарегистрировано.");
    co_return NoticeDevice{device->deviceId, device->deviceKey};
}

std::string noticeIdOf(const Json& notice) {
    const Json* id = findMember(notice, "id");
    return id == nullptr ? std::string() : parsePassportChangeNotice(notice).id;
}

}  // namespace

std::vector<Json> PassportNoticesFeed::notices() const {
    return noticesLogin_ == runtime_.state.loginGeneration() ? notices_ : std::vector<Json>{};
}

void PassportNoticesFeed::removeNotice(const std::string& noticeId) {
    std::erase_if(notices_, [&noticeId](const Json& notice) { return noticeIdOf(notice) == noticeId; });
}

bool PassportNoticesFeed::mayFetch() const {
    const AppShellState& state = runtime_.state;
    const std::optional<LoginRecord>& login = state.loginRecord();
    return state.mounted() && login && isSuperAdminRoleWord(login->role) && state.backend == BackendKind::next &&
           state.apiStatus != ApiConnectionStatus::offline && !inFlight_ && runtime_.services.mainApi.isSet() &&
           runtime_.services.authSessions.isSet();
}

void PassportNoticesFeed::appendDebugLog(const std::string& line) {
    // The server's text may echo what it was sent; secrets never reach the log.
    runtime_.state.appendDebugLog(redactSecretText(line));
}

QCoro::Task<void> PassportNoticesFeed::refreshPassportChangeNotices(bool force) {
    if (!mayFetch()) co_return;
    AppShellRuntime* runtime = &runtime_;
    const std::int64_t login = runtime->state.loginGeneration();
    const Duration now = runtime->state.clock().monotonic();
    // The spacing belongs to one login: a sign-out forgets the last start.
    if (!force && lastFetchStart_ && lastFetchLogin_ == login && now - *lastFetchStart_ < kPassportNoticesSpacing)
        co_return;
    const std::optional<AuthSession> session = co_await runtime->services.authSessions.get().loadAuthSession();
    if (!session || trimText(session->tokens.accessToken).empty() || !mayFetch()) co_return;
    inFlight_ = true;
    lastFetchStart_ = now;
    lastFetchLogin_ = login;
    std::string failure;
    try {
        const NoticeDevice device = co_await ensureNoticeDevice(runtime);
        std::vector<Json> fetched =
            co_await fetchPassportChangeNotices(runtime->services.mainApi.get(), device.id, device.key);
        if (runtime->state.mounted() && runtime->state.loginGeneration() == login) {
            std::set<std::string> held;
            for (const Json& notice : notices()) held.insert(noticeIdOf(notice));
            bool announced = false;
            for (const Json& notice : fetched) announced = announced || !held.contains(noticeIdOf(notice));
            AppShellState& state = runtime->state;
            state.applyChange([this, &state, &fetched, announced, login] {
                notices_ = std::move(fetched);
                noticesLogin_ = login;
                if (announced) {
                    state.postStatus("Изменения паспортов: " + std::to_string(notices_.size()) +
                                     " — «Быстрые действия» → «Изменения паспортов».");
                }
            });
        }
    } catch (const std::exception& error) {
        failure = personErrorText(error);
        if (failure.empty()) failure = "unknown error";
    }
    if (!failure.empty()) appendDebugLog("passport notices unavailable: " + failure);
    inFlight_ = false;
}

QCoro::Task<void> PassportNoticesFeed::markRead(std::string noticeId) {
    AppShellRuntime* runtime = &runtime_;
    const NoticeDevice device = co_await ensureNoticeDevice(runtime);
    co_await markPassportChangeNoticeRead(runtime->services.mainApi.get(), noticeId, device.id, device.key);
}

}  // namespace nurv
