// «Подключение касс»: providers and connections read leniently (a field
// without "secret" is secret), the card's state, values and check lines,
// the check result and failure texts, and the screen over scripted server
// calls: check, switch and removal send the connection's revision and leave
// their note; a server account offers only the check; light and dark.

#include "fiscal/screens/kassa_connections_screen.h"
#include "core/base/errors.h"
#include "fiscal/settings/kassa_connections.h"
#include "fiscal/settings/kassa_devices.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include "support/async_test.h"
#include "support/clock_drive.h"
#include "ui_screenshots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

const Json kCloudProvider = {
    {"provider", "orange_data"},
    {"title", "Orange Data"},
    {"kind", "cloud"},
    {"fields", Json::array({Json{{"name", "inn"}, {"title", "ИНН организации"}, {"secret", false}},
                            Json{{"name", "group"},
                                 {"title", "Группа касс"},
                                 {"secret", false},
                                 {"choices", Json::array({Json{{"value", "main"}, {"title", "Основная"}}})}},
                            Json{{"name", "key"}, {"title", "Ключ подписи"}}})},
    {"steps", Json::array({" Откройте личный кабинет ", "", 5, "Создайте ключ"})},
    {"site", "https://lk.example"}};
const Json kPointProvider = {{"provider", "aqsi"},
                             {"title", "Смарт-касса"},
                             {"fields", Json::array({Json{{"name", "token"}, {"title", "Токен"}}})}};

