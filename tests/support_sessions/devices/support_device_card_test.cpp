// The card of a point computer: its cells in order with the conditional
// ones, the error and protection lines, and which actions it offers.

#include "support/devices/support_device_card.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

std::vector<std::string> labelsOf(const std::vector<DeviceCardCellText>& cells) {
    std::vector<std::string> labels;
    for (const DeviceCardCellText& cell : cells) labels.push_back(cell.label);
    return labels;
}

TEST(SupportDeviceCardTest, CellsInOrderWithTheConditionalOnes) {
    SupportDevice plain;
    plain.id = "d1";
    plain.selectedPointId = "p-7";
    plain.deviceName = "stand";
    plain.ownerName = "Вера";
    plain.appVersion = " 2.1.0 ";
    plain.platform = "Windows";
    plain.pendingOperations = 4;
    const std::vector<DeviceCardCellText> cells = deviceCardCellTexts(plain);
    EXPECT_EQ(labelsOf(cells),
              (std::vector<std::string>{"Точка", "Компьютер", "Пользователь", "Версия Stable", "ОС", "Курсор",
                                        "Очередь", "Ошибки", "Необработанные", "Последняя синхронизация"}));
    EXPECT_EQ(cells[0].value, "p-7");
    EXPECT_EQ(cells[1].value, "stand");
    EXPECT_EQ(cells[2].value, "Вера");
    EXPECT_EQ(cells[3].value, "2.1.0");
    EXPECT_EQ(cells[4].value, "Windows");
    EXPECT_EQ(cells[6].value, "4");
    EXPECT_EQ(cells[9].value, "-");

    SupportDevice full = plain;
    full.diagnostics = Json::parse(R"({"watchdog": {"state": "degraded", "restart_count_window": "2",
        "rollback_state": "staged", "rollback_version": "2.0.9"}, "displayed_cash": "100", "cash_server": "90"})");
    full.remoteUnattendedEnabled = true;
    const std::vector<DeviceCardCellText> more = deviceCardCellTexts(full);
    const std::vector<std::string> labels = labelsOf(more);
    const std::vector<std::string> tail(labels.begin() + 9, labels.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Защита приложения ⚠", "Перезапуски за 10 минут", "Безопасный откат",
                                              "Касса на экране ⚠", "Касса сервера ⚠", "Последняя синхронизация",
                                              "Доступ ко всему экрану"}));
    EXPECT_EQ(more[9].value, "требует внимания");
    EXPECT_EQ(more[11].value, "резервная версия подготовлена до 2.0.9");
    EXPECT_EQ(more[12].value, "100\u00A0₽");
    EXPECT_EQ(more[13].value, "90\u00A0₽");
    EXPECT_EQ(more.back().value, "разрешён, требуется обновление NURV");
    // The point computer said it has not opted in: that is the reason.
    full.diagnostics["remote_unattended_opted_in"] = false;
    EXPECT_EQ(deviceCardCellTexts(full).back().value, "разрешён, но не включён в настройках самого компьютера");
    full.remoteUnattendedReady = true;
    EXPECT_EQ(deviceCardCellTexts(full).back().value, "разрешён и готов");
}

// The point cell names the point the server lists; its id stands only
// when no name came.
TEST(SupportDeviceCardTest, ThePointCellShowsThePointsNameOverItsId) {
    const std::vector<SupportDevice> listed = decodeSupportDeviceList(Json::parse(R"([
        {"id": "d1", "selected_point_id": "5eed0001-0000-4000-8000-000000000001", "point_name": " Заречье "},
        {"id": "d2", "selected_point_id": "5eed0001-0000-4000-8000-000000000002", "point_name": " "}])"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(deviceCardCellTexts(listed[0]).front().value, "Заречье");
    EXPECT_EQ(deviceCardCellTexts(listed[1]).front().value, "5eed0001-0000-4000-8000-000000000002");
}

TEST(SupportDeviceCardTest, LinesAndOfferedActions) {
    SupportDevice d;
    d.id = "d1";
    EXPECT_FALSE(deviceCardErrorLine(d));
    // The device reports a category; the card says what it means.
    const std::pair<const char*, const char*> errors[] = {
        {"timeout", "сервер не ответил вовремя"},
        {"network_unavailable", "нет связи с сервером"},
        {"state_error", "приложение прервало операцию"},
        {"format_error", "сервер прислал ответ, который приложение не поняло"},
        {"http_401", "сервер не принял вход"},
        {"http_503", "ошибка на сервере"},
        {"http_422", "сервер отклонил запрос"},
        {"server_rejected_operations", "сервер отклонил часть операций"},
        {"remote_audit_recovery_failed: network down", "не удалось отправить журнал удалённой поддержки"},
        {"runtime_Whatever", "сбой синхронизации"},
    };
    for (const auto& [code, text] : errors) {
        d.lastSyncError = code;
        EXPECT_EQ(deviceCardErrorLine(d), std::string("Последняя ошибка: ") + text) << code;
    }
    d.diagnostics = Json{{"watchdog", {{"last_reason", "watchdog_started"}}}};
    EXPECT_FALSE(deviceCardReasonLine(d));
    d.diagnostics["watchdog"]["last_reason"] = "restart_cooldown";
    EXPECT_EQ(deviceCardReasonLine(d), "Защита NURV: слишком много сбоев, автозапуск временно приостановлен");

    struct Case {
        const char* name;
        bool online;
        Json protocol;
        bool offered;
    };
    const Case connects[] = {
        {"online with a protocol", true, 1, true},
        {"offline with a protocol", false, 1, false},
        {"online without a protocol", true, nullptr, false},
        {"protocol as text", true, "2", true},
    };
    for (const Case& c : connects) {
        SupportDevice device;
        device.online = c.online;
        if (!c.protocol.is_null()) device.diagnostics["remote_support_protocol_version"] = c.protocol;
        EXPECT_EQ(offersRemoteConnect(device), c.offered) << c.name;
    }
    SupportDevice windows;
    windows.platform = "Microsoft Windows 11";
    EXPECT_TRUE(offersUnattendedAccess(windows));
    EXPECT_EQ(remoteConnectLabel(windows), "Подключиться к окну");
    EXPECT_EQ(unattendedAccessLabel(windows), "Разрешить весь компьютер");
    windows.remoteUnattendedEnabled = true;
    EXPECT_EQ(remoteConnectLabel(windows), "Подключиться к компьютеру");
    EXPECT_EQ(unattendedAccessLabel(windows), "Запретить доступ без подтверждения");
    EXPECT_TRUE(remoteConnectWaitsForUpdate(windows));
    SupportDevice android;
    android.platform = "Android 14";
    EXPECT_FALSE(offersUnattendedAccess(android));
    EXPECT_EQ(supportCommandKey("d1", "force_sync"), "d1:force_sync");
    EXPECT_EQ(otherSupportDevicesNotice(false, 2),
              "Показаны 2 рабочих компьютера. Старые установки и другие типы устройств скрыты.");
    EXPECT_EQ(otherSupportDevicesButton(false, 3), "Прочие записи: 3");
    EXPECT_EQ(otherSupportDevicesButton(true, 3), "Скрыть прочие");
}

}  // namespace
}  // namespace nurv
