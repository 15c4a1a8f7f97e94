// What the remote support journal says: short ids, statuses, end reasons,
// action kinds, event titles and actors, the event lines, the session row,
// and the order and merge of audit pages.

#include "support/devices/remote_support_journal_texts.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

std::optional<Instant> at(const char* text) { return Instant::parseIso8601(text); }

RemoteSupportAuditEvent event(std::int64_t id, std::optional<Instant> when, const char* type = "ended") {
    RemoteSupportAuditEvent e;
    e.id = id;
    e.occurredAt = when;
    e.eventType = type;
    return e;
}

std::vector<std::int64_t> idsOf(const std::vector<RemoteSupportAuditEvent>& events) {
    std::vector<std::int64_t> ids;
    for (const RemoteSupportAuditEvent& e : events) ids.push_back(e.id);
    return ids;
}

TEST(RemoteSupportJournalTextsTest, ShortIdsStatusesReasonsAndKinds) {
    const std::pair<const char*, const char*> ids[] = {
        {" 123456789012 ", "123456789012"},
        {"1234567890123", "12345678…"},
        {"устройство-кассы-1", "устройст…"},
        {"", ""},
    };
    for (const auto& [id, text] : ids) EXPECT_EQ(shortSupportId(id), text) << id;

    const std::pair<const char*, const char*> statuses[] = {
        {"pending", "Ожидает"}, {"active", "Идёт"},   {"rejected", "Отклонён"}, {"expired", "Истёк"},
        {"ended", "Завершён"},  {"paused", "paused"}, {"", "Неизвестно"},
    };
    for (const auto& [status, text] : statuses) EXPECT_EQ(remoteSessionStatusText(status), text) << status;

    const std::pair<const char*, const char*> reasons[] = {
        {"user_finished", "завершено пользователем"},
        {"peer_disconnected", "потеряно соединение"},
        {"connection_failed", "ошибка подключения"},
        {"consent_revoked", "сотрудник отозвал согласие"},
        {"pending_timeout", "сотрудник не ответил вовремя"},
        {"active_timeout", "истёк срок сеанса"},
        {"server_restart", "server_restart"},
    };
    for (const auto& [code, text] : reasons) EXPECT_EQ(remoteSessionEndReasonText(code), text) << code;

    const std::pair<const char*, const char*> kinds[] = {
        {"pointer", "указатель"},    {"keyboard", "клавиатура"}, {"scroll", "прокрутка"},
        {"navigation", "навигация"}, {"focus", "фокус окна"},    {"clipboard", "clipboard"},
    };
    for (const auto& [kind, text] : kinds) EXPECT_EQ(remoteActionKindText(kind), text) << kind;
}

TEST(RemoteSupportJournalTextsTest, EventTitlesIconsAndActors) {
    struct TitleCase {
        const char* type;
        const char* title;
        AuditEventIcon icon;
    };
    const TitleCase titles[] = {
        {"requested", "Запрошено подключение", AuditEventIcon::information},
        {"accepted", "Подключение подтверждено", AuditEventIcon::accepted},
        {"rejected", "Подключение отклонено", AuditEventIcon::blocked},
        {"pending_expired", "Запрос истёк", AuditEventIcon::timerOff},
        {"active_expired", "Сеанс истёк", AuditEventIcon::timerOff},
        {"ended", "Сеанс завершён", AuditEventIcon::stopped},
        {"control_action", "Управление окном", AuditEventIcon::mouse},
        {"custom", "custom", AuditEventIcon::information},
        {"", "Событие", AuditEventIcon::information},
    };
    for (const TitleCase& c : titles) {
        EXPECT_EQ(auditEventTitle(c.type), c.title) << c.type;
        EXPECT_EQ(auditEventIcon(c.type), c.icon) << c.type;
    }

    RemoteSupportSession session;
    session.controllerName = "Нина Орлова";
    session.controllerUserId = "user-0000-1111-2222";
    struct ActorCase {
        const char* name;
        RemoteSupportAuditEvent event;
        const char* text;
    };
    RemoteSupportAuditEvent controller = event(1, std::nullopt);
    controller.actorType = "Controller";
    RemoteSupportAuditEvent named = controller;
    named.actorUserName = "Вера";
    named.actorUserId = "u-7";
    RemoteSupportAuditEvent device = event(2, std::nullopt);
    device.actorType = "device";
    device.targetDeviceId = "device-abcdef-123456";
    RemoteSupportAuditEvent namedDevice = device;
    namedDevice.actorDeviceName = "KASSA-1";
    namedDevice.actorDeviceId = "d-1";
    RemoteSupportAuditEvent system = event(3, std::nullopt);
    system.actorType = "SYSTEM";
    RemoteSupportAuditEvent other = event(4, std::nullopt);
    other.actorType = "robot";
    RemoteSupportAuditEvent none = event(5, std::nullopt);
    const std::vector<ActorCase> actors = {
        {"controller from the session", controller, "Пользователь: Нина Орлова · user-000…"},
        {"controller of its own", named, "Пользователь: Вера · u-7"},
        {"device by target", device, "Устройство: device-a…"},
        {"named device", namedDevice, "Устройство: KASSA-1 · d-1"},
        {"system", system, "Система сервера"},
        {"other", other, "Источник: robot"},
        {"none", none, "Источник: не указан"},
    };
    for (const ActorCase& c : actors) EXPECT_EQ(auditEventActorText(c.event, session), c.text) << c.name;
    RemoteSupportSession nameless;
    nameless.controllerUserId = "u-9";
    EXPECT_EQ(auditEventActorText(controller, nameless), "Пользователь: u-9");
}