TEST(KassaConnections, RecordsAndCardTexts) {
    const KassaProvider cloud = readKassaProvider(kCloudProvider);
    ASSERT_EQ(cloud.fields.size(), 3u);
    EXPECT_TRUE(cloud.isCloud);
    EXPECT_TRUE(cloud.fields[2].secret);  // no "secret" key
    EXPECT_FALSE(cloud.fields[0].secret);
    EXPECT_EQ(cloud.steps, (std::vector<std::string>{"Откройте личный кабинет", "Создайте ключ"}));
    KassaConnection organization = readKassaConnection(
        Json{{"provider", "orange_data"},
             {"source", "organization"},
             {"connected", true},
             {"enabled", true},
             {"revision", 4},
             {"hint", "…a1b2"},
             {"values", {{"inn", "7701234567"}, {"group", "main"}, {"key", "never-shown"}, {"n", 5}}}});
    EXPECT_EQ(organization.values.count("n"), 0u);
    EXPECT_EQ(kassaConnectionStateText(organization), "Подключена");  // values present: no key hint
    EXPECT_EQ(kassaConnectionValuesText(cloud, organization), "ИНН организации: 7701234567 · Группа касс: Основная");
    EXPECT_EQ(kassaConnectionCheckText(organization), std::string("Не проверена"));
    organization.values.clear();
    organization.enabled = false;
    EXPECT_EQ(kassaConnectionStateText(organization), "Выключена · ключ …a1b2");
    struct Case {
        const char* name;
        Json connection;
        std::string state;
    };
    const std::vector<Case> cases = {
        {"server, connected", Json{{"source", "server"}, {"connected", true}}, "Ключ на сервере NURV"},
        {"server, not set up", Json{{"source", "server"}}, "Ключ на сервере не настроен"},
        {"another source", Json{{"source", "partner"}, {"connected", true}}, "Не подключена"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kassaConnectionStateText(readKassaConnection(c.connection)), c.state) << c.name;
    EXPECT_EQ(kassaConnectionStateText(std::nullopt), "Не подключена");
    const KassaConnection checked =
        readKassaConnection(Json{{"checked_at", "2026-03-05T07:04:00Z"}, {"check_problem", "Ключ отозван"}});
    EXPECT_EQ(kassaConnectionCheckText(checked),
              "Проверена " + formatLocalDateTimeShort(*checked.checkedAt) + ": Ключ отозван");
    EXPECT_FALSE(kassaConnectionCheckText(readKassaConnection(Json{{"source", "server"}})));
}

TEST(KassaConnections, CheckAndFailureTexts) {
    EXPECT_EQ(kassaCheckResultText(readKassaConnectionCheck(Json{{"check", {{"ok", true}, {"seen", "касса 7"}}}})),
              "Работает: касса 7.");
    EXPECT_EQ(kassaCheckResultText(readKassaConnectionCheck(Json{{"check", {{"ok", true}}}})), "Работает.");
    EXPECT_EQ(kassaCheckResultText(readKassaConnectionCheck(Json{{"check", {{"problem", " Ключ неверный. "}}}})),
              "Не работает: Ключ неверный.");
    EXPECT_EQ(kassaCheckResultText(readKassaConnectionCheck(Json::object())), "Не работает: касса не ответила.");
    EXPECT_EQ(kassaErrorText(std::make_exception_ptr(
                  ApiHttpError(409, R"({"detail":{"code":"stale","message":"Подключение изменилось."}})"))),
              "Подключение изменилось");
    EXPECT_EQ(kassaErrorText(std::make_exception_ptr(std::runtime_error("socket"))), "нет связи с сервером");
}

TEST(KassaConnections, ConnectFormRules) {
    const KassaProvider cloud = readKassaProvider(kCloudProvider);
    const KassaConnection organization = readKassaConnection(Json{{"provider", "orange_data"},
                                                                  {"source", "organization"},
                                                                  {"revision", 4},
                                                                  {"hint", "…a1b2"},
                                                                  {"values", {{"inn", "7701234567"}, {"key", "x"}}}});
    const std::map<std::string, std::string> fresh = initialKassaFieldTexts(cloud, std::nullopt);
    EXPECT_EQ(fresh, (std::map<std::string, std::string>{{"inn", ""}, {"group", ""}, {"key", ""}}));
    const std::map<std::string, std::string> editing = initialKassaFieldTexts(cloud, organization);
    EXPECT_EQ(editing.at("inn"), "7701234567");
    EXPECT_EQ(editing.at("key"), "");  // a secret never starts filled
    EXPECT_FALSE(canSaveKassaConnection(cloud, std::nullopt, fresh));
    EXPECT_TRUE(canSaveKassaConnection(cloud, organization, fresh));  // empty inputs keep the stored values
    EXPECT_TRUE(canSaveKassaConnection(cloud, std::nullopt, {{"inn", "1"}, {"group", "main"}, {"key", " k "}}));
    EXPECT_EQ(kassaConnectionKeys(cloud, {{"inn", " 77 "}, {"group", ""}, {"key", "   "}}),
              (std::map<std::string, std::string>{{"inn", "77"}}));
    KassaProvider keyFirst = cloud;
    std::swap(keyFirst.fields[0], keyFirst.fields[2]);
    EXPECT_EQ(kassaFieldGuideText(keyFirst, keyFirst.fields[0], organization), "Пусто — остаётся ключ …a1b2");
    KassaProviderField second = keyFirst.fields[0];
    second.name = "other";
    EXPECT_EQ(kassaFieldGuideText(keyFirst, second, organization), "Пусто — остаётся прежнее значение");
    KassaProviderField optional = cloud.fields[0];
    optional.optional = true;
    EXPECT_EQ(kassaFieldGuideText(cloud, optional, std::nullopt), "можно не заполнять");
    optional.hint = "10 цифр";
    EXPECT_EQ(kassaFieldGuideText(cloud, optional, std::nullopt), "10 цифр; можно не заполнять");
}

// The server calls of the screen, scripted: what was sent is kept.
struct ScriptedConnections {
    std::vector<std::string> sent;
    Json connection = {{"provider", "orange_data"},
                       {"source", "organization"},
                       {"connected", true},
                       {"enabled", true},
                       {"revision", 4},
                       {"values", {{"inn", "7701234567"}}}};
    bool failCheck = false;
    std::map<std::string, std::string> keys;

    KassaConnectionsCatalog catalog();
};

QCoro::Task<std::vector<KassaProvider>> scriptedProviders() {
    co_return std::vector<KassaProvider>{readKassaProvider(kPointProvider), readKassaProvider(kCloudProvider)};
}

QCoro::Task<std::vector<KassaConnection>> scriptedConnections(ScriptedConnections* script) {
    co_return std::vector<KassaConnection>{
        readKassaConnection(script->connection),
        readKassaConnection(Json{{"provider", "aqsi"}, {"source", "server"}, {"connected", true}})};
}

QCoro::Task<KassaConnection> scriptedSave(ScriptedConnections* script, std::string provider,
                                          std::map<std::string, std::string> keys, bool enabled,
                                          std::int64_t revision) {
    script->sent.push_back("save " + provider + " keys=" + std::to_string(keys.size()) +
                           " enabled=" + (enabled ? "true" : "false") + " revision=" + std::to_string(revision));
    script->keys = keys;
    if (provider != "orange_data") co_return readKassaConnection(Json{{"provider", provider}, {"enabled", enabled}});
    script->connection["enabled"] = enabled;
    script->connection["revision"] = revision + 1;
    co_return readKassaConnection(script->connection);
}

QCoro::Task<KassaConnectionCheck> scriptedCheck(ScriptedConnections* script, std::string provider) {
    script->sent.push_back("check " + provider);
    if (script->failCheck) throw ApiHttpError(502, "bad gateway");
    co_return readKassaConnectionCheck(Json{{"check", {{"ok", true}}}});
}

QCoro::Task<KassaConnection> scriptedDelete(ScriptedConnections* script, std::string provider, std::int64_t revision) {
    script->sent.push_back("delete " + provider + " revision=" + std::to_string(revision));
    script->connection = Json{{"provider", "orange_data"}};
    co_return readKassaConnection(script->connection);
}

KassaConnectionsCatalog ScriptedConnections::catalog() {
    KassaConnectionsCatalog made;
    ScriptedConnections* script = this;
    made.fetchKassaProviders = [] { return scriptedProviders(); };
    made.fetchKassaConnections = [script] { return scriptedConnections(script); };
    made.saveKassaConnection = [script](std::string provider, std::map<std::string, std::string> keys, bool enabled,
                                        std::int64_t revision) {
        return scriptedSave(script, std::move(provider), std::move(keys), enabled, revision);
    };
    made.checkKassaConnection = [script](std::string provider) { return scriptedCheck(script, std::move(provider)); };
    made.deleteKassaConnection = [script](std::string provider, std::int64_t revision) {
        return scriptedDelete(script, std::move(provider), revision);
    };
    return made;
}

QDialog* shownDialog(const QString& name) {
    QDialog* found = nullptr;
    testing::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible()) found = qobject_cast<QDialog*>(top);
        return found != nullptr;
    });
    return found;
}

class KassaConnectionsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.reset(new KassaConnectionsScreen(script.catalog()));
        screen->resize(760, 640);
        screen->show();
        ASSERT_TRUE(testing::spinUntil([&] { return !screen->state().loading; }));
    }
    void TearDown() override {
        screen.reset();
        setAppDarkMode(false);
    }
    template <typename T>
    T* child(const QString& name) {
        return screen->findChild<T*>(name);
    }
    QString note() {
        auto* label = child<QLabel>(QStringLiteral("kassa-connection-orange_data-note"));
        return label != nullptr ? label->text() : QString();
    }
    ScriptedConnections script;
    std::unique_ptr<KassaConnectionsScreen> screen;
};

TEST_F(KassaConnectionsScreenTest, CheckSwitchAndRemoveSendTheRevisionAndLeaveANote) {
    EXPECT_EQ(child<QLabel>(QStringLiteral("kassa-connection-orange_data-state"))->text(),
              QStringLiteral("Подключена"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("kassa-connection-orange_data-values"))->text(),
              QStringLiteral("ИНН организации: 7701234567"));
    // The server's own account: only the check.
    EXPECT_NE(child<QPushButton>(QStringLiteral("kassa-connection-aqsi-check")), nullptr);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-aqsi-switch")), nullptr);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-aqsi-remove")), nullptr);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-aqsi-howto")), nullptr);  // no steps

    child<QPushButton>(QStringLiteral("kassa-connection-orange_data-check"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return note() == QStringLiteral("Работает."); }));
    script.failCheck = true;
    child<QPushButton>(QStringLiteral("kassa-connection-orange_data-check"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return note() == QStringLiteral("Не получилось: нет связи с сервером."); }))
        << note().toStdString();

    child<QPushButton>(QStringLiteral("kassa-connection-orange_data-switch"))->click();
    ASSERT_TRUE(
        testing::spinUntil([&] { return note() == QStringLiteral("Касса выключена: оплаты через неё не идут."); }));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-orange_data-switch"))->text(),
              QStringLiteral("Включить"));
    auto* remove = child<QPushButton>(QStringLiteral("kassa-connection-orange_data-remove"));
    EXPECT_EQ(remove->text(), QStringLiteral("Удалить данные"));
    remove->click();
    ASSERT_TRUE(testing::spinUntil([&] { return note() == QStringLiteral("Данные подключения удалены."); }));
    EXPECT_EQ(script.sent, (std::vector<std::string>{"check orange_data", "check orange_data",
                                                     "save orange_data keys=0 enabled=false revision=4",
                                                     "delete orange_data revision=5"}));
    EXPECT_EQ(child<QLabel>(QStringLiteral("kassa-connection-orange_data-state"))->text(),
              QStringLiteral("Не подключена"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-orange_data-switch")), nullptr);
}

TEST_F(KassaConnectionsScreenTest, ANewConnectionIsSavedEnabledAndChecked) {
    auto* keys = child<QPushButton>(QStringLiteral("kassa-connection-aqsi-keys"));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->text(), QStringLiteral("Подключить"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("kassa-connection-orange_data-keys"))->text(),
              QStringLiteral("Изменить данные"));
    keys->click();
    QLineEdit* token = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (token = top->findChild<QLineEdit*>(QStringLiteral("kassa-key-token"))) != nullptr)
                return true;
        return false;
    }));
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    auto* save = token->window()->findChild<QPushButton*>(QStringLiteral("kassa-connection-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    token->setText(QStringLiteral(" secret-token "));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] {
        auto* label = child<QLabel>(QStringLiteral("kassa-connection-aqsi-note"));
        return label != nullptr && label->text() == QStringLiteral("Работает.");
    }));
    EXPECT_EQ(script.sent, (std::vector<std::string>{"save aqsi keys=1 enabled=true revision=0", "check aqsi"}));
    EXPECT_EQ(script.keys.at("token"), "secret-token");
    for (QLabel* label : screen->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("secret-token")));
}

