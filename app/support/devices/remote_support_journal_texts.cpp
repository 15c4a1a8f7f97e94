#include "support/devices/remote_support_journal_texts.h"

#include "core/base/text.h"
#include "support/devices/support_devices.h"

#include <algorithm>
#include <map>

namespace nurv {

std::string shortSupportId(const std::string& id) {
    const std::string text = trimText(id);
    if (codePointCount(text) <= 12) return text;
    std::size_t end = 0;
    for (int taken = 0; taken < 8; ++taken) end += decodeUtf8At(text, end).length;
    return text.substr(0, end) + "…";
}

std::string remoteSessionStatusText(const std::string& status) {
    if (status == "pending") return "Ожидает";
    if (status == "active") return "Идёт";
    if (status == "rejected") return "Отклонён";
    if (status == "expired") return "Истёк";
    if (status == "ended") return "Завершён";
    return status.empty() ? "Неизвестно" : status;
}

std::string remoteSessionEndReasonText(const std::string& reasonCode) {
    static const std::map<std::string, std::string> texts = {
        {"user_finished", "завершено пользователем"},        {"peer_disconnected", "потеряно соединение"},
        {"connection_failed", "ошибка подключения"},         {"consent_revoked", "сотрудник отозвал согласие"},
        {"pending_timeout", "сотрудник не ответил вовремя"}, {"active_timeout", "истёк срок сеанса"},
    };
    const auto found = texts.find(reasonCode);
    return found == texts.end() ? reasonCode : found->second;
}

std::string remoteActionKindText(const std::string& actionType) {
    static const std::map<std::string, std::string> texts = {
        {"pointer", "указатель"},    {"keyboard", "клавиатура"}, {"scroll", "прокрутка"},
        {"navigation", "навигация"}, {"focus", "фокус окна"},
    };
    const auto found = texts.find(actionType);
    return found == texts.end() ? actionType : found->second;
}

std::string auditEventTitle(const std::string& eventType) {
    static const std::map<std::string, std::string> titles = {
        {"requested", "Запрошено подключение"}, {"accepted", "Подключение подтверждено"},
        {"rejected", "Подключение отклонено"},  {"pending_expired", "Запрос истёк"},
        {"active_expired", "Сеанс истёк"},      {"ended", "Сеанс завершён"},
        {"control_action", "Управление окном"},
    };
    const auto found = titles.find(eventType);
    if (found != titles.end()) return found->second;
    return eventType.empty() ? "Событие" : eventType;
}

AuditEventIcon auditEventIcon(const std::string& eventType) {
    if (eventType == "accepted") return AuditEventIcon::accepted;
    if (eventType == "rejected") return AuditEventIcon::blocked;
    if (eventType == "pending_expired" || eventType == "active_expired") return AuditEventIcon::timerOff;
    if (eventType == "ended") return AuditEventIcon::stopped;
    if (eventType == "control_action") return AuditEventIcon::mouse;
    return AuditEventIcon::information;
}

std::string auditEventActorText(const RemoteSupportAuditEvent& event, const RemoteSupportSession& session) {
    const std::string actor = toLowerText(event.actorType);
    if (actor == "controller") {
        const std::string name = event.actorUserName.value_or(session.controllerName);
        const std::string userId = shortSupportId(event.actorUserId.value_or(session.controllerUserId));
        return name.empty() ? "Пользователь: " + userId : "Пользователь: " + name + " · " + userId;
    }
    if (actor == "device") {
        const std::string deviceId = shortSupportId(event.actorDeviceId.value_or(event.targetDeviceId));
        return event.actorDeviceName ? "Устройство: " + *event.actorDeviceName + " · " + deviceId
                                     : "Устройство: " + deviceId;
    }
    if (actor == "system") return "Система сервера";
    return "Источник: " + (event.actorType.empty() ? std::string("не указан") : event.actorType);
}

std::vector<std::string> auditEventDetailLines(const RemoteSupportAuditEvent& event) {
    std::vector<std::string> lines;
    if (!event.reasonCode.empty()) lines.push_back("Причина: " + remoteSessionEndReasonText(event.reasonCode));
    if (!event.actionType.empty())
        lines.push_back("Действия: " + remoteActionKindText(event.actionType) + " — " +
                        std::to_string(event.actionCount));
    if (event.durationMs > 0) lines.push_back("Длительность: " + std::to_string(event.durationMs) + " мс");
    if (event.requestId) lines.push_back("Запрос: " + *event.requestId);
    return lines;
}

std::string remoteSessionRowTitle(const RemoteSupportSession& session) {
    if (!session.controllerName.empty()) return session.controllerName;
    return "Суперадмин " + shortSupportId(session.controllerUserId);
}

std::string remoteSessionRowSubtitle(const RemoteSupportSession& session) {
    return "Устройство " + shortSupportId(session.deviceId) + "\n" + formatSupportTimestamp(session.createdAt);
}

std::vector<RemoteSupportAuditEvent> sortSupportAuditEvents(std::vector<RemoteSupportAuditEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const RemoteSupportAuditEvent& a, const RemoteSupportAuditEvent& b) {
                         if (a.occurredAt.has_value() != b.occurredAt.has_value()) return a.occurredAt.has_value();
                         if (a.occurredAt && *a.occurredAt != *b.occurredAt) return *a.occurredAt > *b.occurredAt;
                         return a.id > b.id;
                     });
    return events;
}

std::vector<RemoteSupportAuditEvent> mergeSupportAuditEvents(const std::vector<RemoteSupportAuditEvent>& shown,
                                                             const std::vector<RemoteSupportAuditEvent>& page) {
    std::vector<RemoteSupportAuditEvent> merged;
    for (const RemoteSupportAuditEvent& event : shown) {
        const bool replaced = std::any_of(page.begin(), page.end(),
                                          [&event](const RemoteSupportAuditEvent& e) { return e.id == event.id; });
        if (!replaced) merged.push_back(event);
    }
    merged.insert(merged.end(), page.begin(), page.end());
    return sortSupportAuditEvents(std::move(merged));
}

void orderRemoteSessionEvents(std::vector<RemoteSupportAuditEvent>& events) {
    events = sortSupportAuditEvents(std::move(events));
}

void orderRemoteSessions(std::vector<RemoteSupportSession>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const RemoteSupportSession& a, const RemoteSupportSession& b) {
                         if (a.createdAt.has_value() != b.createdAt.has_value()) return a.createdAt.has_value();
                         return a.createdAt && *a.createdAt > *b.createdAt;
                     });
}

}  // namespace nurv
