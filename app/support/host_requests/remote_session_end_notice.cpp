#include "support/host_requests/remote_session_end_notice.h"

#include "support/input/app_window_input_injector.h"
#include "support/peer/remote_peer_states.h"
#include "support/remote_session_notifier.h"

#include <QString>

namespace nurv {

namespace {

constexpr const char* kStoppedPrefix = "Удалённый сеанс остановлен: ";

// The reason after the prefix, starting in lower case.
std::string continuingReason(const std::string& detail) {
    QString text = QString::fromStdString(detail);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text.toStdString();
}

std::string stopReason(const RemoteHostSession& session, const std::string& detail) {
    if (const std::optional<std::string>& refused = session.refusedInputReason()) {
        return *refused == kAppWindowNotForeground ? "окно NURV не было активным, команда суперадмина отклонена"
                                                   : "получена недопустимая команда управления";
    }
    if (detail == kConnectionNotRecovered || detail == kConnectionClosed)
        return "связь с суперадмином прервалась и не восстановилась";
    if (detail == kConnectionNeverFormed) return "прямое соединение с суперадмином не установилось";
    return continuingReason(detail);
}

}  // namespace

std::string remoteSessionNoticeText(const RemoteHostSession& session) {
    const std::optional<std::string>& detail = session.detailText();
    const bool stopped = session.phase() == RemoteSessionPhase::failed;
    if (stopped && detail && !detail->empty()) return kStoppedPrefix + stopReason(session, *detail);
    return detail && !detail->empty() ? *detail : session.statusText();
}

}  // namespace nurv