TEST_F(KassaConnectionsScreenTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        registerAppPalette(screen.get(), dark);
        applyActiveTheme(screen.get());
        testing::fillWithPageBackground(*screen);
        static_cast<void>(screen->reloadKassaConnections());
        ASSERT_TRUE(testing::spinUntil([&] { return !screen->state().loading; }));
        testing::turnUntilQuiet();
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        EXPECT_TRUE(testing::saveScreenshot(*screen, QStringLiteral("kassa_connections") + suffix));
        screen->showKassaHowTo("orange_data");
        QDialog* howTo = shownDialog(QStringLiteral("kassa-howto-orange_data"));
        ASSERT_NE(howTo, nullptr);
        EXPECT_TRUE(testing::saveScreenshot(*howTo, QStringLiteral("kassa_howto_dialog") + suffix));
        howTo->reject();
        for (const bool wide : {false, true}) {
            screen->resize(wide ? 1200 : 760, 640);
            testing::StartedTask<void> connecting(screen->openProviderConnectionDialog("orange_data"));
            QDialog* form = shownDialog(QStringLiteral("kassa-connect-dialog"));
            ASSERT_NE(form, nullptr);
            testing::turnUntilQuiet();
            EXPECT_TRUE(testing::saveScreenshot(*form, (wide ? QStringLiteral("kassa_connect_dialog_wide")
                                                             : QStringLiteral("kassa_connect_dialog_narrow")) +
                                                           suffix));
            form->reject();
            ASSERT_TRUE(testing::spinUntil([&] { return connecting.done(); }));
        }
        screen->resize(760, 640);
    }
}

}  // namespace
}  // namespace nurv