TEST(RemoteSupportJournalTextsTest, EventLinesAndSessionRows) {
    RemoteSupportAuditEvent full = event(1, std::nullopt, "control_action");
    full.reasonCode = "user_finished";
    full.actionType = "pointer";
    full.actionCount = 0;
    full.durationMs = 1250;
    full.requestId = "remote-dialog-close-s1";
    EXPECT_EQ(auditEventDetailLines(full),
              (std::vector<std::string>{"Причина: завершено пользователем", "Действия: указатель — 0",
                                        "Длительность: 1250 мс", "Запрос: remote-dialog-close-s1"}));
    EXPECT_TRUE(auditEventDetailLines(event(2, std::nullopt)).empty()) << "no duration line for 0";

    RemoteSupportSession session;
    session.deviceId = "device-kassa-000001";
    session.controllerUserId = "123456789012";
    EXPECT_EQ(remoteSessionRowTitle(session), "Суперадмин 123456789012");
    EXPECT_EQ(remoteSessionRowSubtitle(session), "Устройство device-k…\n-");
    session.controllerName = "Нина";
    EXPECT_EQ(remoteSessionRowTitle(session), "Нина");
}

TEST(RemoteSupportJournalTextsTest, EventsAndSessionsOrderNewestFirst) {
    const std::vector<RemoteSupportAuditEvent> sorted =
        sortSupportAuditEvents({event(1, at("2026-01-01T10:00:00Z")), event(2, std::nullopt),
                                event(3, at("2026-01-01T10:00:00Z")), event(4, at("2026-01-01T11:00:00Z"))});
    EXPECT_EQ(idsOf(sorted), (std::vector<std::int64_t>{4, 3, 1, 2}));

    RemoteSupportAuditEvent renamed = event(3, at("2026-01-01T10:00:00Z"), "accepted");
    const std::vector<RemoteSupportAuditEvent> merged =
        mergeSupportAuditEvents(sorted, {renamed, event(0, at("2026-01-01T09:00:00Z"))});
    EXPECT_EQ(idsOf(merged), (std::vector<std::int64_t>{4, 3, 1, 0, 2}));
    EXPECT_EQ(merged[1].eventType, "accepted") << "the page's event replaces the shown one";

    std::vector<RemoteSupportSession> sessions(3);
    sessions[0].id = "none";
    sessions[1].id = "old";
    sessions[1].createdAt = at("2026-01-01T10:00:00Z");
    sessions[2].id = "new";
    sessions[2].createdAt = at("2026-01-02T10:00:00Z");
    orderRemoteSessions(sessions);
    EXPECT_EQ(sessions[0].id, "new");
    EXPECT_EQ(sessions[1].id, "old");
    EXPECT_EQ(sessions[2].id, "none");
}

}  // namespace
}  // namespace nurv
