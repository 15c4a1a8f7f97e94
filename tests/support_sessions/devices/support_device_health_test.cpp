// The health of a point computer: the cash comparison, the watchdog,
// rollback and reason texts, the version label, the fallbacks of the
// diagnostics values and the attention outline.

#include "support/devices/support_device_health.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(SupportDeviceHealthTest, CashDiffersOnlyWhenBothReadAndACentApart) {
    struct Case {
        const char* shown;
        const char* server;
        bool differs;
    };
    const Case cases[] = {
        {"1 500,00", "1500", false},  // the inner blank does not read
        {"1500,00", "1500.02", true}, {"1500,00", "1500.0", false}, {"1500,004", "1500", false}, {"10", "9,99", true},
        {"1500,00", "1500.01", true}, {"", "1500", false},          {"abc", "1", false},         {"-5", "5", true},
        {"1500.", "1500", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cashAmountsDiffer(c.shown, c.server), c.differs) << c.shown << " / " << c.server;
}

// The card shows a reported amount as money is shown everywhere: grouped,
// to the kopeck, with the rouble sign.
TEST(SupportDeviceHealthTest, CashIsShownAsMoney) {
    const std::pair<const char*, const char*> cases[] = {
        {"7550.0", "7\u00A0550\u00A0₽"},
        {"7550,5", "7\u00A0550,50\u00A0₽"},
        {"1234567.89", "1\u00A0234\u00A0567,89\u00A0₽"},
        {"0", "0\u00A0₽"},
        {"-40", "-40\u00A0₽"},
        {"1 500,00", "1 500,00 ₽"},
        {"abc", "abc ₽"},
    };
    for (const auto& [reported, shown] : cases) EXPECT_EQ(supportCashText(reported), shown) << reported;
}

TEST(SupportDeviceHealthTest, WatchdogRollbackAndReasonTexts) {
    struct StateCase {
        const char* state;
        bool isProtected;
        const char* text;
    };
    const StateCase states[] = {
        {"healthy", true, "работает"},
        {"healthy", false, "нет подтверждения"},
        {"maintenance", false, "идёт обновление"},
        {"restarting", true, "перезапускает NURV"},
        {"paused", true, "остановлена вручную"},
        {"rolled_back", true, "выполнен безопасный откат"},
        {"degraded", true, "требует внимания"},
        {"Healthy", true, "Healthy"},
    };
    for (const StateCase& c : states) EXPECT_EQ(watchdogStateText(c.state, c.isProtected), c.text) << c.state;

    struct RollbackCase {
        const char* state;
        const char* version;
        const char* text;
    };
    const RollbackCase rollbacks[] = {
        {"staged", "2.4.1", "резервная версия подготовлена до 2.4.1"},
        {"staged", " ", "резервная версия подготовлена"},
        {"pending_health", "2.5", "проверка новой версии до 2.5"},
        {"healthy", "", "готов"},
        {"rolled_back", "2.3", "выполнен до 2.3"},
        {"unavailable", "2.3", "пока недоступен"},
        {"odd", "1", "odd до 1"},
    };
    for (const RollbackCase& c : rollbacks) EXPECT_EQ(rollbackStateText(c.state, c.version), c.text) << c.state;

    const std::pair<const char*, const char*> reasons[] = {
        {"process_restarted", "приложение было закрыто и автоматически запущено"},
        {"stale_heartbeat_restart", "приложение перестало отвечать и было перезапущено"},
        {"restart_cooldown", "слишком много сбоев, автозапуск временно приостановлен"},
        {"intentional_exit", "приложение остановлено пользователем"},
        {"unstable_after_update", "новая версия была нестабильна, выполнен откат"},
        {"stale_after_update", "новая версия была нестабильна, выполнен откат"},
        {"something_new", "something_new"},
    };
    for (const auto& [reason, text] : reasons) EXPECT_EQ(watchdogReasonText(reason), text) << reason;

    const std::pair<const char*, const char*> versions[] = {
        {" 0.1.7", "Версия Constructor"},
        {"1.1.0", "Версия Stable"},
        {"2.0.3", "Версия Stable"},
        {"1.2.0", "Версия"},
        {"", "Версия"},
    };
    for (const auto& [version, label] : versions) EXPECT_EQ(appVersionLabel(version), label) << version;
}

TEST(SupportDeviceHealthTest, DiagnosticsValuesAndTheirFallbacks) {
    const Json diagnostics = Json::parse(R"({
        "reported_cash": {"amount": "  "}, "displayed_cash_amount": "", "cash_displayed": " 1200,50 ",
        "server_cash": {"amount": 1200.5}, "watchdog": {"state": "paused", "protected": true,
        "restart_count_window": 3, "last_reason": "watchdog_started"}, "remote_support_protocol_version": "2"})");
    EXPECT_EQ(diagnosticsSectionValue(diagnostics, "watchdog", "restart_count_window"), "3");
    EXPECT_EQ(diagnosticsSectionValue(diagnostics, "watchdog", "missing"), "");
    EXPECT_EQ(diagnosticsSectionValue(diagnostics, "cash_displayed", "amount"), "") << "not an object";
    EXPECT_EQ(diagnosticsSectionValue(Json(), "watchdog", "state"), "");
    EXPECT_EQ(firstDiagnosticsValue(diagnostics, {"displayed_cash", "displayed_cash_amount", "cash_displayed"}),
              "1200,50");
    SupportDevice device;
    device.diagnostics = diagnostics;
    const SupportDeviceHealth health = supportDeviceHealth(device);
    EXPECT_EQ(health.displayedCash, "1200,50") << "a blank amount falls back to the flat keys in order";
    EXPECT_EQ(health.serverCash, "1200.5");
    EXPECT_FALSE(health.cashMismatch);
    EXPECT_TRUE(health.watchdogProtected);
    EXPECT_TRUE(health.watchdogAlarm) << "paused is an alarm";
    EXPECT_EQ(health.protocolVersion, 2);

    SupportDevice flat;
    flat.diagnostics = Json{{"displayed_cash", "10"}, {"cash_server", "12"}};
    EXPECT_EQ(supportDeviceHealth(flat).displayedCash, "10");
    EXPECT_TRUE(supportDeviceHealth(flat).cashMismatch);
}

TEST(SupportDeviceHealthTest, AttentionCases) {
    const auto with = [](const std::function<void(SupportDevice&)>& change) {
        SupportDevice d;
        d.diagnostics = Json{{"watchdog", {{"state", "healthy"}}}, {"displayed_cash", "5"}, {"cash_server", "5,00"}};
        change(d);
        return d;
    };
    struct Case {
        const char* name;
        SupportDevice device;
        bool attention;
    };
    const std::vector<Case> cases = {
        {"all quiet", with([](SupportDevice&) {}), false},
        {"queued", with([](SupportDevice& d) { d.pendingOperations = 1; }), true},
        {"failed", with([](SupportDevice& d) { d.failedOperations = 2; }), true},
        {"unprocessed", with([](SupportDevice& d) { d.deadOperations = 1; }), true},
        {"sync error", with([](SupportDevice& d) { d.lastSyncError = "timeout"; }), true},
        {"blank sync error", with([](SupportDevice& d) { d.lastSyncError = "  "; }), false},
        {"cash mismatch", with([](SupportDevice& d) { d.diagnostics["cash_server"] = "6"; }), true},
        {"maintenance", with([](SupportDevice& d) { d.diagnostics["watchdog"]["state"] = "maintenance"; }), false},
        {"restarting", with([](SupportDevice& d) { d.diagnostics["watchdog"]["state"] = "restarting"; }), false},
        {"capital Healthy", with([](SupportDevice& d) { d.diagnostics["watchdog"]["state"] = "Healthy"; }), true},
        {"degraded", with([](SupportDevice& d) { d.diagnostics["watchdog"]["state"] = "degraded"; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceCardAttention(c.device), c.attention) << c.name;
}

}  // namespace
}  // namespace nurv
